cmd.load("1ubi_Mode8.pdb", "1ubi_mode8")
hide everything, 1ubi_mode8
set ribbon_trace_atoms, 1
show ribbon, 1ubi_mode8
show spheres, 1ubi_mode8
set sphere_scale, 0.5, 1ubi_mode8
orient 1ubi_mode8
mset 1 -20
mplay

cmd.load("1ubi_Mode7.pdb", "1ubi_mode7")
hide everything, 1ubi_mode7
set ribbon_trace_atoms, 1
show ribbon, 1ubi_mode7
show spheres, 1ubi_mode7
set sphere_scale, 0.5, 1ubi_mode7
orient 1ubi_mode7
mset 1 -20
mplay

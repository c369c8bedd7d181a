cmd.load("ca76_Mode8.pdb", "ca76_mode8")
hide everything, ca76_mode8
show spheres, ca76_mode8
set sphere_scale, 0.5, ca76_mode8
orient ca76_mode8
mset 1 -20
mplay

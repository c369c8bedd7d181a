cmd.load("ca76_Mode7.pdb", "ca76_mode7")
hide everything, ca76_mode7
show spheres, ca76_mode7
set sphere_scale, 0.5, ca76_mode7
orient ca76_mode7
mset 1 -20
mplay

load [ub71-u87f]_Transition Trajectory.pdb , ub71-u87f
load ub71.pdb , ub71
load u87f.pdb , u87f
preset.pretty("all")
cmd.color(6,"ub71-u87f")
cmd.color(4,"ub71")
cmd.color(3,"u87f")
cmd.disable("ub71")
cmd.enable("u87f")
mset            1         -39          -1
cmd.mplay()

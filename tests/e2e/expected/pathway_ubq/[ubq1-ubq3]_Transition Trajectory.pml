load [ubq1-ubq3]_Transition Trajectory.pdb , ubq1-ubq3
load ubq1.pdb , ubq1
load ubq3.pdb , ubq3
preset.pretty("all")
cmd.color(6,"ubq1-ubq3")
cmd.color(4,"ubq1")
cmd.color(3,"ubq3")
cmd.disable("ubq1")
cmd.enable("ubq3")
mset            1         -22          -1
cmd.mplay()

load [ubq1-ubq2]_Transition Trajectory.pdb , ubq1-ubq2
load ubq1.pdb , ubq1
load ubq2.pdb , ubq2
preset.pretty("all")
cmd.color(6,"ubq1-ubq2")
cmd.color(4,"ubq1")
cmd.color(3,"ubq2")
cmd.disable("ubq1")
cmd.enable("ubq2")
mset            1          -6          -1
cmd.mplay()

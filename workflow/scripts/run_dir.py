"""What a structure's working directory OUT/runs/ID holds: the inputs the
workflow puts there, its own records of the run, and the files anm_hessian
wrote (everything else)."""
import os

# The workflow's record of a run of the program.
RECORDS = ("console.out", "console.err", "exit.status", "exit.status.part")
# The outputs every run is asked for, and those of the modes stage (the
# movies, ID_ModeM.pdb and .pml, are as many as the network has modes for).
HESSIAN_OUTPUTS = ("_Hessian.dat",)
MODES_OUTPUTS = ("_Modes.log", "_Modes.dat", "_Nodes.dat", "_Fluctuations.dat",
                 "_Fluctuations.svg", "_Modes.nmd")


def structure_copy(i, structure):
    """The name of the copy of `structure` the run of `i` reads: ID.pdb, or
    ID.xyz for a node coordinate file (anm_hessian's node-file route)."""
    return i + (".xyz" if structure.endswith(".xyz") else ".pdb")


def inputs(i, structure, parameter_names, modes):
    """The names of the inputs of the run of `i`: its structure copy,
    PDBList.inp, the parameter files and Normal_Modes.inp when the modes are
    configured."""
    names = {structure_copy(i, structure), "PDBList.inp"} | set(parameter_names)
    if modes:
        names.add("Normal_Modes.inp")
    return names


def files(d):
    """The names of the files (not directories) in `d`, sorted."""
    return sorted(n for n in os.listdir(d)
                  if os.path.isfile(os.path.join(d, n)) or os.path.islink(os.path.join(d, n)))


def clear(d, keep):
    """Removes every file of `d` not named in `keep`: what an earlier run or
    configuration left there must not be read, or gathered, as this run's."""
    for name in files(d):
        if name not in keep:
            os.remove(os.path.join(d, name))


def outputs(d, keep):
    """The files of `d` the program wrote: neither inputs nor records."""
    return [n for n in files(d) if n not in keep and n not in RECORDS]


def requested(i, modes):
    """The outputs the run of `i` must leave for it to count as done."""
    return [i + suffix for suffix in HESSIAN_OUTPUTS + (MODES_OUTPUTS if modes else ())]

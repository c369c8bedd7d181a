"""The working directory of one structure (the workflow's prepare rule): it
is emptied, then gets the structure, the parameter files, Normal_Modes.inp
when the modes are configured, and PDBList.inp, written last."""
import os
import shutil

from run_dir import clear, structure_copy

sm = snakemake  # noqa: F821 (set by snakemake's script directive)
i = sm.wildcards.id
d = os.path.dirname(sm.output[0])
os.makedirs(d, exist_ok=True)
clear(d, keep=())
shutil.copyfile(sm.input.structure, os.path.join(d, structure_copy(i, sm.input.structure)))
for p in sm.params.parameters:
    shutil.copyfile(p, os.path.join(d, os.path.basename(p)))
if sm.params.modes:
    shutil.copyfile(sm.params.modes, os.path.join(d, "Normal_Modes.inp"))
with open(sm.output[0] + ".part", "w") as f:
    f.write(f"{i}\n====\n")
os.replace(sm.output[0] + ".part", sm.output[0])

"""anm_hessian in one structure's working directory (the workflow's anm
rule).  The files an earlier run or configuration left there are removed
first; the program's exit status is kept in exit.status, not raised, so that
one failing structure stops neither the others nor the summary."""
import os
import subprocess

from run_dir import clear

sm = snakemake  # noqa: F821 (set by snakemake's script directive)
d = os.path.dirname(sm.input[0])
clear(d, keep=set(sm.params.inputs))
with open(os.path.join(d, "console.out"), "wb") as out, \
        open(os.path.join(d, "console.err"), "wb") as err:
    try:
        status = subprocess.run([sm.params.exe], cwd=d, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err).returncode
    except OSError as e:
        err.write(f"cannot run {sm.params.exe}: {e.strerror}\n".encode())
        status = 127
# A program ended by a signal has the status a shell gives it.
if status < 0:
    status = 128 - status
part = os.path.join(d, "exit.status.part")
with open(part, "w") as f:
    f.write(f"{status}\n")
os.replace(part, sm.output[0])

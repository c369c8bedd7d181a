"""The summary of the workflow: every file the runs of this configuration
wrote, gathered into OUT/results (emptied first), and OUT/summary.tsv, one
row per identifier (identifier, nodes, contacts, status)."""
import os
import re
import shutil

from hessian_log import nodes_and_contacts
from run_dir import inputs, outputs, requested

sm = snakemake  # noqa: F821 (set by snakemake's script directive)
structures = sm.params.structures
modes = sm.params.modes
# The closing count of a batch in which a structure failed.
CLOSING = re.compile(r"^Error! \d+ of \d+ structures of \[PDBList\.inp\]")


def lines_of(path):
    if not os.path.isfile(path):
        return []
    with open(path, errors="replace") as f:
        return [line.strip() for line in f if line.strip()]


def status_of(i, d):
    """ok when the program ended with status 0 and left every requested
    output; otherwise why not."""
    with open(f"{d}/exit.status") as f:
        code = int(f.read().strip())
    missing = [n for n in requested(i, modes) if not os.path.isfile(os.path.join(d, n))]
    if code == 0 and not missing:
        return "ok"
    why = None
    if os.path.isfile(f"{d}/{i}_Hessian.dat"):
        # The Hessian is there: the modes stage is what failed.
        why = next((l for l in reversed(lines_of(f"{d}/{i}_Modes.log"))
                    if l.startswith("Error!")), None)
    if why is None:
        # The reason, not the batch's closing count or end line after it.
        err = lines_of(f"{d}/console.err")
        err = [l for l in err if not CLOSING.match(l) and l != "Normal end."] or err
        why = err[-1] if err else "no message"
    what = f"exit {code}" if code != 0 else f"exit 0, no {missing[0]}"
    return f"failed ({what}): {why}".replace("\t", " ")


shutil.rmtree(sm.output.results, ignore_errors=True)
os.makedirs(sm.output.results)
rows = ["identifier\tnodes\tcontacts\tstatus"]
for i in sm.params.ids:
    if i not in structures:
        tried = " or ".join(p.format(id=i) for p in sm.params.patterns)
        rows.append(f"{i}\t-\t-\tno structure file {tried}")
        continue
    d = os.path.join(sm.params.out, "runs", i)
    nodes = contacts = None
    for log in (f"{d}/{i}_Hessian.log", f"{d}/{i}_Hessian XYZ.log"):
        if os.path.isfile(log):
            with open(log, errors="replace") as f:
                nodes, contacts = nodes_and_contacts(f.read())
    for name in outputs(d, inputs(i, structures[i], sm.params.parameter_names, modes)):
        target = os.path.join(sm.output.results, name)
        try:
            os.link(os.path.join(d, name), target)
        except OSError:
            shutil.copyfile(os.path.join(d, name), target)
    rows.append("\t".join([i, "-" if nodes is None else str(nodes),
                           "-" if contacts is None else str(contacts), status_of(i, d)]))
part = sm.output.table + ".part"
with open(part, "w") as f:
    f.write("\n".join(rows) + "\n")
os.replace(part, sm.output.table)

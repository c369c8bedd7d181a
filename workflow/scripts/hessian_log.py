"""Reads what the summary table needs from anm_hessian's logs."""
import re

# The node count: "The total nodes numbe is :  76" (structure routes) or
# "The total node number read from [ID.xyz] file is :  76" (node files).
_NODES = re.compile(r"^The total node(?:s numbe| number read from \[.*\] file) is :\s*(\d+)\s*$")
# Springs per node: contacts / nodes.
_BONDS = re.compile(r"^The average bond number per node is :\s*([-+0-9.Ee]+)\s*$")


def nodes_and_contacts(log_text):
    """(nodes, contacts) from the text of an ID_Hessian.log or
    ID_Hessian XYZ.log, None for a value the log does not hold."""
    nodes = bonds = None
    for line in log_text.splitlines():
        m = _NODES.match(line)
        if m:
            nodes = int(m.group(1))
        m = _BONDS.match(line)
        if m:
            bonds = float(m.group(1))
    contacts = round(bonds * nodes) if nodes is not None and bonds is not None else None
    return nodes, contacts

#!/usr/bin/env python3
"""Writes the deformation vector files of the pathway example (ubq1, ubq3).

For each of the two structures, the CA Hessian is built by this project's own
anm_hessian (cutoff 15 A, force constant 1), and its two lowest non-trivial
normal modes (numpy.linalg.eigh) become the deformations of iterations 1 and 2.
Each mode is signed so that it moves its structure towards the other one and
scaled to a step of STEP_RMSD A RMSD over the nodes.

    examples/tools/deformation_vectors.py BUILD_DIR

writes [ubq1]_DfmVector_Iteration01.xyz ... into examples/pathway.  It needs
numpy (Debian: python3-numpy).  For other structures, change FIRST, SECOND,
STEP_RMSD and ITERATIONS below; the node order must be the order of the
common nodes (here every CA of both files, residue by residue).
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

FIRST, SECOND = "ubq1", "ubq3"
STEP_RMSD = 0.35
ITERATIONS = 2


def ca_coordinates(path):
    rows = []
    for line in open(path):
        if line.startswith("ATOM") and line[12:16] == " CA ":
            rows.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
    return np.array(rows)


def hessian(build, pdb, ident):
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(pdb, os.path.join(tmp, ident + ".pdb"))
        with open(os.path.join(tmp, "PDB Nodes Atoms.inp"), "w") as f:
            f.write(" CA \n====\n")
        with open(os.path.join(tmp, "PDBList.inp"), "w") as f:
            f.write(ident + "\n====\n")
        with open(os.path.join(tmp, "runANM.inp"), "w") as f:
            f.write("15.0\n1.0\n")
        subprocess.run([os.path.join(build, "anm_hessian")], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL)
        data = np.loadtxt(os.path.join(tmp, ident + "_Hessian.dat"))
    n = int(data[:, 0].max())
    h = np.zeros((n, n))
    h[data[:, 0].astype(int) - 1, data[:, 1].astype(int) - 1] = data[:, 2]
    return h


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        print(__doc__)
        sys.exit(0 if sys.argv[1:] in (["-h"], ["--help"]) else 2)
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pathway")
    coords = {i: ca_coordinates(os.path.join(here, i + ".pdb")) for i in (FIRST, SECOND)}
    for ident, other in ((FIRST, SECOND), (SECOND, FIRST)):
        h = hessian(build, os.path.join(here, ident + ".pdb"), ident)
        values, vectors = np.linalg.eigh(h)
        towards = (coords[other] - coords[ident]).reshape(-1)
        n = len(coords[ident])
        for it in range(1, ITERATIONS + 1):
            mode = vectors[:, 5 + it]  # six zero modes of rigid motion come first
            if mode @ towards < 0:
                mode = -mode
            d = (mode * STEP_RMSD * np.sqrt(n)).reshape(n, 3)
            name = os.path.join(here, "[%s]_DfmVector_Iteration%02d.xyz" % (ident, it))
            with open(name, "w") as f:
                for j, (dx, dy, dz) in enumerate(d, start=1):
                    f.write("%6d %12.6f %12.6f %12.6f\n" % (j, dx, dy, dz))
            print("%s: mode %d (eigenvalue %.4f) -> %s" % (ident, 6 + it, values[5 + it], name))


if __name__ == "__main__":
    main()

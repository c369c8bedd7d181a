"""Writes the deformation vector fixtures of the pathway tests.

Conformers 1 and 3 of tests/data/pdb2k39_truncated.pdb (CA atoms of residues
1-10).  Iteration i of ubq1 moves each CA 0.3 of the way towards conformer 3
plus a small wiggle along z; iteration i of ubq3 moves it 0.25 of the way back
towards conformer 1 plus a wiggle along y.  Values are rounded to 4 decimals.
Run from this directory: python3 make_deformations.py
"""
import math

def cas(model):
    out, cur = [], 0
    for line in open('../../data/pdb2k39_truncated.pdb'):
        if line.startswith('MODEL'):
            cur += 1
        elif line.startswith('ATOM') and cur == model and line[12:16] == ' CA ':
            out.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
    return out

a, b = cas(1), cas(3)
for i in (1, 2):
    with open('deform/[ubq1]_DfmVector_Iteration%02d.xyz' % i, 'w') as f:
        for j, (p, q) in enumerate(zip(a, b), 1):
            d = [0.3 * (q[k] - p[k]) for k in range(3)]
            d[2] += 0.2 * math.sin(j + i)
            f.write('%4d %9.4f %9.4f %9.4f\n' % (j, d[0], d[1], d[2]))
    with open('deform/[ubq3]_DfmVector_Iteration%02d.xyz' % i, 'w') as f:
        for j, (p, q) in enumerate(zip(a, b), 1):
            d = [0.25 * (p[k] - q[k]) for k in range(3)]
            d[1] += 0.15 * math.cos(j * i)
            f.write('%4d %9.4f %9.4f %9.4f\n' % (j, d[0], d[1], d[2]))

#!/usr/bin/env python3
"""Writes rand.xyz, the node file of N random nodes at protein density (one
node per 110 cubic Angstrom, uniform in a cube, seeded by N), for the
benchmark scripts:  random_nodes.py N"""
import random
import sys

n = int(sys.argv[1])
random.seed(n)
side = (110.0 * n) ** (1 / 3)
with open('rand.xyz', 'w') as f:
    f.write('%d\n' % n)
    for _ in range(n):
        f.write('%12.3f%12.3f%12.3f\n' % tuple(random.uniform(0, side) for _ in range(3)))

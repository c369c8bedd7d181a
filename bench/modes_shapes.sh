#!/usr/bin/env bash
# The modes of networks of different shapes: the whole anm_hessian run with
# the modes stage (20 modes, cutoff 15 unless said, force constant 1) against
# scipy's shift-invert eigsh (SuperLU) on the Hessian file that run wrote,
# and ProDy's calcModes(20) for networks of at most 5,000 nodes, side by
# side; the eigenvalues are checked to agree.  Shapes:
#   rod1  a rod of 10,000 nodes: a lattice 5 x 5 nodes across, 3.8 A apart,
#         each node jittered by up to 0.5 A
#   cube  3,000 random nodes at protein density (one per 110 cubic A)
#   copy  12 copies of 1UBI's 76 CA atoms, 100 A apart
#   3hsy  the CA and P atoms of 3HSY (first conformers), cutoff 7
#   6zu5  the CA and P atoms of the ribosome 6ZU5 (first conformers, 14,219)
# The PDB entries come from ProDy's test files (python3-prody-tests), their
# atoms are read with gemmi into node files.
#   bench/modes_shapes.sh BUILD_DIR [SHAPE ...]      (all shapes by default)
# Prints, for each: the wall time and peak memory of anm_hessian (GNU time),
# the method and the check of its log, scipy's eigsh time and the ratio
# (neither scipy's Hessian reading nor ProDy's Hessian build is timed).
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
shift
top=$(cd "$(dirname "$0")/.." && pwd)
shapes=("$@")
[ ${#shapes[@]} -gt 0 ] || shapes=(rod1 cube copy 3hsy 6zu5)
python=/usr/bin/python3
data=/usr/lib/python3/dist-packages/prody/tests/datafiles
for shape in "${shapes[@]}"; do
  work=$(mktemp -d)
  (
    cd "$work"
    cutoff=15.0
    [ "$shape" = 3hsy ] && cutoff=7.0
    "$python" - "$shape" "$top" "$data" <<'PY'
import random, sys
shape, top, data = sys.argv[1:4]
random.seed(1)
def save(points):
    with open(shape + '.xyz', 'w') as f:
        f.write('%d\n' % len(points))
        for p in points:
            f.write('%14.6f%14.6f%14.6f\n' % tuple(p))
if shape == 'rod1':
    save([(3.8 * i + random.uniform(-0.5, 0.5), 3.8 * j + random.uniform(-0.5, 0.5),
           3.8 * k + random.uniform(-0.5, 0.5)) for k in range(400) for i in range(5) for j in range(5)])
elif shape == 'cube':
    side = (110.0 * 3000) ** (1 / 3)
    save([tuple(random.uniform(0, side) for _ in range(3)) for _ in range(3000)])
elif shape == 'copy':
    ca = [(float(l[30:38]), float(l[38:46]), float(l[46:54]))
          for l in open(top + '/tests/data/pdb1ubi_ca.pdb') if l.startswith('ATOM')]
    save([(x + 100.0 * c, y, z) for c in range(12) for (x, y, z) in ca])
else:
    import gemmi
    path = {'3hsy': data + '/pdb3hsy.pdb', '6zu5': data + '/mmcif_6zu5.cif'}[shape]
    st = gemmi.read_structure(path)
    st.remove_alternative_conformations()
    save([a.pos.tolist() for ch in st[0] for r in ch for a in r if a.name in ('CA', 'P')])
PY
    printf '%s\n====\n' "$shape" > PDBList.inp
    printf '%s\n1.0\n' "$cutoff" > runANM.inp
    printf 'Number of non-trivial modes\n20\nNumber of mode movies\n1\nMovie amplitude (Angstrom)\n2.0\nMovie frames\n20\n' > Normal_Modes.inp
    /usr/bin/time -f '%e %M' -o time.txt "$build/anm_hessian" > console.txt 2>&1
    read -r ours peak < time.txt
    nodes=$(head -1 "$shape.xyz")
    echo "$shape ($nodes nodes, cutoff $cutoff): anm_hessian with modes ${ours} s, peak ${peak} KB"
    grep -E "Progress|method of the solution|null space|spectrum check" console.txt | sed 's/^/    /'
    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" - "$shape" "$ours" "$cutoff" <<'PY' 2>/dev/null
import sys, time
import numpy as np, scipy.sparse as sp, scipy.sparse.linalg as sla
shape, ours, cutoff = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
t = np.fromstring(open(shape + '_Hessian.dat').read(), sep=' ').reshape(-1, 3)
n = int(t[:, 0].max())
H = sp.csc_matrix((t[:, 2], (t[:, 0].astype(int) - 1, t[:, 1].astype(int) - 1)), shape=(n, n))
m = np.loadtxt(shape + '_Modes.dat')
zeros = int(np.sum(np.abs(m[0]) < 1e-9 * np.abs(H.diagonal()).max()))
k = m.shape[1]
start = time.time()
w = sla.eigsh(H, k=k, sigma=-1e-5 * H.diagonal().mean(), which='LM', return_eigenvectors=False)
took = time.time() - start
w = np.sort(w)
# The Hessian file holds 15 digits: the eigenvalues agree to about that.
ok = np.allclose(w[zeros:], m[0, zeros:], rtol=1e-7, atol=0)
print('    scipy eigsh shift-invert (%d modes): %.2f s, ratio %.1fx; eigenvalues agree: %s'
      % (k, took, took / ours, ok))
if n // 3 <= 5000:
    import prody
    prody.confProDy(verbosity='none')
    anm = prody.ANM(shape)
    anm.buildHessian(np.loadtxt(shape + '.xyz', skiprows=1), cutoff=cutoff, gamma=1.0, sparse=True)
    start = time.time()
    anm.calcModes(20, zeros=False)
    took = time.time() - start
    print('    ProDy calcModes(20): %.2f s, ratio %.1fx; its %d zero modes left out, lowest %.6e (ours %.6e)'
          % (took, took / ours, zeros, anm.getEigvals()[0], m[0, zeros]))
PY
  )
  rm -rf "$work"
done

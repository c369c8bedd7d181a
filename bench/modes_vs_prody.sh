#!/usr/bin/env bash
# The whole anm_hessian run with the modes stage (20 modes) against its peers
# on the same network, side by side: N random nodes at protein density (one
# node per 110 cubic Angstrom, uniform in a cube), cutoff 15, force constant 1.
#   bench/modes_vs_prody.sh BUILD_DIR N [N ...]
# Peers, with the BLAS the machine gives numpy (OpenBLAS, as users run them):
# ProDy's calcModes(20) for N <= 5000, scipy's eigsh(k=26, which='SA') (what
# calcModes calls) for 5000 < N <= 50000, on ProDy's sparse Hessian of the
# same network (its build not timed); none above.  Both eigenvalue lists are
# checked to agree.  ROUNDS=r (default 3) alternates r runs of each; the
# medians and their ratio are printed.  HESSIAN=0 runs anm_hessian without
# the Hessian file (Normal_Modes.inp record 10), MOVIES=m (default 3) sets
# its movies; OMP_NUM_THREADS is passed on to both sides.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shift
python=/usr/bin/python3
rounds=${ROUNDS:-3}
hessian=${HESSIAN:-1}
movies=${MOVIES:-3}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for n in "$@"; do
  work=$(mktemp -d)
  (
    cd "$work"
    "$python" "$here/random_nodes.py" "$n"
    printf 'rand\n====\n' > PDBList.inp
    printf '15.0\n1.0\n' > runANM.inp
    printf 'Number of non-trivial modes\n20\nNumber of mode movies\n%s\nMovie amplitude (Angstrom)\n2.0\nMovie frames\n20\nWrite the Hessian file\n%s\n' \
      "$movies" "$hessian" > Normal_Modes.inp
    peer=none
    if "$python" -c 'import prody' 2>/dev/null; then
      if [ "$n" -le 5000 ]; then peer=calcModes; elif [ "$n" -le 50000 ]; then peer=eigsh; fi
    fi
    : > ours.txt
    : > theirs.txt
    for ((r = 1; r <= rounds; ++r)); do
      /usr/bin/time -f '%e %M' -o time.txt "$build/anm_hessian" > console.txt 2>&1
      read -r ours peak < time.txt
      echo "$ours" >> ours.txt
      echo "N=$n round $r  anm_hessian with modes: ${ours} s, peak ${peak} KB"
      [ "$peer" = none ] && continue
      theirs=$(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" - "$peer" <<'PY' 2>/dev/null
import sys, time, numpy as np, prody, scipy.sparse.linalg as sla
prody.confProDy(verbosity='none')
xyz = np.loadtxt('rand.xyz', skiprows=1)
anm = prody.ANM('rand')
anm.buildHessian(xyz, cutoff=15.0, gamma=1.0, sparse=True)
h = anm.getHessian().tocsr()
t = time.time()
if sys.argv[1] == 'calcModes':
    anm.calcModes(20)
    values = anm.getEigvals()
else:
    values = np.sort(sla.eigsh(h, k=26, which='SA')[0])[6:]
print('%.2f' % (time.time() - t))
m = np.loadtxt('rand_Modes.dat', max_rows=1)
assert np.allclose(values, m[6:], rtol=1e-8), (values, m[6:])
PY
      )
      echo "$theirs" >> theirs.txt
      echo "N=$n round $r  $peer: ${theirs} s"
    done
    a=$(median < ours.txt)
    if [ "$peer" = none ]; then
      echo "N=$n  median anm_hessian ${a} s"
    else
      b=$(median < theirs.txt)
      echo "N=$n  median anm_hessian ${a} s, $peer ${b} s, ratio $("$python" -c "print('%.1f' % ($b / $a))")x"
    fi
  )
  rm -rf "$work"
done

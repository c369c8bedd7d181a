#!/usr/bin/env bash
# The whole anm_hessian run with the modes stage (20 modes) against ProDy's
# eigensolver alone, side by side on the same network: N random nodes at
# protein density (one node per 110 cubic Angstrom, uniform in a cube),
# cutoff 15, force constant 1.  ProDy's sparse Hessian build is not timed.
#   bench/modes_vs_prody.sh BUILD_DIR N [N ...]     (ProDy runs when N <= 5000)
# Prints the wall time and peak memory of anm_hessian (GNU time) and ProDy's
# calcModes(20) time, and their ratio.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shift
python=/usr/bin/python3
for n in "$@"; do
  work=$(mktemp -d)
  (
    cd "$work"
    "$python" "$here/random_nodes.py" "$n"
    printf 'rand\n====\n' > PDBList.inp
    printf '15.0\n1.0\n' > runANM.inp
    printf 'Number of non-trivial modes\n20\nNumber of mode movies\n3\nMovie amplitude (Angstrom)\n2.0\nMovie frames\n20\n' > Normal_Modes.inp
    /usr/bin/time -f '%e %M' -o time.txt "$build/anm_hessian" > console.txt
    read -r ours peak < time.txt
    echo "N=$n  anm_hessian with modes: ${ours} s, peak ${peak} KB"
    if [ "$n" -le 5000 ] && "$python" -c 'import prody' 2>/dev/null; then
      prody_s=$(env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" - <<'PY' 2>/dev/null
import time, numpy as np, prody
prody.confProDy(verbosity='none')
xyz = np.loadtxt('rand.xyz', skiprows=1)
anm = prody.ANM('rand')
anm.buildHessian(xyz, cutoff=15.0, gamma=1.0, sparse=True)
t = time.time()
anm.calcModes(20)
print('%.2f' % (time.time() - t))
m = np.loadtxt('rand_Modes.dat')
assert np.allclose(anm.getEigvals(), m[0, 6:], rtol=1e-8), (anm.getEigvals(), m[0, 6:])
PY
      )
      echo "N=$n  ProDy calcModes(20): ${prody_s} s  ratio $("$python" -c "print('%.1f' % ($prody_s / $ours))")x"
    fi
  )
  rm -rf "$work"
done

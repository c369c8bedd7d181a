#!/usr/bin/env bash
# The whole anm_hessian run with the GNM stage (20 modes, cutoff 10) against
# ProDy's GNM on the same nodes: N random nodes at protein density (one node
# per 110 cubic Angstrom, uniform in a cube).  runANM.inp's cutoff (0.1) joins
# no pair, so the run's Hessian file is empty and the run is the GNM's.
#   bench/gnm_vs_prody.sh BUILD_DIR N [N ...]
# Prints the wall time and peak memory of anm_hessian (GNU time), ProDy's
# buildKirchhoff (sparse) and calcModes(20) times with its peak memory, and
# the ratio of ProDy's two steps to the whole run, and the largest relative
# difference of the eigenvalues.  ProDy runs under a limit of PRODY_SECONDS
# (default 1800) seconds.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shift
python=/usr/bin/python3
limit=${PRODY_SECONDS:-1800}
for n in "$@"; do
  work=$(mktemp -d)
  (
    cd "$work"
    "$python" "$here/random_nodes.py" "$n"
    printf 'rand\n====\n' > PDBList.inp
    printf '0.1\n1.0\n' > runANM.inp
    printf 'GNM cutoff distance (Angstrom)\n10.0\nNumber of non-trivial GNM modes\n20\n' > GNM_Modes.inp
    /usr/bin/time -f '%e %M' -o time.txt "$build/anm_hessian" > console.txt 2> stderr.txt
    read -r ours peak < time.txt
    echo "N=$n  anm_hessian with GNM modes: ${ours} s, peak ${peak} KB"
    if "$python" -c 'import prody' 2>/dev/null; then
      if env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE timeout "$limit" /usr/bin/time -f '%M' -o prody_time.txt \
          "$python" - > prody.txt 2>/dev/null <<'PY'
import time, numpy as np, prody
prody.confProDy(verbosity='none')
xyz = np.loadtxt('rand.xyz', skiprows=1)
gnm = prody.GNM('rand')
t = time.time()
gnm.buildKirchhoff(xyz, cutoff=10.0, gamma=1.0, sparse=True)
build = time.time() - t
t = time.time()
gnm.calcModes(20)
modes = time.time() - t
m = np.loadtxt('rand_GNM_Modes.dat')
print('%.2f %.2f %.1e' % (build, modes, np.abs(gnm.getEigvals() / m[0, 1:] - 1).max()))
PY
      then
        read -r build modes difference < prody.txt
        read -r prody_peak < prody_time.txt
        echo "N=$n  ProDy buildKirchhoff: ${build} s, calcModes(20): ${modes} s, peak ${prody_peak} KB  ratio $("$python" -c "print('%.1f' % (($build + $modes) / $ours))")x"
        echo "N=$n  eigenvalues: largest relative difference ${difference}"
      else
        echo "N=$n  ProDy did not finish within ${limit} s"
      fi
    fi
  )
  rm -rf "$work"
done

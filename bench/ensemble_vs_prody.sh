#!/usr/bin/env bash
# The whole ensemble_modes run against ProDy on the same work: M members of
# N CA nodes, one PDB file each (e000.pdb, e001.pdb, ...: a multi-model file
# of 1,000 models of 3,000 residues exceeds the structure arrays' 2^27
# cells; M at most 1000), a random-walk chain of 3.8 A steps,
# every member the chain moved along a few smooth collective motions plus
# 0.5 A of noise, then turned and shifted at random), 10 components, no
# normal modes.  ProDy: parsePDB of every file (timed apart), an Ensemble of
# their coordinates, Ensemble.iterpose(),
# PCA.buildCovariance, calcModes(10).
#   bench/ensemble_vs_prody.sh BUILD_DIR M N      (for example 1000 3000)
# Prints the wall time and peak memory of ensemble_modes (GNU time), ProDy's
# times and peak memory, their ratio, and how closely the two agree.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
m=${2:?members}
n=${3:?nodes}
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$python" - "$m" "$n" <<'PY'
import sys, numpy as np
m, n = int(sys.argv[1]), int(sys.argv[2])
rng = np.random.default_rng(m * 100003 + n)
steps = rng.normal(size=(n, 3))
steps *= 3.8 / np.linalg.norm(steps, axis=1)[:, None]
base = np.cumsum(steps, axis=0)
base -= base.mean(axis=0)
t = np.linspace(0, np.pi, n)[:, None]
motions = [np.hstack([np.sin(k * t), np.cos(k * t), np.sin(0.5 * k * t)]) for k in range(1, 6)]
for k in range(m):
    c = base + sum(rng.normal() * 4.0 / (j + 1) * mo for j, mo in enumerate(motions))
    c = c + rng.normal(scale=0.5, size=c.shape)
    q = rng.normal(size=4); q /= np.linalg.norm(q)
    a, b, cc, d = q
    r = np.array([[a*a+b*b-cc*cc-d*d, 2*(b*cc-a*d), 2*(b*d+a*cc)],
                  [2*(b*cc+a*d), a*a-b*b+cc*cc-d*d, 2*(cc*d-a*b)],
                  [2*(b*d-a*cc), 2*(cc*d+a*b), a*a-b*b-cc*cc+d*d]])
    c = c @ r.T + rng.normal(scale=5.0, size=3)
    with open('e%03d.pdb' % k, 'w') as f:
        for i, (x, y, z) in enumerate(c):
            f.write('ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n'
                    % ((i + 1) % 100000, i + 1, x, y, z))
        f.write('END\n')
PY
printf ' CA \n====\n' > 'PDB Nodes Atoms.inp'
{ echo 'Benchmark ensemble'; for ((k = 0; k < m; k++)); do printf 'e%03d\n' "$k"; done
  printf '====\nNumber of principal components\n10\n'; } > Ensemble.inp
/usr/bin/time -f '%e %M' -o time.txt "$build/ensemble_modes" > console.txt 2> errors.txt
read -r ours peak < time.txt
echo "M=$m N=$n  ensemble_modes: ${ours} s, peak ${peak} KB ($(cat e*.pdb | wc -c) bytes of PDB text)"
if "$python" -c 'import prody' 2>/dev/null; then
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/time -f '%e %M' -o ptime.txt "$python" -W ignore - "$ours" <<'PY'
import sys, time, numpy as np, prody
prody.confProDy(verbosity='none')
t0 = time.time()
import glob
coords = [prody.parsePDB(f).getCoords() for f in sorted(glob.glob('e[0-9][0-9][0-9].pdb'))]
t1 = time.time()
ens = prody.Ensemble()
ens.setCoords(coords[0])
ens.addCoordset(np.array(coords))
ens.iterpose()
pca = prody.PCA()
pca.buildCovariance(ens)
pca.calcModes(10)
t2 = time.time()
ours = float(sys.argv[1])
print('ProDy: parsePDB %.1f s, iterpose + buildCovariance + calcModes(10) %.1f s;'
      ' ensemble_modes whole run %.1f times faster than ProDy without its parsing'
      % (t1 - t0, t2 - t1, (t2 - t1) / ours))
v = np.loadtxt('e000_PCA.dat')
rel = np.max(np.abs(v[0] - pca.getEigvals()) / pca.getEigvals())
ov = np.abs(np.sum(v[1:] * pca.getEigvecs(), axis=0))
print('largest relative difference of the variances %.1e, smallest |overlap| of the components %.6f'
      % (rel, ov.min()))
PY
  read -r ptotal ppeak < ptime.txt
  echo "ProDy process: ${ptotal} s, peak ${ppeak} KB"
fi

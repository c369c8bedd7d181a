#!/usr/bin/env bash
# Runs the programs on the bundled examples in a scratch directory.
#   examples/run_examples.sh BUILD_DIR OUT_DIR
# BUILD_DIR holds the built programs (default: build), OUT_DIR receives a copy
# of the example directories and everything the programs write (default: out).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-out}
rm -rf "$out"
mkdir -p "$out"
cp -r "$here/anm" "$here/anm_sphere" "$here/anm_modes" "$here/pathway" "$here/ensemble" "$out/"
out=$(cd "$out" && pwd)

echo "=== anm_hessian in $out/anm ==="
(cd "$out/anm" && "$build/anm_hessian")
echo
echo "=== anm_hessian in $out/anm_sphere (spherical perturbation) ==="
(cd "$out/anm_sphere" && "$build/anm_hessian")
echo
echo "=== anm_hessian in $out/anm_modes (normal modes) ==="
(cd "$out/anm_modes" && "$build/anm_hessian")
echo "=== deformation_vectors in $out/pathway (superposition and elastic-network steps) ==="
(cd "$out/pathway" && "$build/deformation_vectors")
echo
echo "=== pathway in $out/pathway (answering Y to the confirmation) ==="
(cd "$out/pathway" && echo Y | "$build/pathway")
echo
# ensemble_modes is left out of a build configured with -DWITH_ENSEMBLE=OFF.
if [ -x "$build/ensemble_modes" ]; then
  echo "=== ensemble_modes in $out/ensemble (the 116 models of 2K39) ==="
  (cd "$out/ensemble" && "$build/ensemble_modes")
fi
echo
echo "=== Files in $out/anm ==="
ls -1 "$out/anm"
echo
echo "=== Files in $out/anm_sphere ==="
ls -1 "$out/anm_sphere"
echo
echo "=== Files in $out/anm_modes ==="
ls -1 "$out/anm_modes"
echo
echo "=== Files in $out/pathway ==="
ls -1 "$out/pathway"
echo
echo "=== Files in $out/ensemble ==="
ls -1 "$out/ensemble"
echo
echo "Open the results in PyMOL (or 'python3 -m pymol' for 'pymol' when it is not on the PATH):"
echo "  (cd '$out/anm' && pymol 1ubi_network.py)"
echo "  (cd '$out/anm_modes' && pymol 1ubi_Mode7.pml)"
echo "  (cd '$out/pathway' && pymol '[ub71-u87f]_Transition Trajectory.pml')"
echo "and the plots in a web browser:"
echo "  '$out/anm_modes/1ubi_Fluctuations.svg'"
echo "  '$out/anm_modes/1ubi_Correlations.svg'"
echo "  '$out/pathway/[ub71-u87f]_Energy Evaluation[05].svg'"
echo "  '$out/ensemble/2k39_PCA_Projection.svg'"

#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a user would: the
# programs from bin/, the shared parameter files and the docs under share/,
# and the installed examples run by their own script, whose outputs must be
# the expected files of the example runs.
#   check_install.sh BUILD_DIR SOURCE_DIR [CMAKE]
set -euo pipefail
build=$1
src=$2
cmake=${3:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check_install: $*" >&2; exit 1; }
share="$prefix/share/coarse_grained_tools"
doc="$prefix/share/doc/coarse_grained_tools"
# ensemble_modes and its example only when the build has it (WITH_ENSEMBLE).
examples="anm anm_sphere anm_modes pathway"
programs="anm_hessian pathway deformation_vectors"
if [ -x "$build/ensemble_modes" ]; then
  examples="$examples ensemble"
  programs="$programs ensemble_modes"
fi
for p in $programs; do
  f="$prefix/bin/$p"
  [ -x "$f" ] || fail "$f is not installed"
done
for f in "$share/Color Palette.dat" "$share/Amino Acids List.inp" "$doc/README.md" "$doc/files.md" \
         "$doc/images/energy_evaluation_example.svg" "$share/examples/README.md" \
         "$share/examples/run_examples.sh" "$share/workflow/Snakefile" "$share/workflow/config.yaml" \
         "$share/workflow/profiles/slurm/config.yaml" "$share/workflow/scripts/hessian_log.py"; do
  [ -f "$f" ] || fail "$f is not installed"
done
cmp -s "$share/Color Palette.dat" "$src/examples/anm/Color Palette.dat" || fail "Color Palette.dat differs"
cmp -s "$share/Amino Acids List.inp" "$src/examples/anm_sphere/Amino Acids List.inp" ||
  fail "Amino Acids List.inp differs"
"$prefix/bin/pathway" --version | grep -qx 'pathway [0-9]*\.[0-9]*\.[0-9]*' || fail "pathway --version"

# The installed examples, run with the installed programs.
"$share/examples/run_examples.sh" "$prefix/bin" "$tmp/out" >"$tmp/run.log" 2>&1 ||
  { cat "$tmp/run.log"; fail "the installed examples did not run"; }
for dir in $examples; do
  for f in "$src/tests/e2e/expected/$dir"/*; do
    name=$(basename "$f")
    [ "$name" = console.out ] && continue
    cmp -s "$f" "$tmp/out/$dir/$name" || fail "$dir/$name of the installed example run differs"
  done
done
echo "installed and run from $prefix"

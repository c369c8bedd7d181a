#!/usr/bin/env bash
# Writes the end-to-end expected files afresh from a build, into a side
# directory, and says file by file what differs from the committed copies:
#   tests/e2e/expected/<example>/        the bundled example runs
#   tests/pathway/data/expected/<case>/  the whole pathway runs of test_pathway
#
#   tests/refresh_expected.sh [BUILD_DIR [SIDE_DIR]]
#
# BUILD_DIR defaults to build; SIDE_DIR (which must not exist yet) to a new
# temporary directory.  Nothing in the tree is touched: a refresh is adopted
# by copying the side directory's files over the committed ones after
# reading the summary and the differences, so that an output changed by a
# fault is never taken for an intended change.  The tree must be clean, so
# that what the side directory holds comes from the committed sources.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
side=${2:-}

if [ -n "$(git -C "$top" status --porcelain)" ]; then
  echo "Refused: the working tree has uncommitted changes (git status); commit or stash them first." >&2
  exit 1
fi
for exe in pathway anm_hessian deformation_vectors ensemble_modes tests/test_pathway; do
  if [ ! -x "$build/$exe" ]; then
    echo "Refused: $build/$exe is missing; build the project first." >&2
    exit 1
  fi
done
if [ -z "$side" ]; then
  side=$(mktemp -d "${TMPDIR:-/tmp}/expected.XXXXXX")
elif [ -e "$side" ]; then
  echo "Refused: $side exists already; name a new directory." >&2
  exit 1
else
  mkdir -p "$side"
fi
side=$(cd "$side" && pwd)

# The example runs, as the end-to-end test runs them: every file a program
# writes, and its console output.
for dir in anm anm_sphere anm_modes pathway ensemble; do
  tmp=$(mktemp -d)
  cp -r "$top/examples/$dir/." "$tmp/"
  inputs=$(cd "$tmp" && ls -1)
  if [ "$dir" = pathway ]; then
    # the deformation files and the superposed copy first, then the pathway
    (cd "$tmp" && "$build/deformation_vectors" > console.out 2> "$side/$dir.err" &&
       echo Y | "$build/pathway" >> console.out 2>> "$side/$dir.err") ||
      echo "note: the $dir example ended with status $? (see $side/$dir.err)"
  elif [ "$dir" = ensemble ]; then
    (cd "$tmp" && "$build/ensemble_modes" > console.out 2> "$side/$dir.err") ||
      echo "note: the $dir example ended with status $? (see $side/$dir.err)"
  else
    (cd "$tmp" && "$build/anm_hessian" > console.out 2> "$side/$dir.err") ||
      echo "note: the $dir example ended with status $? (see $side/$dir.err)"
  fi
  out="$side/e2e/$dir"
  mkdir -p "$out"
  (cd "$tmp" && for f in *; do
     if ! grep -qxF -- "$f" <<<"$inputs"; then cp -- "$f" "$out/"; fi
   done)
  rm -rf "$tmp"
done

# The whole pathway runs: test_pathway copies each run's files when
# PATHWAY_EXPECTED_OUT is set (its comparisons fail where a file changed).
mkdir -p "$side/pathway"
PATHWAY_EXPECTED_OUT="$side/pathway" "$build/tests/test_pathway" --gtest_filter='PathwayRun.*' \
  > "$side/test_pathway.out" 2>&1 || echo "note: test_pathway failed (see $side/test_pathway.out)"

# The summary: every file of either side, by directory.
changed=0
summary() {  # committed-dir fresh-dir label
  local old=$1 new=$2 label=$3 f n
  while IFS= read -r f; do
    if [ ! -e "$new/$f" ]; then
      echo "  gone     $label/$f"; changed=$((changed + 1))
    elif [ ! -e "$old/$f" ]; then
      echo "  new      $label/$f ($(wc -l < "$new/$f") lines)"; changed=$((changed + 1))
    elif cmp -s -- "$old/$f" "$new/$f"; then
      echo "  same     $label/$f"
    else
      n=$(diff -- "$old/$f" "$new/$f" | grep -c '^[<>]' || true)
      echo "  changed  $label/$f ($n lines differ)"; changed=$((changed + 1))
    fi
  done < <( (cd "$old" && find . -type f; cd "$new" && find . -type f) | sed 's|^\./||' | LC_ALL=C sort -u)
}
echo "Fresh expected files in $side:"
summary "$top/tests/e2e/expected" "$side/e2e" "tests/e2e/expected"
summary "$top/tests/pathway/data/expected" "$side/pathway" "tests/pathway/data/expected"
if [ "$changed" -eq 0 ]; then
  echo "Nothing differs from the committed expected files."
else
  echo "$changed files differ.  Read them (diff -r) before adopting any:"
  echo "  cp -r \"$side/e2e/.\" \"$top/tests/e2e/expected/\""
  echo "  cp -r \"$side/pathway/.\" \"$top/tests/pathway/data/expected/\""
  echo "(and remove the files listed as gone)."
fi

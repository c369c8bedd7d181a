#!/usr/bin/env bash
# Refreshes the expected copies of the example runs (tests/e2e/expected) from
# a build: runs every example directory and keeps what the programs write and
# print.  Read the differences (git diff) before committing them.
#   examples/tools/update_expected.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
for dir in anm anm_sphere anm_modes pathway; do
  tmp=$(mktemp -d)
  cp -r "$top/examples/$dir/." "$tmp/"
  inputs=$(cd "$tmp" && ls -1)
  if [ "$dir" = pathway ]; then
    (cd "$tmp" && echo Y | "$build/pathway" > console.out)
  else
    (cd "$tmp" && "$build/anm_hessian" > console.out)
  fi
  out="$top/tests/e2e/expected/$dir"
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$tmp" && for f in *; do
     if ! grep -qxF -- "$f" <<<"$inputs"; then cp -- "$f" "$out/"; fi
   done)
  rm -rf "$tmp"
  echo "$dir: $(ls -1 "$out" | wc -l) files"
done

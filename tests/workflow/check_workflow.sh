#!/usr/bin/env bash
# Runs the many-structure workflow with snakemake on a handful of structures
# in a fresh directory, as a user runs it on one machine, and compares its
# summary table and gathered outputs with what the programs write alone.
#   check_workflow.sh ANM_HESSIAN SOURCE_DIR
# Exit status 77 (skipped) when snakemake is absent.
set -euo pipefail
anm=$1
src=$2
command -v snakemake >/dev/null 2>&1 || { echo "snakemake is not installed: workflow not run"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_workflow: $*" >&2; exit 1; }

# Structures: 1UBI, its CA atoms as a node file, two NMR conformers of 2K39,
# one file whose coordinates are not numbers, and one identifier without a
# file.
mkdir -p "$tmp/structures" "$tmp/params"
cp "$src/examples/anm/1ubi.pdb" "$tmp/structures/1ubi.pdb"
cp "$src/examples/anm/ca76.xyz" "$tmp/structures/ca76.xyz"
cp "$src/tests/e2e/fixtures/pathway_ubq/ubq1.pdb" "$tmp/structures/ubq1.pdb"
cp "$src/tests/e2e/fixtures/pathway_ubq/ubq3.pdb" "$tmp/structures/ubq3.pdb"
sed "0,/^\(ATOM  .\{6\} CA .\{14\}\).\{8\}/s//\1 bad.num/" "$src/tests/e2e/fixtures/pathway_ubq/ubq1.pdb" > "$tmp/structures/bad1.pdb"
cp "$src/examples/anm/runANM.inp" "$src/examples/anm/PDB Nodes Atoms.inp" "$tmp/params/"
printf 'Number of non-trivial modes\n5\nNumber of mode movies\n1\nMovie amplitude (Angstrom)\n2.0\nMovie frames per cycle\n8\n' > "$tmp/params/modes.inp"
printf '# structures of the test\n1ubi\nubq1  # first conformer\n\nubq3\nbad1\nmiss\nca76\n1ubi\n' > "$tmp/ids.txt"
cat > "$tmp/config.yaml" <<CONFIG
ids: []
ids_file: "ids.txt"
structure: ["structures/{id}.pdb", "structures/{id}.xyz"]
parameters: ["params/runANM.inp", "params/PDB Nodes Atoms.inp"]
normal_modes: "params/modes.inp"
anm_hessian: "$anm"
out: "out"
CONFIG

export XDG_CACHE_HOME="$tmp/cache"
run() { (cd "$tmp" && snakemake -s "$src/workflow/Snakefile" --configfile config.yaml --cores 2 "$@"); }
run >"$tmp/snakemake.log" 2>&1 || { cat "$tmp/snakemake.log"; fail "the workflow failed"; }

diff -u "$src/tests/workflow/expected_summary.tsv" "$tmp/out/summary.tsv" || fail "summary.tsv differs"
# The gathered outputs are those of a run of the program alone.
cmp -s "$tmp/out/results/1ubi_Hessian.dat" "$src/tests/e2e/expected/anm/1ubi_Hessian.dat" ||
  fail "results/1ubi_Hessian.dat differs from the example run's"
for f in 1ubi_Hessian.log ca76_Hessian.dat "ca76_Hessian XYZ.log"; do
  cmp -s "$tmp/out/results/$f" "$src/tests/e2e/expected/anm/$f" || fail "results/$f differs from the example run's"
done
for id in ubq1 ubq3; do
  [ -s "$tmp/out/results/${id}_Hessian.dat" ] || fail "results/${id}_Hessian.dat is missing"
done
[ ! -e "$tmp/out/results/bad1_Hessian.dat" ] || fail "the failed structure has a Hessian"
# The modes stage ran in every structure's directory.
for f in 1ubi_Modes.dat 1ubi_Fluctuations.svg 1ubi_Mode7.pdb ca76_Modes.dat; do
  [ -s "$tmp/out/results/$f" ] || fail "results/$f (the modes stage) is missing"
done
for id in 1ubi ubq1 ubq3 bad1 ca76; do
  cmp -s "$tmp/params/modes.inp" "$tmp/out/runs/$id/Normal_Modes.inp" || fail "$id has no Normal_Modes.inp"
done
# Everything is up to date: a second run does nothing.
run --dry-run --quiet >"$tmp/again.log" 2>&1 || { cat "$tmp/again.log"; fail "the dry run failed"; }
grep -q "Nothing to be done" "$tmp/again.log" || { cat "$tmp/again.log"; fail "a second run would redo work"; }
# A malformed identifier is refused before anything runs, naming its line.
printf '1ubi\n1ubiq\n' > "$tmp/ids.txt"
if run --dry-run >"$tmp/bad.log" 2>&1; then fail "a five-character identifier was accepted"; fi
grep -q 'identifier \[1ubiq\] in line 2 of ids.txt' "$tmp/bad.log" || { cat "$tmp/bad.log"; fail "no message naming the line"; }
echo "workflow ran: $(($(wc -l < "$tmp/out/summary.tsv") - 1)) structures"

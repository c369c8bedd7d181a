#!/usr/bin/env bash
# Runs the many-structure workflow with snakemake on a handful of structures
# in a fresh directory, as a user runs it on one machine, and compares its
# summary table and gathered outputs with what the programs write alone; then
# reruns it after changes of its parameters and configuration, and gives it
# identifiers YAML does not read as text.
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
# one file whose coordinates are not numbers, one identifier without a file,
# and 6000 nodes 20 A apart (iso6): its Hessian is written, but its 18000 zero
# modes are more than the modes stage holds, which then writes no modes.
mkdir -p "$tmp/structures" "$tmp/params"
cp "$src/examples/anm/1ubi.pdb" "$tmp/structures/1ubi.pdb"
cp "$src/examples/anm/ca76.xyz" "$tmp/structures/ca76.xyz"
cp "$src/tests/e2e/fixtures/pathway_ubq/ubq1.pdb" "$tmp/structures/ubq1.pdb"
cp "$src/tests/e2e/fixtures/pathway_ubq/ubq3.pdb" "$tmp/structures/ubq3.pdb"
sed "0,/^\(ATOM  .\{6\} CA .\{14\}\).\{8\}/s//\1 bad.num/" "$src/tests/e2e/fixtures/pathway_ubq/ubq1.pdb" > "$tmp/structures/bad1.pdb"
cp "$src/examples/anm/runANM.inp" "$src/examples/anm/PDB Nodes Atoms.inp" "$tmp/params/"
printf 'Number of non-trivial modes\n5\nNumber of mode movies\n1\nMovie amplitude (Angstrom)\n2.0\nMovie frames per cycle\n8\n' > "$tmp/params/modes.inp"
awk 'BEGIN { print 6000; for (i = 0; i < 6000; i++) print (i % 20) * 20, int(i / 20) % 20 * 20, int(i / 400) * 20 }' > "$tmp/structures/iso6.xyz"
printf '# structures of the test\n1ubi\nubq1  # first conformer\n\nubq3\nbad1\nmiss\nca76\niso6\n1ubi\n' > "$tmp/ids.txt"
# The configuration: its ids line and its normal_modes line (none: no modes).
configure() {
  cat > "$tmp/config.yaml" <<CONFIG
$1
ids_file: "ids.txt"
structure: ["structures/{id}.pdb", "structures/{id}.xyz"]
parameters: ["params/runANM.inp", "params/PDB Nodes Atoms.inp"]
$2
anm_hessian: "$anm"
out: "out"
CONFIG
}
configure 'ids: []' 'normal_modes: "params/modes.inp"'

export XDG_CACHE_HOME="$tmp/cache"
run() { (cd "$tmp" && snakemake -s "$src/workflow/Snakefile" --configfile config.yaml --cores 2 "$@"); }
run >"$tmp/snakemake.log" 2>&1 || { cat "$tmp/snakemake.log"; fail "the workflow failed"; }

grep -v '^iso6' "$tmp/out/summary.tsv" > "$tmp/summary_but_iso6.tsv"
diff -u "$src/tests/workflow/expected_summary.tsv" "$tmp/summary_but_iso6.tsv" || fail "summary.tsv differs"
# The structure whose modes failed is not ok, whatever the program's status.
grep -q '^iso6	6000	0	failed (exit 1): Error! No normal modes of \[iso6\]' "$tmp/out/summary.tsv" ||
  { cat "$tmp/out/summary.tsv"; fail "the structure without its modes is not reported failed"; }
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

# A cutoff changed in place (15 -> 10 A), even when the file keeps its time
# stamp (as cp -p or an archive gives it), reruns every structure: the
# results and the summary are those of the program run alone on the new file.
cp -p "$tmp/params/runANM.inp" "$tmp/runANM.old"
sed -i 's/^15\.0 /10.0 /' "$tmp/params/runANM.inp"
touch -r "$tmp/runANM.old" "$tmp/params/runANM.inp"
run >"$tmp/cutoff.log" 2>&1 || { cat "$tmp/cutoff.log"; fail "the rerun after the cutoff change failed"; }
mkdir "$tmp/alone"
cp "$tmp/structures/1ubi.pdb" "$tmp/params/runANM.inp" "$tmp/params/PDB Nodes Atoms.inp" "$tmp/alone/"
cp "$tmp/params/modes.inp" "$tmp/alone/Normal_Modes.inp"
printf '1ubi\n====\n' > "$tmp/alone/PDBList.inp"
(cd "$tmp/alone" && "$anm" </dev/null >/dev/null 2>&1) || fail "the program alone failed"
for f in 1ubi_Hessian.dat 1ubi_Hessian.log 1ubi_Modes.dat 1ubi_Mode7.pdb; do
  cmp -s "$tmp/out/results/$f" "$tmp/alone/$f" || fail "results/$f is not the new cutoff's"
done
for row in '1ubi	76	551	ok' 'ca76	76	551	ok'; do
  grep -qx "$row" "$tmp/out/summary.tsv" || { cat "$tmp/out/summary.tsv"; fail "summary.tsv lacks [$row]"; }
done
# Another modes file, older than every run, asking fewer modes and no movies:
# the movies of the earlier run are gone from the runs and the results.
printf 'Number of non-trivial modes\n3\nNumber of mode movies\n0\nMovie amplitude (Angstrom)\n2.0\nMovie frames per cycle\n8\n' > "$tmp/params/modes0.inp"
touch -d '2001-01-01' "$tmp/params/modes0.inp"
configure 'ids: []' 'normal_modes: "params/modes0.inp"'
run >"$tmp/modes0.log" 2>&1 || { cat "$tmp/modes0.log"; fail "the rerun with another modes file failed"; }
cmp -s "$tmp/params/modes0.inp" "$tmp/out/runs/1ubi/Normal_Modes.inp" || fail "1ubi's Normal_Modes.inp is not the new one"
left=$(cd "$tmp/out" && ls results/*_Mode7* runs/*/*_Mode7* 2>/dev/null || true)
[ -z "$left" ] || fail "movies of the earlier run remain: $left"
grep -q 'modes found : 3$' "$tmp/out/results/1ubi_Modes.log" || fail "results/1ubi_Modes.log is not the new run's"
# The modes turned off: no Normal_Modes.inp stays in a run directory, no
# modes output in the runs or the results, and iso6 is ok.
configure 'ids: []' ''
run >"$tmp/nomodes.log" 2>&1 || { cat "$tmp/nomodes.log"; fail "the rerun without modes failed"; }
left=$(cd "$tmp/out" && ls runs/*/Normal_Modes.inp results/*_Mode* results/*_Nodes.dat results/*_Fluct* \
  runs/*/*_Mode* runs/*/*_Nodes.dat runs/*/*_Fluct* 2>/dev/null || true)
[ -z "$left" ] || fail "the modes stage's files remain without modes: $left"
grep -qx 'iso6	6000	0	ok' "$tmp/out/summary.tsv" || { cat "$tmp/out/summary.tsv"; fail "iso6 without modes is not ok"; }
[ -s "$tmp/out/results/1ubi_Hessian.dat" ] || fail "results/1ubi_Hessian.dat is missing without modes"

# Identifiers YAML reads as other values than text are refused, naming the
# entry and its value.
for case in 'yes|entry 2 of the ids list of the configuration is the boolean True, not text' \
            '0123|entry 2 of the ids list of the configuration is the integer 83, not text' \
            '1.50|entry 2 of the ids list of the configuration is the number 1.5, not text' \
            'null|entry 2 of the ids list of the configuration is no value (null), not text'; do
  configure "ids: [\"1ubi\", ${case%%|*}]" ''
  if run --dry-run >"$tmp/yaml.log" 2>&1; then fail "the identifier ${case%%|*} was accepted"; fi
  grep -qF "${case#*|}" "$tmp/yaml.log" || { cat "$tmp/yaml.log"; fail "no message naming the entry ${case%%|*}"; }
done
configure 'ids: ["0123", "1ubi"]' ''
run --dry-run >"$tmp/yaml.log" 2>&1 || { cat "$tmp/yaml.log"; fail "quoted identifiers were refused"; }

# A malformed identifier is refused before anything runs, naming its line.
printf '1ubi\n1ubiq\n' > "$tmp/ids.txt"
if run --dry-run >"$tmp/bad.log" 2>&1; then fail "a five-character identifier was accepted"; fi
grep -q 'identifier \[1ubiq\] in line 2 of ids.txt' "$tmp/bad.log" || { cat "$tmp/bad.log"; fail "no message naming the line"; }
echo "workflow ran: $(($(wc -l < "$tmp/out/summary.tsv") - 1)) structures"

#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, gathers their seed corpora from
# the examples and the test data, and runs each for SECONDS seconds (default
# 60).  Prints executions and coverage per harness; fails on any finding.
#   tests/fuzz/run.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=$(realpath -m "${2:-build-fuzz}")  # absolute: the harnesses work in a directory of their own

CXX=clang++ cmake -S . -B "$build" -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 >/dev/null

corpus="$build/corpus"
seed() {  # seed HARNESS NAME [SELECTOR_BYTE] < content
  mkdir -p "$corpus/$1"
  if [ $# -ge 3 ]; then
    { printf "\\x$(printf %02x "$3")"; cat; } > "$corpus/$1/$2"
  else
    cat > "$corpus/$1/$2"
  fi
}
for f in examples/anm/1ubi.pdb tests/e2e/fixtures/pathway_ubq/ubq1.pdb tests/data/pdb2k39_truncated.pdb tests/data/pdb1ubi_ca.pdb; do
  seed structure "$(basename "$f")" < "$f"
done
# An mmCIF text and a gzip-compressed PDB text, short enough for -max_len.
{ printf 'data_1UBI\nloop_\n'; sed -n '/^_atom_site.group_PDB/,$p' tests/data/1ubi_gemmi.cif | head -80; } |
  seed structure 1ubi.cif
head -c 6000 tests/data/pdb1ubi_ca.pdb | gzip -n | seed structure 1ubi_ca.pdb.gz
seed nodes ca76.xyz < examples/anm/ca76.xyz
seed nodes dfm.xyz < "tests/e2e/fixtures/pathway_ubq/[ubq1]_DfmVector_Iteration01.xyz"
seed parameters transition 0 < examples/pathway/Transition_Pathway.inp
seed parameters energy 1 < examples/pathway/Energy_Function.inp
seed parameters network 2 < examples/anm/Network_illustration.inp
seed parameters palette 3 < "examples/anm/Color Palette.dat"
printf 'selections\nfuzz chains=A,9 model=2 residues=A:-2-7,9:1 altloc=B\npairing sequence\n====\n' | seed parameters selection 4
n=0
for f in examples/anm/*.inp examples/anm_sphere/*.inp examples/pathway/*.inp "examples/anm_sphere/Amino Acids List.inp"; do
  seed records "r$n" $((n % 10)) < "$f"
  n=$((n + 1))
done
head -c 2000 examples/anm/1ubi.pdb | seed records atoms 0
{ echo 20; sed -n 2,21p examples/anm/ca76.xyz; } | seed modes ca20.xyz
printf '4\n0 0 0\n3.8 0 0\n0 3.8 0\n0 0 3.8\n' | seed modes four.xyz
seed modes_parameters example < examples/anm_modes/Normal_Modes.inp
seed deformation example < examples/pathway/Deformation_Vectors.inp
printf 'Members\nens1\nens2\n====\nComponents\n3\n' | seed ensemble two_files
printf 'Members\nens1\n====\nComponents\n2\n' | seed ensemble one_file
sed '/^# Superpose/{n;s/.*/0/}' examples/pathway/Deformation_Vectors.inp | seed deformation unsuperposed
for f in tests/e2e/expected/pathway*/*"_Energy Evaluation"*.dat; do
  seed energy_plot "$(basename "$(dirname "$f")")" < "$f"
done

status=0
for h in structure records nodes parameters modes modes_parameters deformation energy_plot ensemble; do
  log="$build/fuzz_$h.log"
  if ! "$build/tests/fuzz/fuzz_$h" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=20 \
       -print_final_stats=1 -artifact_prefix="$build/crash_$h-" "$corpus/$h" >"$log" 2>&1; then
    echo "fuzz_$h: FINDING (see $log)"
    tail -40 "$log"
    status=1
    continue
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1)
  ft=$(grep -ao 'ft: [0-9]*' "$log" | tail -1)
  echo "fuzz_$h: $execs executions in ${seconds}s, $cov edges, $ft features, no finding"
done
exit $status

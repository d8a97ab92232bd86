#!/usr/bin/env bash
# The one-field edge-value sweep: for every fuzz target, inputs that each
# differ from one of the target's seeds in one stored numeric field set to an
# edge value (Fuzz/FieldSweep.cpp says which fields and values), each run once
# through the target. Not part of CI. Targets may be named:
#   bash scripts/fuzz-sweep.sh TerrainFuzz EmitterFuzz
# SWEEP_INPUTS (3000) bounds the inputs of one target. An input that stops
# the target (a crash, a sanitizer report, a hang past 25 s, a failed check)
# is a finding: it is kept in build/fuzz/sweep-findings/<target>/ with its
# field and value in findings.tsv and the target's output in <input>.log; the
# sweep goes on with the next input. Prints inputs, time and findings per
# target and exits non-zero when there was a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
inputs=${SWEEP_INPUTS:-3000}
slice=250  # inputs written, run and dropped at a time

source scripts/fuzz-prepare.sh
fuzz_prepare "$@"

# Runs target $1 once on each file of the folder $2 (manifest.tsv beside
# them); each file that stops it is copied to the target's findings with its
# manifest line. Echoes the number of findings.
run_slice() {
  local t=$1 dir=$2 out=$build/sweep-findings/$1 found=0
  mapfile -t files < <(find "$dir" -type f ! -name manifest.tsv | sort -t- -k2,2n)
  local i=0 n=${#files[@]}
  while [ "$i" -lt "$n" ]; do
    local log=$dir/run.log
    if "$build/Fuzz/$t" -timeout=25 -rss_limit_mb=4096 -artifact_prefix="$dir/artifact-" \
      "${files[@]:i}" >"$log" 2>&1; then
      break
    fi
    # The input that stopped it is the last one the target began.
    local last
    last=$(sed -n 's/^Running: //p' "$log" | tail -1)
    [ -n "$last" ] || last=${files[i]}
    local name
    name=$(basename "$last")
    mkdir -p "$out"
    cp "$last" "$out/$name"
    cp "$log" "$out/$name.log"
    grep -P "^\Q$name\E\t" "$dir/manifest.tsv" >>"$out/findings.tsv" || echo "$name" >>"$out/findings.tsv"
    found=$((found + 1))
    # Go on after it.
    local k
    for ((k = i; k < n; k++)); do [ "${files[k]}" = "$last" ] && break; done
    i=$((k + 1))
  done
  echo "$found"
}

summary=()
total_found=0
for t in "${targets[@]}"; do
  seeds=("$build/seeds/$t"/*)
  [ -e "${seeds[0]}" ] || { summary+=("$(printf '%-22s %8s %8s %9s' "$t" 0 0 0)"); continue; }
  rm -rf "$build/sweep-findings/$t"
  start=$SECONDS
  ran=0
  found=0
  tmp=$build/sweep/$t
  while IFS=$'\t' read -r index share _; do
    for ((first = 0; first < share; first += slice)); do
      rm -rf "$tmp"
      "$build/Fuzz/FieldSweep" --only="$index" --first="$first" --count="$slice" "$tmp" "$inputs" "${seeds[@]}" >/dev/null
      f=$(run_slice "$t" "$tmp")
      found=$((found + f))
      ran=$((ran + $(find "$tmp" -type f -regex '.*/[0-9]+-[0-9]+' | wc -l)))
    done
  done < <("$build/Fuzz/FieldSweep" --plan "$tmp" "$inputs" "${seeds[@]}")
  rm -rf "$tmp"
  total_found=$((total_found + found))
  summary+=("$(printf '%-22s %8s %8s %9s' "$t" "$ran" "$((SECONDS - start))" "$found")")
  echo "sweep: $t: $ran inputs in $((SECONDS - start)) s, $found findings"
done

printf '%-22s %8s %8s %9s\n' Target Inputs Seconds Findings
printf '%s\n' "${summary[@]}"
if [ "$total_found" -ne 0 ]; then
  find "$build/sweep-findings" -name findings.tsv -printf '  %p\n'
  exit 1
fi

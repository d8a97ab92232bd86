#!/usr/bin/env bash
# Builds the fuzz targets (the clang preset "fuzz"), writes their seeds and runs
# every target FUZZ_SECONDS (60) each, two at a time; prints executions, coverage,
# features and findings per target. Not part of CI. Targets to run may be named:
#   bash scripts/fuzz.sh PackageFuzz IniFuzz
# The corpus grows in build/fuzz/corpus/<target>; findings land in
# build/fuzz/findings/<target>/ (crash-*, leak-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

source scripts/fuzz-prepare.sh
fuzz_prepare "$@"

run_target() {
  local t=$1
  rm -rf "$build/findings/$t"
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/seeds/$t"
  # -rss_limit_mb: the targets keep every name they meet; 4 GB is well above that.
  "$build/Fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 -timeout=25 \
    -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "$build/seeds/$t" >"$build/findings/$t.log" 2>&1 || true
}

# Two targets at a time.
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run_target "${targets[i]}" &
  if ((i + 1 < ${#targets[@]})); then run_target "${targets[i + 1]}" & fi
  wait
done

printf '%-22s %12s %10s %10s %9s\n' Target Executions Coverage Features Findings
found=0
for t in "${targets[@]}"; do
  log="$build/findings/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  n=$(find "$build/findings/$t" -type f | wc -l)
  printf '%-22s %12s %10s %10s %9s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$n"
  if [ "$n" -ne 0 ]; then
    found=1
    find "$build/findings/$t" -type f -printf '  %p\n'
    grep -m1 -E 'FUZZ FINDING|ERROR: ' "$log" | sed 's/^/  /' || true
  fi
done
exit $found

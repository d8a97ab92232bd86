#!/usr/bin/env bash
# Installs what is missing, then builds and tests both builds: each runs every test, so
# a fault that only an optimised build shows turns the run red. With VMO_WERROR=ON (as
# .ci/run sets it) every compiler warning is an error. The sanitizer build compiles
# sources in batches (unity builds), which can hide a missing include; the release
# build here compiles the program's sources alone, so such a source fails it, and its
# tests show the program behaves the same built that way (the tests' own sources go in
# batches there too; scripts/check-includes.sh checks them alone). Prints how long
# and how many CPU-seconds each step took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
werror=${VMO_WERROR:-OFF}

# CPU-seconds (user + system) of this script's finished child processes so far, from
# /proc (a step's CPU is what a 2-core machine's wall time follows).
ticks=$(getconf CLK_TCK)
cpu_seconds() {
  awk -v t="$ticks" '{ printf "%d", ($16 + $17) / t }' "/proc/$$/stat"
}

step() {
  local name=$1; shift
  local t0=$SECONDS c0
  c0=$(cpu_seconds)
  "$@"
  echo "timing: ${name} took $((SECONDS - t0)) s, $(( $(cpu_seconds) - c0 )) CPU-s"
}

step "setup" bash scripts/setup.sh test
step "sanitize configure" cmake --preset sanitize -DVMO_BUILD_TESTS=ON -DVMO_WERROR="$werror"
step "sanitize build" cmake --build --preset sanitize -j "$jobs"
# Test processes wait on files and child processes part of the time: twice as many
# as there are cores keep the cores busy. The end-to-end tests (label e2e) run vmo
# whole, on the real clock for some, and run after the others; a run that fails on
# a loaded machine gets one more try.
step "sanitize tests" ctest --preset sanitize -LE e2e -j "$((jobs * 2))"
step "sanitize e2e tests" ctest --preset sanitize -L e2e -j "$((jobs * 2))" --repeat until-pass:2
# CI's machine keeps nothing of a run: with VMO_FREE_SANITIZE_BUILD=ON (as .ci/run sets
# it) the sanitizer build's folder (some 4 GB) goes before the release build is made,
# so a run needs the disk of one build, not of both.
if [ "${VMO_FREE_SANITIZE_BUILD:-OFF}" = ON ]; then
  step "freeing the sanitizer build" rm -rf build/sanitize
fi
# scripts/run.sh may have switched the tests off in this folder. The program's sources
# without batches cost about 1.5 times their batched build; the tests', as many
# again, stay in batches and unoptimised (the program they test is optimised).
step "release configure" cmake --preset release -DVMO_BUILD_TESTS=ON -DVMO_UNIT_TESTS=ON -DVMO_WERROR="$werror" \
  -DCMAKE_UNITY_BUILD=OFF -DVMO_UNITY_TESTS=ON -DVMO_UNOPTIMISED_TESTS=ON
step "release build" cmake --build --preset release -j "$jobs"
step "release tests" ctest --test-dir build/release --output-on-failure --no-tests=error -LE e2e -j "$((jobs * 2))"
step "release e2e tests" ctest --preset release -j "$jobs" --repeat until-pass:2

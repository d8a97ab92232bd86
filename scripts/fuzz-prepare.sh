#!/usr/bin/env bash
# What scripts/fuzz.sh and scripts/fuzz-sweep.sh share, sourced by both from
# the repository's root: fuzz_prepare installs clang (scripts/setup.sh fuzz),
# builds the preset "fuzz" with JOBS (4) jobs (every target, or the targets
# named with the seed writer, the sweep's writer and the sample disc), sets
# build (build/fuzz) and targets (the arguments, else every vmo_fuzz_target of
# Fuzz/CMakeLists.txt) and writes the seeds afresh into $build/seeds.
fuzz_prepare() {
  bash scripts/setup.sh fuzz
  cmake --preset fuzz >/dev/null
  build=build/fuzz
  targets=("$@")
  if [ ${#targets[@]} -eq 0 ]; then
    cmake --build --preset fuzz -j "${JOBS:-4}" --target fuzz-targets
    mapfile -t targets < <(sed -n 's/^vmo_fuzz_target(\(.*\))$/\1/p' Fuzz/CMakeLists.txt)
  else
    cmake --build --preset fuzz -j "${JOBS:-4}" --target "${targets[@]}" FuzzSeeds FieldSweep sample-disc
  fi
  rm -rf "$build/seeds"
  "$build/Fuzz/FuzzSeeds" "$build/seeds" "$build/SampleDisc"
}

#!/usr/bin/env bash
# Installs what is missing, builds the core benchmarks and the sample disc (the engine
# cases run on it) in the release build and runs them;
# the arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset release -DVMO_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target CoreBench KineticBench sample-disc
./build/release/Bench/KineticBench
exec ./build/release/Bench/CoreBench "$@"

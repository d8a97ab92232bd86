#!/usr/bin/env bash
# Installs what is missing, builds what `vmo` needs in the release build (the program and
# the sample disc, its default disc) and starts it; the arguments go to vmo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vmo sample-disc
exec ./build/release/Launch/vmo "$@"

#!/usr/bin/env bash
# Installs what building and running need when it is missing, builds what `vmo` needs
# in the release build (the program and the sample disc, its default disc) and starts
# it; the arguments go to vmo. The build prints only warnings and errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The tests are not built here (their packages may be missing); scripts/test.sh
# switches them back on in the same build folder.
cmake --preset release -DVMO_BUILD_TESTS=OFF >/dev/null
echo "run: building vmo and the sample disc (the first build takes a few minutes)"
t0=$SECONDS
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vmo sample-disc -- --quiet
echo "run: built in $((SECONDS - t0)) s; starting build/release/Launch/vmo $*"
exec ./build/release/Launch/vmo "$@"

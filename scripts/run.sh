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
if [ -x build/release/Launch/vmo ]; then
  echo "run: bringing vmo and the sample disc up to date"
else
  echo "run: building vmo and the sample disc (the first build takes a few minutes)"
fi
t0=$SECONDS
# The build's own lines (the sample disc's tools list every file they write)
# are shown only when the build fails or warns.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vmo sample-disc -- --quiet >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
if grep -q "warning:" "$log"; then cat "$log"; fi
echo "run: built in $((SECONDS - t0)) s; starting build/release/Launch/vmo $*"
rm -f "$log"
trap - EXIT
exec ./build/release/Launch/vmo "$@"

#!/usr/bin/env bash
# Installs the Debian packages a step needs, when they are missing; needs only bash,
# dpkg and apt-get (a bare Debian 12 has no make, compiler or cmake yet).
# Runs as root (as CI does) or through sudo.
#   setup.sh          what building and running vmo need (scripts/run.sh)
#   setup.sh test     and what the tests need: GoogleTest, Google Benchmark and Lua
#                     (the release build compiles the benchmarks), X11 and a virtual
#                     display for the window test, Python for the script runner's object check (scripts/test.sh)
#   setup.sh bench    and Google Benchmark, Lua and Mesa's EGL (scripts/bench.sh)
#   setup.sh fuzz     and clang 14 with libFuzzer and its sanitizer runtimes (scripts/fuzz.sh)
# Prints one line per step; apt-get's own output goes to a log file that is shown
# only when a step fails.
set -euo pipefail

packages=(
  make build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libsdl2-dev libpng-dev libfreetype-dev fonts-dejavu-core libavformat-dev libavcodec-dev libode-dev libqhull-dev
)
case "${1:-}" in
  "") ;;
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev libx11-dev xvfb xauth python3) ;;
  bench) packages+=(libbenchmark-dev liblua5.4-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri) ;;
  fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  *) echo "setup: unknown step '$1' (none, test, bench or fuzz)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root, or install sudo, to install ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/vmo-setup.XXXXXX")
t0=$SECONDS
# Runs one apt-get step quietly; on failure shows its output and stops.
step() {
  local what=$1; shift
  echo "setup: $what"
  if ! $SUDO "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "setup: failed: $*" >&2
    exit 1
  fi
}
step "updating the package lists" apt-get update -qq
step "installing ${#missing[@]} packages: ${missing[*]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
rm -f "$log"
echo "setup: done in $((SECONDS - t0)) s"

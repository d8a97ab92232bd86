#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing; needs only bash,
# dpkg and apt-get (a bare Debian 12 has no make, compiler or cmake yet).
# Runs as root (as CI does) or through sudo. `setup.sh fuzz` adds what the fuzz
# targets need (clang 14 and its libFuzzer and sanitizer runtimes); nothing else
# installs them.
set -euo pipefail

packages=(
  make build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
  zlib1g-dev libsdl2-dev libpng-dev
  libx11-dev xvfb xauth
)
# `make bench` (scripts/bench.sh) also needs Mesa's software OpenGL through EGL for the
# GX case's peer; `make fuzz` needs clang with its runtime (libFuzzer).
if [ "${1:-}" = "bench" ]; then
  packages+=(libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri)
elif [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root, or install sudo, to install ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Compiles every source of the project alone (no unity batches), syntax only, in
# parallel: a source that builds only inside its batch (a missing include that
# another file of the batch brought) fails here. Configures build/includes with
# unity builds off for its compile commands; JOBS sets the parallel compilers
# (default: the cores). Prints each failing source with its first errors.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/includes

cmake -S . -B "$build" -G Ninja -DCMAKE_UNITY_BUILD=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
failed="$build/failed"
rm -rf "$failed"
mkdir -p "$failed"

# One command a line from compile_commands.json (CMake writes one "command" line
# an entry), unescaped, its output option replaced by -fsyntax-only; generated
# sources (in the build folder) are left out.
sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$build/compile_commands.json" |
  sed 's/\\"/"/g; s/\\\\/\\/g; s/ -o [^ ]* / -fsyntax-only /' |
  grep -v " $PWD/$build/" >"$build/commands"  # sources the build generates are not ours
total=$(wc -l <"$build/commands")

export failed
# Each command's source is its last word; a failure leaves its errors in $failed.
xargs -d '\n' -P "$jobs" -I{} bash -c '
  cmd=$1; src=${cmd##* }
  if ! out=$(eval "$cmd" 2>&1); then
    printf "%s\n%s\n" "$src" "$out" >"$failed/$(printf %s "$src" | md5sum | cut -c1-16)"
  fi' _ {} <"$build/commands"

n=$(find "$failed" -type f | wc -l)
if [ "$n" -ne 0 ]; then
  for f in "$failed"/*; do
    echo "check-includes: $(head -1 "$f") does not compile alone:"
    sed -n '2,12p' "$f" | sed 's/^/  /'
  done
  echo "check-includes: $n of $total sources do not compile alone" >&2
  exit 1
fi
echo "check-includes: all $total sources compile alone"

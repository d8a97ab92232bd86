#!/usr/bin/env bash
# Compiles every source of the project alone (no unity batches), syntax only, in
# parallel: a source that builds only inside its batch (a missing include that
# another file of the batch brought) fails here. Configures build/includes with
# unity builds off for its compile commands; JOBS sets the parallel compilers
# (default: the cores). Prints each failing source with its first errors.
# A source whose preprocessed text (with this folder's path replaced) and compiler
# command passed before is not compiled again: the result could not differ. Passes are
# kept as empty files named by that hash in $VMO_CHECK_CACHE (default
# ~/.cache/vmo/check-includes; "off" compiles every source), and those unused for 30 days
# are removed.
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

cache=${VMO_CHECK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vmo/check-includes}
if [ "$cache" != off ]; then
  mkdir -p "$cache"
  find "$cache" -type f -mtime +30 -delete
fi
compiler=$(head -1 "$build/commands" | cut -d' ' -f1)
# The compiler's version is part of every key.
version=$("$compiler" --version | head -1)
pre="$build/preprocessed"
rm -rf "$pre"
mkdir -p "$pre"
export failed cache version pre root=$PWD
# Each command's source is its last word; a failure leaves its errors in $failed.
# With the cache, the source is preprocessed once: the key is the command and that
# text, each with this folder's path as "@", and a source not found under its key is
# checked from that text (its line marks keep the messages' files and lines).
xargs -d '\n' -P "$jobs" -I{} bash -c '
  set -o pipefail
  cmd=$1; src=${cmd##* }
  id=$(printf %s "$src" | md5sum | cut -c1-16)
  check=$cmd key=""
  if [ "$cache" != off ] && eval "${cmd/ -fsyntax-only / -E -o $pre/$id.ii }" 2>/dev/null; then
    key=$({ printf "%s\n%s\n" "$version" "${cmd//$root/@}"; sed "s|$root|@|g" "$pre/$id.ii"; } | sha256sum)
    key=${key%% *}
    if [ -e "$cache/$key" ]; then
      touch "$cache/$key"
      rm -f "$pre/$id.ii"
      exit 0
    fi
    check="${cmd% *} -x c++-cpp-output $pre/$id.ii"
  fi
  if ! out=$(eval "$check" 2>&1); then
    printf "%s\n%s\n" "$src" "$out" >"$failed/$id"
  elif [ -n "$key" ]; then
    : >"$cache/$key"
  fi
  rm -f "$pre/$id.ii"' _ {} <"$build/commands"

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

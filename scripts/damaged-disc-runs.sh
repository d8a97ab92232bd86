#!/usr/bin/env bash
# Damaged-disc runs: for each package and map of the sample disc in turn, a copy
# of the disc with random bytes written over that file runs vmo for 40 frames
# (the map itself for a map, the test map, which loads the most packages, for a
# package). A run passes when it ends with status 0 only if nothing was refused,
# and every other status comes with a "vmo: " line on standard error; a signal or
# a run past its time limit fails. One line a run, then a summary; the exit
# status is 1 when a run failed.
#
# Usage: scripts/damaged-disc-runs.sh [VMO [DISC [SEED [RUNS [BYTES]]]]]
#   VMO    the program (default build/rh/Launch/vmo, else build/release/Launch/vmo)
#   DISC   the sample disc (default the one beside VMO's build)
#   SEED   the first seed (default 1); each run takes the next
#   RUNS   runs per file (default 2)
#   BYTES  random bytes written into the file per run (default 16)
set -uo pipefail
cd "$(dirname "$0")/.."
vmo=${1:-}
if [ -z "$vmo" ]; then
  for v in build/rh/Launch/vmo build/release/Launch/vmo; do [ -x "$v" ] && vmo=$v && break; done
fi
[ -x "$vmo" ] || { echo "damaged-disc: no vmo (build it, or name it)" >&2; exit 2; }
disc=${2:-$(dirname "$(dirname "$vmo")")/SampleDisc}
[ -d "$disc/System" ] || { echo "damaged-disc: no sample disc at $disc" >&2; exit 2; }
seed=${3:-1}
runs=${4:-2}
bytes=${5:-16}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes $bytes random bytes at random places of file $1, from $RANDOM as seeded.
damage() {
  local file=$1 size offset byte i
  size=$(stat -c %s "$file")
  [ "$size" -gt 0 ] || return 0
  for ((i = 0; i < bytes; i++)); do
    offset=$(((RANDOM << 15 | RANDOM) % size))
    byte=$((RANDOM % 256))
    printf "$(printf '\\%03o' "$byte")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
  done
}

total=0 failed=0 refused=0 clean=0
mapfile -t files < <(cd "$disc" && find System Maps -type f \( -name '*.u' -o -name '*.zulmap' \) | sort)
for file in "${files[@]}"; do
  case $file in
    Maps/*) map=$(basename "$file" .zulmap) ;;
    *) map=DiscTestMap ;;
  esac
  for ((r = 0; r < runs; r++)); do
    RANDOM=$seed
    rm -rf "$work/disc" "$work/nand"
    cp -r "$disc" "$work/disc"
    damage "$work/disc/$file"
    env -u VMO_DISC -u VMO_NAND -u VMO_FRAMES -u VMO_VIDEO -u VMO_AUDIO -u VMO_INPUT -u VMO_CLOCK \
      timeout 300 "$vmo" --disc="$work/disc" --nand="$work/nand" --frames=40 --clock=virtual --video=null \
      --audio=null --input=none "$map" >"$work/out" 2>"$work/err"
    status=$?
    lines=$(grep -c '^vmo: ' "$work/err")
    if grep -q "' refused: " "$work/out"; then was=refused; refused=$((refused + 1)); else was=clean; clean=$((clean + 1)); fi
    verdict=ok
    if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then verdict="FAIL (status $status: a signal, the time limit or a usage error)"
    elif [ "$status" -eq 0 ] && [ "$was" = refused ]; then verdict="FAIL (status 0 after a refusal)"
    elif [ "$status" -ne 0 ] && [ "$lines" -eq 0 ]; then verdict="FAIL (status $status without a vmo: line)"
    fi
    [ "$verdict" = ok ] || failed=$((failed + 1))
    total=$((total + 1))
    printf '%-28s seed %-4d status %d, %s, %d vmo: line(s): %s\n' "$file" "$seed" "$status" "$was" "$lines" "$verdict"
    [ "$verdict" = ok ] || sed 's/^/    /' "$work/err"
    seed=$((seed + 1))
  done
done
echo "damaged-disc: $total runs, $refused with a file refused, $clean without; $failed failed"
[ "$failed" -eq 0 ]

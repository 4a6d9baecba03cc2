#!/usr/bin/env bash
# The worst drawn frame of each recorded game's first playback, each in a fresh process (nothing
# of an earlier game warm), the median of RUNS runs (default 5). Run by hand from the project:
#   bash bench/worst_frames.sh [build] [RUNS]
# Beside the frame's time on the wall clock, which a machine busy with other work lengthens, its
# time on the thread's own clock.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bench="$build/bench/Replay_bench"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for replay in tests/replays/*.lvr; do
  base=$(basename "$replay" .lvr)
  wall=()
  cpu=()
  for _ in $(seq "$runs"); do
    read -r w c < <("$bench" --benchmark_filter="^FirstDrawn/$base/" --benchmark_format=csv 2>/dev/null |
      awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i } }
               /FirstDrawn/ { print $column["worst_ms"], $column["worst_cpu_ms"] }')
    wall+=("$w")
    cpu+=("$c")
  done
  printf '%-28s worst frame %8.3f ms, on its own clock %8.3f ms (medians of %d; runs: %s)\n' \
    "$base" "$(median "${wall[@]}")" "$(median "${cpu[@]}")" "$runs" "${wall[*]}"
done

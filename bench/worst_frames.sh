#!/usr/bin/env bash
# The worst drawn frame of each recorded game's first playback, each in a fresh process (nothing
# of an earlier game warm), the median of RUNS runs (default 5). Run by hand from the project:
#   bash bench/worst_frames.sh [build] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bench="$build/bench/Replay_bench"
for replay in tests/replays/*.lvr; do
  base=$(basename "$replay" .lvr)
  worst=()
  for _ in $(seq "$runs"); do
    worst+=("$("$bench" --benchmark_filter="^FirstDrawn/$base/" --benchmark_format=csv 2>/dev/null |
      awk -F, '/FirstDrawn/ { print $NF }')")
  done
  median=$(printf '%s\n' "${worst[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-28s worst frame %8.3f ms (median of %d; runs: %s)\n' "$base" "$median" "$runs" "${worst[*]}"
done

#!/usr/bin/env bash
# Runs every fuzz target in DIR for SECONDS, starting from its seed corpus in fuzz/corpus/NAME.
set -euo pipefail
dir=${1:?usage: run.sh DIR SECONDS}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$dir"/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d /tmp/lmv_corpus_XXXXXX)
  [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$corpus/"
  if "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s without a fault"
  else
    tail -n 40 "$corpus.log"
    echo "fuzz: $name FAILED" >&2
    status=1
  fi
  rm -rf "$corpus" "$corpus.log"
done
exit $status

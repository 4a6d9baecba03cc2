#!/bin/sh
# The replay a whole Expert game saves, read back by replayinfo: all six stages, each with its
# record in the file.
set -u
tests=$1
replayinfo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

LMV_WHOLEGAME_REPLAY=$dir "$tests" --gtest_filter='GameFlowRealTest.AnExpert*' >"$dir/log" 2>&1 ||
    { tail -n 20 "$dir/log"; exit 1; }
out=$("$replayinfo" "$dir/expert_1p.dat") || { echo "$out"; exit 1; }
echo "$out" | grep -q "^stages      0\.\.5$" || { echo "not stages 0..5:"; echo "$out" | head -n 8; fail=1; }
records=$(echo "$out" | grep -c "^[0-5]  *yes ")
[ "$records" = 6 ] || { echo "$records stage records in the file, not 6"; fail=1; }
exit $fail

#!/bin/sh
# stagerun on the game's own stages: stage 5 (which shares its class with stage 6) runs its own
# timetable and the scripted player scores; a game lost without the keep-alive aid plays back the
# same as far as it was recorded; every run ends with its scores.
set -u
stagerun=$1
game=$2
fail=0

last=$("$stagerun" --real --data "$game" --stage 5 --keep-alive --frames 3000 --every 100000 | tail -n 1)
case "$last" in
    "score 0" | "score "*[!0-9]*) echo "stage 5 does not score: $last"; fail=1 ;;
    "score "[0-9]*) ;;
    *) echo "no score line last: $last"; fail=1 ;;
esac

out=$("$stagerun" --real --data "$game" --stage 1 --players 2 --frames 6000 --every 100000 --playback)
echo "$out" | grep -q "^recording stopped at frame" || { echo "the game was not lost"; fail=1; }
echo "$out" | grep -q "^playback repeats the recording's" || { echo "$out" | tail -n 4; fail=1; }
echo "$out" | tail -n 1 | grep -q "^score [0-9]* [0-9]*$" || { echo "no two scores last"; fail=1; }
exit $fail

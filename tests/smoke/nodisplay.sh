#!/usr/bin/env bash
# Started with no display at all (a console, ssh without forwarding), the game must say so and
# end at once rather than run unseen on a driver that shows nothing.
set -u
game_dir=${1:?usage: nodisplay.sh GAME_DIR}

fail() { echo "nodisplay: FAILED: $*" >&2; exit 1; }

[ -x "$game_dir/lmv_sht" ] || fail "no executable in $game_dir"
work=$(mktemp -d /tmp/lmv_nodisplay_XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$game_dir" "$work/game"
cd "$work/game" || fail "cannot enter the copy"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 ./lmv_sht >game.log 2>&1
status=$?
[ "$status" -ne 124 ] || fail "still running after 10 seconds"
[ "$status" -ne 0 ] || fail "ended as if it had been played"
grep -q "No display" game.log || { cat game.log >&2; fail "no word of the missing display"; }
echo "nodisplay: passed"

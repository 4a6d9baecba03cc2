#!/usr/bin/env bash
# By hand: what a player hears. Runs the real game from a copy of GAME_DIR under a virtual X
# server with its audio written to a file, lets the title music play, starts a one-player game,
# and plays the first stage for 25 s with the shot held and the fairy thrown again and again.
# Then prints the levels of the recording (levels.py) and answers whether the mix kept them.
#
#   tools/soundcheck/soundcheck.sh build/game [OUT_DIR]
#
# OUT_DIR keeps the recording (mix.raw, 16-bit stereo at 44100 Hz) and a screenshot of the stage.
set -u
here=$(cd "$(dirname "$0")" && pwd)
game_dir=${1:?usage: soundcheck.sh GAME_DIR [OUT_DIR]}

fail() { echo "soundcheck: FAILED: $*" >&2; exit 2; }

if [ "${SOUNDCHECK_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool import python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  [ -x "$game_dir/lmv_sht" ] || fail "no executable in $game_dir"
  out=${2:-$(mktemp -d /tmp/lmv_soundcheck_XXXXXX)}
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  work=$(mktemp -d /tmp/lmv_soundcheck_game_XXXXXX)
  trap 'rm -rf "$work"' EXIT
  cp -r "$game_dir" "$work/game"
  rm -f "$work/game/user/config.ini"
  SOUNDCHECK_INNER=1 SOUNDCHECK_OUT="$out" timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$0" "$work/game" || exit $?
  echo "soundcheck: recording in $out/mix.raw"
  python3 "$here/levels.py" "$out/mix.raw" $(cat "$out/marks")
  exit $?
fi

out=$SOUNDCHECK_OUT
cd "$game_dir" || fail "cannot enter $game_dir"
raw=$out/mix.raw
rm -f "$raw"
size() { stat -c %s "$raw" 2>/dev/null || echo 0; }
# Held for a few frames: the game reads the keys' state once a frame.
press() {
  xdotool keydown --window "$id" "$1"
  sleep 0.15
  xdotool keyup --window "$id" "$1"
}

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" ./lmv_sht >game.log 2>&1 &
pid=$!
id=$(timeout 10 xdotool search --sync --name "LUMIVEL KESTRA SHOOT" | head -n 1)
[ -n "$id" ] || { cat game.log >&2; fail "the window did not appear"; }
xdotool windowfocus --sync "$id" || fail "cannot focus the window"

# The title music: its first seconds, once the soundfont is in.
sleep 2
title_start=$(size)
sleep 6
title_end=$(size)

# "1p start", the first character, the difficulty: each a click of the shot key.
for _ in 1 2 3 4; do
  press a
  sleep 1.5
done
sleep 2
stage_start=$(size)
import -window "$id" "$out/stage.png" 2>/dev/null

# The stage: the shot held, the fairy thrown every two seconds, moving a little side to side.
xdotool keydown --window "$id" a
for i in $(seq 1 12); do
  press s
  if [ $((i % 2)) = 0 ]; then side=d; else side=g; fi
  xdotool keydown --window "$id" "$side"
  sleep 0.5
  xdotool keyup --window "$id" "$side"
  sleep 1.6
done
xdotool keyup --window "$id" a
stage_end=$(size)
import -window "$id" "$out/stage_end.png" 2>/dev/null

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "$title_start $title_end $stage_start $stage_end" >"$out/marks"

#!/usr/bin/env bash
# Starts the real game under a virtual X server from a copy of its folder: the window must show
# its menu bar over the title, survive F1 to full screen and back (without a window
# manager the X window keeps its size, so only the survival is checked), Esc must close it within
# three seconds, and the settings file must have been written.
set -u
game_dir=${1:?usage: smoke.sh GAME_DIR}

fail() { echo "smoke: FAILED: $*" >&2; exit 1; }

if [ "${SMOKE_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool convert import; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  [ -x "$game_dir/lmv_sht" ] || fail "no executable in $game_dir"
  work=$(mktemp -d /tmp/lmv_smoke_XXXXXX)
  trap 'rm -rf "$work"' EXIT
  cp -r "$game_dir" "$work/game"
  rm -f "$work/game/user/config.ini"
  SMOKE_INNER=1 timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$work/game"
  exit $?
fi

cd "$game_dir" || fail "cannot enter $game_dir"
./lmv_sht >game.log 2>&1 &
pid=$!

id=$(timeout 10 xdotool search --sync --name "LUMIVEL KESTRA SHOOT" | head -n 1)
[ -n "$id" ] || { cat game.log >&2; fail "the window did not appear"; }
sleep 1

eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" -eq 512 ] || fail "window is $WIDTH wide, not 512"
bar=$((HEIGHT - 384))
[ "$bar" -gt 8 ] && [ "$bar" -lt 60 ] || fail "no menu bar above the 512 x 384 game area (window height $HEIGHT)"

import -window "$id" shot.png || fail "no screenshot"
# The bar's captions: dark text on the light bar, so some pixels of the bar are far darker than the rest.
dark=$(convert shot.png -crop "${WIDTH}x${bar}+0+0" +repage -colorspace gray -threshold 50% -negate -format "%[fx:mean]" info:)
light=$(convert shot.png -crop "${WIDTH}x${bar}+0+0" +repage -colorspace gray -format "%[fx:mean]" info:)
awk -v d="$dark" 'BEGIN { exit !(d > 0.005 && d < 0.5) }' || fail "no caption text in the menu bar (dark share $dark)"
awk -v l="$light" 'BEGIN { exit !(l > 0.5) }' || fail "the menu bar is not drawn (mean $light)"
# The title: the bright logo and menu over a dark, quiet wallpaper, so well above black on the
# whole and far from one flat colour (an empty or black game area, or the bare wallpaper, fails).
area=$(convert shot.png -crop "512x384+0+${bar}" +repage -format "%[fx:mean] %[fx:standard_deviation]" info:)
awk -v a="$area" 'BEGIN { split(a, v, " "); exit !(v[1] > 0.15 && v[2] > 0.1) }' ||
  fail "the game area does not show the title (mean and deviation $area)"

xdotool windowfocus --sync "$id" || fail "cannot focus the window"
# F1 to full screen and back: each switch takes three steps and gives the screen time to settle.
for mode in "full screen" "window"; do
  xdotool key --window "$id" F1
  sleep 2.5
  kill -0 "$pid" 2>/dev/null || { cat game.log >&2; fail "the game ended switching to $mode"; }
done
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" -eq 512 ] || fail "back in the window it is $WIDTH wide, not 512"
xdotool windowfocus --sync "$id" || fail "cannot focus the window again"
xdotool key --window "$id" Escape
for _ in $(seq 1 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "Esc did not close the game within three seconds"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { cat game.log >&2; fail "the game exited with $status"; }

config=user/config.ini
[ -f "$config" ] || fail "no $config after closing"
grep -q '^\[Option\]' "$config" || fail "$config has no [Option] section"
for key in Window FullScreen FPSWait BG SEMute BGMMute BGMDevice Difficulty Language ShowBuffer TripleBuffer VRam; do
  grep -q "^$key=" "$config" || fail "$config lacks $key"
done
echo "smoke: passed"

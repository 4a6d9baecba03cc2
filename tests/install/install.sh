#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed game under a virtual X server
# with a home of its own, from a folder of no meaning to it: it must reach the title, write its
# settings into the home's data folder on Esc and read them back on a second start, while nothing
# under the prefix changes and nothing lands in the folder it was started from. The desktop entry
# must be valid and the icons of every size present.
set -u
build_dir=${1:?usage: install.sh BUILD_DIR [CMAKE]}
cmake=${2:-cmake}

fail() { echo "install: FAILED: $*" >&2; exit 1; }

# One start of the installed game: it must show the title and close on Esc.
run_game() {
  local log=$1
  "$prefix/bin/lmv_sht" >"$log" 2>&1 &
  local pid=$!
  local id
  id=$(timeout 10 xdotool search --sync --name "LUMIVEL KESTRA SHOOT" | head -n 1)
  [ -n "$id" ] || { cat "$log" >&2; fail "the window did not appear"; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local bar=$((HEIGHT - 384))
  import -window "$id" "$work/shot.png" || fail "no screenshot"
  # The title, as the smoke test knows it: well above black on the whole and far from one flat
  # colour (a game without its pictures shows neither).
  local area
  area=$(convert "$work/shot.png" -crop "512x384+0+${bar}" +repage -format "%[fx:mean] %[fx:standard_deviation]" info:)
  awk -v a="$area" 'BEGIN { split(a, v, " "); exit !(v[1] > 0.15 && v[2] > 0.1) }' ||
    fail "the game area does not show the title (mean and deviation $area)"
  xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  xdotool key --window "$id" Escape
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "Esc did not close the game within three seconds"
  fi
  wait "$pid" || { cat "$log" >&2; fail "the game exited with $?"; }
}

# Every entry under the prefix with its type, size and modification time.
listing() { (cd "$prefix" && find . -printf '%p %y %s %T@\n' | sort); }

if [ "${INSTALL_INNER:-}" != 1 ]; then
  for tool in xvfb-run xdotool convert import desktop-file-validate; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  work=$(mktemp -d /tmp/lmv_install_XXXXXX)
  trap 'rm -rf "$work"' EXIT
  "$cmake" --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
  INSTALL_INNER=1 work=$work timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build_dir"
  exit $?
fi

prefix=$work/prefix
[ -x "$prefix/bin/lmv_sht" ] || fail "no bin/lmv_sht under the prefix"
for folder in bmp se data bgm; do
  [ -d "$prefix/share/lmv_sht/$folder" ] || fail "no share/lmv_sht/$folder under the prefix"
done
[ ! -e "$prefix/share/lmv_sht/user" ] || fail "the player's files were installed"
entry=$prefix/share/applications/lmv_sht.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Exec=\"$prefix/bin/lmv_sht\"" "$entry" || fail "the entry does not start the installed program"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/lmv_sht.png
  [ -f "$icon" ] || fail "no icon of ${size}x${size}"
  # The PNG header: the signature, then width and height big-endian at bytes 16 and 20.
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  [ "$dims" = "$size $size" ] || fail "$icon is $dims, not $size $size"
done

before=$(listing)
export HOME=$work/home
unset XDG_DATA_HOME
mkdir -p "$HOME" "$work/started_in"
cd "$work/started_in" || fail "cannot enter $work/started_in"

run_game "$work/game1.log"
config=$HOME/.local/share/lmv_sht/user/config.ini
[ -f "$config" ] || fail "no settings in the home's data folder after closing"
grep -q '^\[Option\]' "$config" || fail "$config has no [Option] section"
grep -q '^Difficulty=1' "$config" || fail "$config does not hold the default difficulty"

# A changed setting must survive a second start: the game reads it back and writes it again.
sed -i 's/^Difficulty=1/Difficulty=2/' "$config"
run_game "$work/game2.log"
grep -q '^Difficulty=2' "$config" || fail "the second start did not read the settings back"

[ -z "$(ls -A "$work/started_in")" ] || fail "files were written into the folder the game was started from"
after=$(listing)
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "the prefix changed"; }
echo "install: passed"

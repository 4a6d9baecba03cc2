#!/usr/bin/env bash
# Installs the Debian packages of a set: "play", what building and playing the game need, or
# "test" (the default), that and what the tests, benchmarks, sanitizers and fuzzing need on top.
# Quiet and quick when everything is already there; safe to run again.
#   install-deps.sh [play|test]          installs what is missing of the set
#   install-deps.sh --list [play|test]   prints the set's packages, one a line, and installs nothing
set -euo pipefail

play_packages=(
  # build
  build-essential cmake pkg-config
  # platform layer
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libsimpleini-dev
  libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  libfluidsynth-dev timgm6mb-soundfont libmpg123-dev
  libcdio-dev libcdio-paranoia-dev libenet-dev
  # fonts the game's text is drawn with
  fonts-ipafont-gothic fonts-dejavu-core fonts-wqy-zenhei fonts-liberation2
  # game data sources (build time)
  librsvg2-dev libcairo2-dev espeak-ng
)
test_packages=(
  # sources and the check of the include layers
  git python3
  # tests (the harness writes frames as PNG), benchmarks, sanitizers and fuzzing
  libpng-dev googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  # the layout of the sources (.clang-format)
  clang-format-14
  # smoke and install tests
  xvfb xauth xfonts-base xdotool imagemagick desktop-file-utils
  # listening to and measuring the mix by hand
  sox
)

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
case "${1:-test}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [--list] [play|test]" >&2; exit 2 ;;
esac

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

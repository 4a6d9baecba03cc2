#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing the game need.
# Quiet and quick when everything is already there; safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git python3
  # platform layer
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libsimpleini-dev
  libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev libpng-dev
  libfluidsynth-dev timgm6mb-soundfont libmpg123-dev
  libcdio-dev libcdio-paranoia-dev libenet-dev
  # fonts the game's text is drawn with
  fonts-ipafont-gothic fonts-dejavu-core fonts-wqy-zenhei fonts-liberation2
  # game data sources (build time)
  librsvg2-dev libcairo2-dev espeak-ng
  # tests, benchmarks, sanitizers and fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  # smoke test
  xvfb xauth xfonts-base xdotool imagemagick
  # listening to and measuring the mix by hand
  sox
)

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

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in its folder.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target lmv_sht >/dev/null
cd build/game
exec ./lmv_sht "$@"

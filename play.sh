#!/usr/bin/env bash
# Installs what is missing of what playing needs, builds the game (without the tests and the
# benchmarks, which need more packages), and starts it in its folder.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh play
echo "play: building the game into build/game"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMV_TESTS=OFF -DLMV_BENCH=OFF >/dev/null
# CMake's own progress lines; CMAKE_BUILD_PARALLEL_LEVEL, when set, chooses the number of jobs.
if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  cmake --build build --target lmv_sht
else
  cmake --build build -j"$(nproc)" --target lmv_sht
fi
cd build/game
exec ./lmv_sht "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests and the smoke test of
# the real game, the short fuzz runs, and the unit tests again under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
jobs=$(nproc)

echo "== release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" >/dev/null
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== fuzz runs"
cmake -S . -B build-fuzz -DLMV_FUZZ=ON -DLMV_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j"$jobs" >/dev/null
bash fuzz/run.sh build-fuzz/fuzz "${FUZZ_SECONDS:-10}"

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DLMV_SANITIZE=ON -DLMV_GAME=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-asan -j"$jobs" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j"$jobs"

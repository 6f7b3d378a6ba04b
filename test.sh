#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests run in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; a sanitizer report fails
# the run. A plain build is made too: it carries the UEFI-target check, the
# benchmarks and the simulator that ./run.sh starts.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

# X900_JOBS caps the build jobs when several builds share the machine.
jobs=${X900_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DX900_SANITIZE=ON -DX900_FUZZ=ON -DX900_UEFI_CHECK=OFF >/dev/null
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" "$@"

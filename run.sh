#!/usr/bin/env bash
# Sets up, builds and starts the board simulator on its built-in sample board.
# Arguments go to x900sim (see ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target x900sim >/dev/null
exec ./build/sim/x900sim "$@"

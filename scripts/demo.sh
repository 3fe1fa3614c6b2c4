#!/usr/bin/env bash
# Sets up everything and opens the bundled demo issue of the magazine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --build-only
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORS_BENCH=OFF -DORS_TESTS=OFF
cmake --build build --target veltmoor
exec build/magazine/veltmoor --dir=demo/magazine "$@"

#!/usr/bin/env bash
# Sets up everything and opens the bundled demo issue of the magazine. It
# builds what the README's commands name next (the book reader, the demo
# issue's ZIP, orvane-open, and the modules they open). The
# issue is opened read-only: the magazine's state files go to its overlay
# under $XDG_STATE_HOME (as for a CD), so the source tree stays as committed
# however the run ends. DEMO_SKIP_SETUP=1 runs the program of $BUILD_DIR
# (default build) as it is, without installing or building (the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ -z "${DEMO_SKIP_SETUP:-}" ]; then
  scripts/deps.sh --build-only
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORS_BENCH=OFF -DORS_TESTS=OFF
  cmake --build "$build" --target veltmoor leafmere orvane-open demo_zip
fi
exec "$build/magazine/veltmoor" --read-only --dir=demo/magazine "$@"

#!/usr/bin/env bash
# The music, player and audio tests under ThreadSanitizer: the audio
# callback's thread and the main loop share the player under one lock.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORS_TSAN=ON -DORS_BENCH=OFF
cmake --build "$build" --target test_music test_sdl
# A report fails the test; the audio tests run on SDL's disk and dummy drivers.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  -R '^(Engine|Player|Playlist|Panel|MusicPanel|BottomPanel|StartMusic|SdlAudio)\.'

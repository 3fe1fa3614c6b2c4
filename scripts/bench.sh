#!/bin/bash
# Builds in Release and prints each figure beside its target:
#   the benchmarks in bench/ (PCX decoding, presenting a frame, launch, idle,
#   mixing music), and for each program in a real window under a private
#   Xvfb: launch to the first non-black screen, idle CPU of its main screen
#   over 10 s, and peak resident memory with the music playing.
#   scripts/bench.sh [IDLE_SECONDS]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
idle_secs=${1:-10}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORS_BENCH=ON >/dev/null || exit 1
benches=()
for src in "$root"/bench/*.cpp; do benches+=("bench_$(basename "$src" .cpp)"); done
ninja -C "$build" -j"${BUILD_JOBS:-2}" veltmoor leafmere "${benches[@]}" >/dev/null || { echo "bench: build failed" >&2; exit 1; }

echo "== benchmarks (bench/) =="
for b in "${benches[@]}"; do
  echo "-- $b"
  # Each benchmark program keeps its own settings and prints its targets.
  "$build/bench/$b" 2>/dev/null | grep -vE '^(-+|Benchmark +Time.*|Run on.*|CPU Caches:|  L[123] .*|Load Average:.*|[0-9-]+T[0-9:+-]+)$' || echo "   ($b failed)"
done

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped the window figures: $tool is missing"; exit 0; }
done
work=$(mktemp -d)
fdfile=$work/display
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$fdfile" 2>/dev/null &
xvfb=$!
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$fdfile" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$fdfile")
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now_ms() { date +%s%3N; }

measure() {  # name title args...
  local name=$1 title=$2
  shift 2
  local t0 t1 wid first="" f
  t0=$(now_ms)
  "$@" >"$work/$name.out" 2>&1 &
  pid=$!
  # Launch: until the window shows anything but black.
  for _ in $(seq 400); do
    wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1)
    if [ -n "$wid" ]; then
      f=$(import -window "$wid" -format '%[fx:maxima]' info: 2>/dev/null)
      if [ -n "$f" ] && [ "$f" != "0" ]; then first=$(now_ms); break; fi
    fi
    sleep 0.01
  done
  sleep 4  # the start-up finished, music playing
  local c0 c1
  c0=$(cpu_ticks $pid)
  sleep "$idle_secs"
  c1=$(cpu_ticks $pid)
  local hwm anon file
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  file=$(awk '/^Rss:/ {r=$2} /^Anonymous:/ {a=$2} END {print r - a}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  kill -TERM $pid
  wait $pid 2>/dev/null
  pid=
  if [ -n "$first" ]; then
    printf '%-9s launch to first non-black screen: %5d ms   (target <= 200 ms; includes the window search, +-30 ms)\n' "$name" $((first - t0))
  else
    printf '%-9s launch: no non-black screen seen\n' "$name"
  fi
  awk -v a="$c0" -v b="$c1" -v t="$ticks" -v s="$idle_secs" -v n="$name" \
    'BEGIN { printf "%-9s idle CPU of the main screen: %5.2f %% of a core over %d s   (target <= 2 %%)\n", n, 100 * (b - a) / t / s, s }'
  awk -v k="$hwm" -v n="$name" -v a="${anon:-0}" -v f="${file:-0}" 'BEGIN { printf "%-9s peak resident memory (VmHWM): %5.1f MiB   (target <= 30 MiB); now %.1f MiB of mapped files (libraries), %.1f MiB anonymous (heap, buffers)\n", n, k / 1024, f / 1024, a / 1024 }'
}

echo "== programs in the SDL window under Xvfb =="
mkdir -p "$work/mag" "$work/c"
cp -r "$root/demo/magazine/." "$work/mag/"
measure veltmoor Veltmoor "$build/magazine/veltmoor" --dir="$work/mag" --drive-c="$work/c" --scale=1 --printer=none
# One book named: the main screen without the selection dialog.
measure leafmere Leafmere "$build/bookreader/leafmere" --dir="$root/demo/books" --drive-c="$work/c" --scale=1 --printer=none 001

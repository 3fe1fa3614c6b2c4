#!/bin/bash
# Builds in Release and prints each figure beside its goal:
#   the benchmarks in bench/ (PCX decoding, presenting a changed frame with
#   the X server's share, launch, idle, mixing music), and for each program
#   and a bare SDL2 window in a real window under a private Xvfb: idle CPU
#   over IDLE_SECONDS and pointer motion at scale 2 (program and X server,
#   from schedstat), launch to the finished welcome screen and to the first
#   working screen (polled on the screen's pixels), peak resident memory
#   with music, the libraries mapped; then the responsiveness of both
#   programs (bench/responsive.py): each action's time from the input to
#   the last change of the window, beside the emulated time it charged.
#   scripts/bench.sh [IDLE_SECONDS]
#   BENCH_WINDOW_ONLY=1 scripts/bench.sh   only the window figures
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
idle_secs=${1:-10}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORS_BENCH=ON >/dev/null || exit 1
benches=()
for src in "$root"/bench/*.cpp; do benches+=("bench_$(basename "$src" .cpp)"); done
ninja -C "$build" -j"${BUILD_JOBS:-2}" veltmoor leafmere orvane-pdf orvane-openmpt orvane-archive headless_script demo_lists "${benches[@]}" >/dev/null || { echo "bench: build failed" >&2; exit 1; }

# The window figures need an X server of our own; the present benchmark
# counts its share too.
have_x=1
for tool in Xvfb; do command -v "$tool" >/dev/null || have_x=0; done
work=$(mktemp -d)
pid=
xvfb=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
if [ $have_x = 1 ]; then
  fdfile=$work/display
  # -noreset: a reset as the last client leaves would close a window that is just connecting.
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$fdfile" 2>/dev/null &
  xvfb=$!
  # The number is whole only with its newline: "1" may be the start of "12".
  for _ in $(seq 50); do [ "$(wc -l <"$fdfile")" -ge 1 ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n1 "$fdfile")
  export BENCH_XSERVER_PID=$xvfb
fi
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

if [ "${BENCH_WINDOW_ONLY:-0}" != 1 ]; then
  echo "== benchmarks (bench/) =="
  for b in "${benches[@]}"; do
    # Helpers of the window figures below, not benchmarks of their own.
    case $b in bench_bare_window|bench_xprobe) continue ;; esac
    echo "-- $b"
    # Each benchmark program keeps its own settings and prints its targets.
    "$build/bench/$b" 2>/dev/null | grep -vE '^(-+|Benchmark +Time.*|Run on.*|CPU Caches:|  L[123] .*|Load Average:.*|[0-9-]+T[0-9:+-]+)$' || echo "   ($b failed)"
  done
  echo "   goals: present <= 0.5 ms a changed frame with the X server's share (x_server_ms); 16-colour picture <= 0.5 ms; a minute of music <= 30 ms"
fi

[ $have_x = 1 ] || { echo "skipped the window figures: Xvfb is missing"; exit 0; }

# CPU of a process and all its threads, in nanoseconds (schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
# The same for the process's sound thread (SDL names it SDLAudio...).
sound_ns() {
  local t s=0
  for t in /proc/"$1"/task/*; do
    case $(cat "$t/comm" 2>/dev/null) in SDLAudio*) s=$((s + $(cut -d' ' -f1 "$t/schedstat"))) ;; esac
  done
  echo $s
}

start() {  # command...: starts it in the background as $pid
  "$@" >"$work/out.txt" 2>&1 &
  pid=$!
  sleep 4  # the start-up finished, music playing
}
stop() {
  kill -TERM $pid 2>/dev/null
  wait $pid 2>/dev/null
  pid=
}
# Core-seconds per second of the program and the X server over a span,
# while the command given (if any) runs.
measure_span() {  # seconds [command...]
  local secs=$1
  shift
  local p0 x0 s0 p1 x1 s1 t0 t1
  p0=$(cpu_ns $pid); x0=$(cpu_ns $xvfb); s0=$(sound_ns $pid); t0=$(date +%s%N)
  if [ $# -gt 0 ]; then "$@"; else sleep "$secs"; fi
  p1=$(cpu_ns $pid); x1=$(cpu_ns $xvfb); s1=$(sound_ns $pid); t1=$(date +%s%N)
  awk -v a=$p0 -v b=$p1 -v c=$x0 -v d=$x1 -v e=$s0 -v f=$s1 -v t=$((t1 - t0)) \
    'BEGIN { printf "%.4f %.4f %.4f", (b - a) / t, (d - c) / t, (f - e) / t }'
}

mkdir -p "$work/mag" "$work/c"
cp -r "$root/demo/magazine/." "$work/mag/"
veltmoor=("$build/magazine/veltmoor" --dir="$work/mag" --drive-c="$work/c" --printer=none)
leafmere=("$build/bookreader/leafmere" --dir="$root/demo/books" --drive-c="$work/c" --printer=none)
bare=("$build/bench/bench_bare_window")
# Sets cmd to the named program's command and extra to the DOS parameters
# that follow its settings (the book reader's book).
use() {
  declare -gn cmd=$1
  extra=()
  [ "$1" = leafmere ] && extra=(001)
}

echo "== programs in the SDL window under Xvfb (CPU: core-seconds per second, program + X server, from schedstat) =="
declare -A idle motion launch
for name in bare veltmoor leafmere; do
  use $name
  start "${cmd[@]}" --scale=1 "${extra[@]}"
  read -r p x snd < <(measure_span "$idle_secs")
  idle[$name]=$(awk -v p=$p -v x=$x 'BEGIN { printf "%.4f", p + x }')
  printf '%-9s idle over %d s: %.4f (program %.4f, of it the sound thread %.4f, + X %.4f)   (goal <= 0.002)\n' \
    $name "$idle_secs" "${idle[$name]}" $p $snd $x
  if [ $name = veltmoor ]; then
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    printf '%-9s peak resident memory with music (VmHWM): %.1f MiB   (goal <= 20 MiB); cairo mapped: %s, libopenmpt mapped: %s, libarchive mapped: %s\n' \
      $name "$(awk -v k=$hwm 'BEGIN { print k / 1024 }')" "$(grep -q cairo /proc/$pid/maps && echo yes || echo no)" \
      "$(grep -q openmpt /proc/$pid/maps && echo yes || echo no)" "$(grep -q libarchive /proc/$pid/maps && echo yes || echo no)"
  fi
  stop
  # The pointer moving over the window at scale 2, 45 motions a second.
  start "${cmd[@]}" --scale=2 "${extra[@]}"  # the bare window takes no arguments
  read -r p x _ < <(measure_span 10 "$build/bench/bench_xprobe" motion 10 45)
  motion[$name]=$(awk -v p=$p -v x=$x 'BEGIN { printf "%.4f", p + x }')
  printf '%-9s pointer moving, scale 2, 45/s: %.4f (program %.4f + X %.4f)   (goal <= 0.04)\n' $name "${motion[$name]}" $p $x
  stop
done
start "${veltmoor[@]}" --scale=1 /SILENT
printf 'veltmoor  /SILENT: cairo mapped: %s, libopenmpt mapped: %s   (goal: neither)\n' \
  "$(grep -q cairo /proc/$pid/maps && echo yes || echo no)" "$(grep -q openmpt /proc/$pid/maps && echo yes || echo no)"
read -r p x _ < <(measure_span "$idle_secs")
printf 'veltmoor  /SILENT idle over %d s: %.4f (program %.4f + X %.4f)   (goal <= 0.002; with music the audio thread adds its share)\n' \
  "$idle_secs" "$(awk -v p=$p -v x=$x 'BEGIN { print p + x }')" $p $x
stop

# Launch to the finished welcome screen, polled on the screen's pixels: on a
# part of it that the next screens leave as it is (the magazine's side
# picture, the book reader's About button; the bare window has one screen).
# The three are timed in turns, three rounds, and each one's median is
# printed: a shared machine's slow spells then fall on all three alike.
region_of() {
  case $1 in
    veltmoor) echo --region=40,52,98,360 ;;
    leafmere) echo --region=260,440,130,24 ;;
  esac
}
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
declare -A rounds
for round in 1 2 3; do
  for name in bare veltmoor leafmere; do
    use $name
    rounds[$name]+="$("$build/bench/bench_xprobe" launch $(region_of $name) "${cmd[@]}" --scale=1 "${extra[@]}") "
  done
done
for name in bare veltmoor leafmere; do
  launch[$name]=$(median3 ${rounds[$name]})
  printf '%-9s launch to its finished welcome screen: %s ms (rounds: %s)   (goal: within 1.25x of the bare window, <= 80 ms)\n' \
    $name "${launch[$name]}" "${rounds[$name]% }"
  if [ $name != bare ]; then
    use $name
    # And to the first screen the reader uses (contents, or the first chapter).
    l=$("$build/bench/bench_xprobe" launch "${cmd[@]}" --scale=1 "${extra[@]}")
    printf '%-9s launch to its first working screen: %s ms   (the welcome screen, the first file read and drawn)\n' $name "$l"
  fi
done
echo "== ratios to the bare SDL2 window =="
for name in veltmoor leafmere; do
  awk -v n=$name -v i=${idle[$name]} -v bi=${idle[bare]} -v m=${motion[$name]} -v bm=${motion[bare]} -v l=${launch[$name]} -v bl=${launch[bare]} \
    'BEGIN { printf "%-9s idle %.2fx, pointer motion %.2fx (goal <= 1.25x), launch %.2fx\n", n, (bi > 0 ? i / bi : 0), (bm > 0 ? m / bm : 0), (bl > 0 ? l / bl : 0) }'
done

# The same window, answering: every action of the responsiveness cases.
echo "== responsiveness in the SDL window under Xvfb (ms from the input; the emulated time charged for it on the harness) =="
python3 "$root/bench/responsive.py" "$build/magazine/veltmoor" "$build/bookreader/leafmere" \
  "$build/tests/e2e_programs/headless_script" "$root/demo/magazine" "$build/demo/magazine.files" \
  "$root/demo/books" "$build/demo/books.files" || echo "   (bench/responsive.py failed)"
# The web build's figures beside them, when it has been built (scripts/web.sh).
if [ -f "$root/build-web/site/veltmoor.wasm" ] && [ -d "$root/build-web/node/node_modules" ]; then
  echo "== the web build in headless Chromium =="
  ORS_WEB_SITE="$root/build-web/site" NODE_PATH="$root/build-web/node/node_modules" node "$root/bench/web_bench.js"
else
  echo "== the web build: not built (scripts/web.sh --bench builds it and prints its figures) =="
fi

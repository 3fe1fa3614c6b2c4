#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan, the project's
# libraries instrumented for coverage) and runs each fuzz_* target for a
# while on its seeds: fuzz/corpus/<name>/ and the demo data of its kind.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 30 s, every target)
#
# FUZZ_JOBS=2 runs two targets at a time. New inputs go to
# build-fuzz/corpus/<name>/ (the seeds in the tree stay as they are);
# crashing inputs to build-fuzz/artifacts/<name>/. Exit status 1 when any
# target found a crash, a leak, a timeout or undefined behaviour.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
shift || true
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing" >&2; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DORS_FUZZ=ON -DORS_BENCH=OFF >/dev/null || exit 1
fi
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$root"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
ninja -C "$build" -j"${BUILD_JOBS:-2}" "${targets[@]/#/fuzz_}" mkarchive >/dev/null || { echo "fuzz: build failed" >&2; exit 1; }

# Seeds from the demo data beside the ones in the tree: the files of the
# kind each target reads, and the demo issue and books packed as archives.
seeds=$build/seeds
demo_seeds() {
  local t=$1 dir=$seeds/$1 f
  rm -rf "$dir"
  mkdir -p "$dir"
  case $t in
    index) cp "$root"/demo/magazine/*.VMX "$dir"/ ;;
    article) cp "$root"/demo/magazine/*.TXT "$dir"/ ;;
    pcx) cp "$root"/demo/magazine/*.PCX "$dir"/ ;;
    module_header) cp "$root"/demo/magazine/*.MOD "$dir"/ ;;
    book | book_titles) cp "$root"/demo/books/BOOK.* "$dir"/ ;;
    export_writers)
      for f in "$root"/demo/magazine/*.VMX "$root"/demo/magazine/NEXT.TXT "$root"/demo/books/BOOK.00*; do
        cp "$f" "$dir/$(basename "$f")"
      done ;;
    data_names) (cd "$root/demo" && find . -type f | sort) >"$dir/demo-names" ;;
    archive)
      local small=$seeds/archive-files
      rm -rf "$small" && mkdir -p "$small/books"
      cp "$root"/demo/magazine/*.VMX "$root"/demo/magazine/NEXT.TXT "$root"/demo/magazine/AWORDFRO.TXT "$small"/
      cp "$root"/demo/books/BOOK.* "$small/books/"
      for fmt in zip tar iso 7z; do
        "$build/tools/archive/mkarchive" --format=$fmt --lower --prefix=issue/ "$dir/issue.$fmt" "$small" || true
        "$build/tools/archive/mkarchive" --format=$fmt --prefix=books/ "$dir/books.$fmt" "$small/books" || true
      done ;;
  esac
}

logs=$build/fuzz-logs
mkdir -p "$logs"
run_one() {
  local t=$1 work=$build/corpus/$1 art=$build/artifacts/$1/
  mkdir -p "$work" "$art" "$root/fuzz/corpus/$t"
  demo_seeds "$t"
  # Leaks are looked for; the fontconfig caches of the PDF sink are not ours.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$t" "$work" "$root/fuzz/corpus/$t" "$seeds/$t" -max_total_time="$secs" -timeout=30 \
    -rss_limit_mb=2560 -artifact_prefix="$art" -print_final_stats=1 >"$logs/$t.log" 2>&1
  local rc=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$')
  local edges
  edges=$(grep -oE 'cov: [0-9]+' "$logs/$t.log" | tail -1 | grep -o '[0-9]*')
  if [ $rc -eq 0 ]; then
    echo "fuzz_$t: ${execs:-?} executions in ${secs}s, ${edges:-?} edges, no finding"
  else
    echo "fuzz_$t: FINDING (status $rc) after ${execs:-?} executions: $(ls "$art" | tr '\n' ' ')"
    grep -m3 -E 'ERROR|SUMMARY|runtime error' "$logs/$t.log" | sed 's/^/    /'
  fi
  return $rc
}

status=0
running=0
pids=()
for t in "${targets[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run_one "$t" || status=1
  else
    run_one "$t" &
    pids+=($!)
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
      wait "${pids[0]}" || status=1
      pids=("${pids[@]:1}")
      running=$((running - 1))
    fi
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
echo "logs in $logs"
exit $status

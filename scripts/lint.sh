#!/usr/bin/env bash
# Static checks over the tree: clang-tidy with the checks of .clang-tidy on
# every translation unit of a build, in parallel. Fails on any finding.
#   scripts/lint.sh [BUILD_DIR]      (default: build; configured if missing)
#   LINT_FORMAT=1 scripts/lint.sh    also fail on code clang-format would change
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
fi
# Generated headers (the built-in pictures) must exist before tidy reads the sources.
cmake --build "$build"

status=0
if [ "${LINT_FORMAT:-0}" = 1 ]; then
  echo "lint: clang-format"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror || status=1
fi

echo "lint: clang-tidy"
# The default version's runner, else the newest versioned one installed.
tidy=$(command -v run-clang-tidy || compgen -c run-clang-tidy- | sort -V | tail -n 1 || true)
[ -n "$tidy" ] && tidy=$(command -v "$tidy" || true)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
src="^$PWD/(platform|toolkit|fatal|magazine|music|bookreader|images|export|launcher|shelf|open|tools|tests|bench|fuzz)/"
if [ -n "$tidy" ]; then
  "$tidy" -p "$build" -j "$(nproc)" -quiet "$src" >"$log" 2>&1 || true
else
  # Without the parallel runner: one clang-tidy per file, nproc at a time.
  python3 -c 'import json,sys; [print(e["file"]) for e in json.load(open(sys.argv[1]))]' \
    "$build/compile_commands.json" | grep -E "$src" | sort -u |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>&1 || true
fi
if grep -E '(warning|error):' "$log" >/dev/null; then
  grep -E -A3 '(warning|error):' "$log"
  echo "lint: clang-tidy found $(grep -cE '(warning|error):' "$log") problem(s)"
  status=1
fi
[ "$status" = 0 ] && echo "lint: clean"
exit "$status"

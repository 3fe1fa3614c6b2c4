#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no errors, no
# warnings), installs it with apt-get as a user would, and starts the
# installed programs: --version, --print-settings, the desktop launcher's
# choice, and short runs in a window on a private X server (the demo issue,
# and the demo ZIP opened as the file manager opens it), ended by SIGTERM
# the normal way (status 0). Needs root or sudo for the installation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --package
build=${BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORS_TESTS=OFF -DORS_BENCH=OFF
cmake --build "$build"
(cd "$build" && rm -f orvane_*.deb && cpack -G DEB)
deb=$(ls "$(cd "$build" && pwd)"/orvane_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
# Informational tags are not held against the package; errors and warnings are.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "lintian: no errors or warnings"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# --reinstall: the package just built, even over one of the same version.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install --reinstall -y -q "$deb"

# Hardened as the distribution builds: PIE, full RELRO with immediate
# binding, the stack protector and the fortified calls in the programs.
hardened() {
  local f=$1 what=$2 header segments dynamic symbols
  # Read whole first: grep -q ends early, and under pipefail readelf's
  # broken pipe would fail the check.
  header=$(readelf -hW "$f") segments=$(readelf -lW "$f") dynamic=$(readelf -dW "$f")
  grep -qE 'Type: +DYN' <<<"$header" || { echo "$f is not position-independent" >&2; return 1; }
  grep -q GNU_RELRO <<<"$segments" || { echo "$f has no RELRO segment" >&2; return 1; }
  grep -qE 'BIND_NOW|FLAGS.*[^A-Z_]NOW' <<<"$dynamic" || { echo "$f binds lazily (no BIND_NOW)" >&2; return 1; }
  if [ "$what" = program ]; then
    symbols=$(readelf -sW --dyn-syms "$f")
    grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$f has no stack protector" >&2; return 1; }
    grep -qE ' __[a-z_]+_chk@' <<<"$symbols" || { echo "$f calls no fortified function" >&2; return 1; }
  fi
  echo "hardened: $f"
}
for p in veltmoor leafmere orvane-open orvane-shelf; do hardened "/usr/bin/$p" program; done
modules=$(dpkg -L orvane | grep -E '/orvane/orvane-[a-z]+\.so$')
test -n "$modules"
for m in $modules; do hardened "$m" module; done

for f in /usr/share/metainfo/org.orvane.*.metainfo.xml; do appstreamcli validate --no-net "$f"; done
desktop-file-validate /usr/share/applications/{veltmoor,leafmere,veltmoor-demo,leafmere-demo,orvane-open,orvane-shelf}.desktop
# The launcher is what the desktop opens archives and disc images with.
for type in application/zip application/x-cd-image application/x-compressed-tar; do
  grep -q "^MimeType=.*$type;" /usr/share/applications/orvane-open.desktop
  if grep -l "$type;" /usr/share/applications/{veltmoor,leafmere}*.desktop; then
    echo "a program's own entry claims $type" >&2
    exit 1
  fi
done
chosen=$(/usr/bin/orvane-open --print /usr/share/orvane/demo/veltmoor-demo.zip)
test "$chosen" = "veltmoor --ask-data --dir=/usr/share/orvane/demo/veltmoor-demo.zip"
chosen=$(/usr/bin/orvane-open --print /usr/share/orvane/demo/books)
test "$chosen" = "leafmere --ask-data --dir=/usr/share/orvane/demo/books"
# With no data, the shelf.
test "$(/usr/bin/orvane-open --print)" = "orvane-shelf"
zcat /usr/share/man/man6/orvane-open.6.gz | grep -q "^.SH NAME"
# The shelf finds the demo books and their words, in a home of its own.
shelf_home=$(mktemp -d)
HOME=$shelf_home XDG_CONFIG_HOME= XDG_CACHE_HOME= /usr/bin/orvane-shelf --add /usr/share/orvane/demo/books >/dev/null
HOME=$shelf_home XDG_CONFIG_HOME= XDG_CACHE_HOME= /usr/bin/orvane-shelf --search --json potatoes | grep -q '"program":"leafmere"'
rm -rf "$shelf_home"
zcat /usr/share/man/man6/orvane-shelf.6.gz | grep -q "^.SH NAME"

expected="veltmoor $(sed -n 's/^project(orvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
version=$(/usr/bin/veltmoor --version)
echo "$version"
case "$version" in
  "veltmoor 2.10 (build ${expected#veltmoor })") ;;
  *) echo "unexpected --version: $version" >&2; exit 1 ;;
esac
/usr/bin/leafmere --version
/usr/bin/veltmoor --no-settings-file --print-settings >/dev/null

# A headless export from the installed demo ZIP: the export module and the
# archive reading are in the package.
exported=$(mktemp -d)
/usr/bin/veltmoor --no-settings-file --export=html --output="$exported/issue" /usr/share/orvane/demo/veltmoor-demo.zip
test -f "$exported/issue/index.html"
rm -rf "$exported"

# A short window run of the installed demo issue.
if ! command -v Xvfb >/dev/null; then
  echo "no Xvfb: the window run is skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'kill "$xpid" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
# -noreset: a reset as the last client leaves would close a window that is just connecting.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
xpid=$!
exec 3>&-
# The number is whole only with its newline: "1" may be the start of "12".
for _ in $(seq 50); do [ "$(wc -l <"$work/display")" -ge 1 ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
/usr/bin/veltmoor-demo --audio=none --drive-c="$work" >"$work/out" 2>&1 &
app=$!
sleep 4
if ! kill -0 "$app" 2>/dev/null; then
  echo "veltmoor-demo ended early:" >&2
  cat "$work/out" >&2
  exit 1
fi
kill -TERM "$app"
status=0
wait "$app" || status=$?
cat "$work/out"
if [ "$status" -ne 0 ]; then
  echo "veltmoor-demo ended with status $status after SIGTERM" >&2
  exit 1
fi

# The demo ZIP opened as a file manager opens it: the launcher is the entry
# of ours for a ZIP (on a machine with no other, the default), and it starts
# the magazine.
export XDG_DATA_DIRS=/usr/share
mime=$(gio mime application/zip)
echo "$mime"
if grep -qE "(veltmoor|leafmere)(-demo)?\.desktop" <<<"$mime" || ! grep -q "orvane-open\.desktop" <<<"$mime"; then
  echo "application/zip should be claimed by orvane-open.desktop alone of ours" >&2
  exit 1
fi
if ! head -n1 <<<"$mime" | grep -q "orvane-open\.desktop"; then
  echo "another program is this machine's default for ZIP: gio open not tried"
  echo "package check passed"
  exit 0
fi
gio open /usr/share/orvane/demo/veltmoor-demo.zip
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^Veltmoor' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then
  echo "gio open of the demo ZIP opened no Veltmoor window" >&2
  exit 1
fi
opened=$(xdotool getwindowpid "$wid")
test "$(readlink "/proc/$opened/exe")" = /usr/bin/veltmoor
kill -TERM "$opened"
for _ in $(seq 50); do kill -0 "$opened" 2>/dev/null || break; sleep 0.1; done
echo "package check passed"

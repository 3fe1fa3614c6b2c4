#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, and
# starts the installed programs: --version, --print-settings, and a short
# run of the demo issue in a window on a private X server, ended by SIGTERM
# the normal way (status 0). Needs root or sudo for the installation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --build-only
build=${BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORS_TESTS=OFF -DORS_BENCH=OFF
cmake --build "$build"
(cd "$build" && rm -f orvane_*.deb && cpack -G DEB)
deb=$(ls "$PWD/$build"/orvane_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"

if command -v appstreamcli >/dev/null; then
  for f in /usr/share/metainfo/org.orvane.*.metainfo.xml; do appstreamcli validate --no-net "$f"; done
fi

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
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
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
echo "package check passed"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# With --build-only: only what building and running the programs needs;
# with --package: that and what scripts/package-check.sh checks with.
# The compiler's packages are the distribution's defaults (clang, its
# runtime libclang-rt-dev), whichever version that is.
set -euo pipefail
build_packages=(build-essential cmake ninja-build pkg-config
  libsdl2-dev libopenmpt-dev libcairo2-dev fonts-dejavu-core libpng-dev
  libvorbis-dev libzip-dev libarchive-dev libdbus-1-dev libsqlite3-dev libxxhash-dev nlohmann-json3-dev)
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev clang-tidy clang-format
  xvfb xdotool imagemagick x11-utils poppler-utils python3 appstream
  epubcheck python3-html5lib chromium dbus-daemon)
package_packages=(lintian desktop-file-utils libglib2.0-bin appstream xvfb xdotool)
packages=("${build_packages[@]}")
case "${1:-}" in
  --build-only) ;;
  --package) packages+=("${package_packages[@]}") ;;
  *) packages+=("${test_packages[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

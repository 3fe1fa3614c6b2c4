#!/usr/bin/env bash
# Builds both programs for the browser into build-web/site/, a folder any
# static file server can serve as it is.
#
#   scripts/web.sh            install what is missing, build the site
#   scripts/web.sh --serve    ... and serve it on 127.0.0.1 (PORT, default 8026)
#   scripts/web.sh --test     ... and run its tests in headless Chromium
#   scripts/web.sh --bench    ... and print its figures (bench/web_bench.js)
#
# The libraries (zlib, libpng, bzip2, liblzma, zstd, lz4, libarchive,
# libopenmpt, pixman, FreeType and cairo for the PDF printer, SQLite for
# the shelf's search) are compiled from their Debian source packages with
# Debian's emscripten.
# WEB_DIR (default build-web) is where it all goes; WEB_HOST_BUILD names a
# native build to take the built-in pictures and the test's reference
# frames from (default: one of its own in WEB_DIR/host).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${WEB_DIR:-build-web}
case "$out" in /*) ;; *) out=$root/$out ;; esac
mode=${1:-}
jobs=${WEB_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
export NODE_PATH=/usr/share/nodejs

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=(emscripten dpkg-dev python3 ca-certificates)
# SQLite's own build makes its one-file form with tclsh.
need+=(tcl make)
[ "$mode" = --test ] || [ "$mode" = --bench ] && need+=(chromium npm)
# The tests' LHA fixture: libarchive reads LHA but cannot write it.
[ "$mode" = --test ] && need+=(jlha-utils)
# The PDF printer's test reads the PDFs with poppler's tools and makes the
# desktop's PDF of the same job with the harness's script tool (a test tool).
[ "$mode" = --test ] && need+=(poppler-utils libgtest-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with Node.js from elsewhere.
if [ ${#missing[@]} -gt 0 ] && [[ " ${missing[*]} " == *" npm "* ]] && command -v npm >/dev/null; then
  missing=("${missing[@]/npm/}")
fi
scripts/deps.sh --build-only
if [ -n "$(echo "${missing[@]:-}" | tr -d ' ')" ]; then
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends ${missing[@]}
fi

# --- The library sources, from Debian's source packages (a private apt
# configuration: the machine's own sources list stays as it is).
src=$out/src
libs=(zlib libpng1.6 bzip2 xz-utils libzstd lz4 libarchive libopenmpt pixman freetype cairo sqlite3)
# Each one fetched once (its .complete); a list grown later fetches only the new ones.
[ -f "$src/.complete" ] && for lib in "${libs[@]}"; do
  [ -d "$src/$lib/unpacked" ] && [ ! -f "$src/$lib/.complete" ] && touch "$src/$lib/.complete"
done
fetch=()
for lib in "${libs[@]}"; do [ -f "$src/$lib/.complete" ] || fetch+=("$lib"); done
if [ ${#fetch[@]} -gt 0 ]; then
  mkdir -p "$src" "$out/apt/lists/partial" "$out/apt/parts" "$out/apt/cache"
  . /etc/os-release
  # The deb-src entries are the machine's own apt sources turned round, so
  # a mirror, proxy or local archive of the user's serves them too.
  rm -f "$out/apt/parts/"*.sources
  python3 scripts/deb_src.py "${WEB_APT_ETC:-/etc/apt}" "$out/apt/parts"
  apt_src=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$out/apt/parts"
    -o "Dir::State::Lists=$out/apt/lists" -o "Dir::Cache=$out/apt/cache" -o APT::Sandbox::User=root)
  # A source the machine lists may carry no source packages (a vendor's
  # binaries): its missing index is a warning, and a package that then
  # cannot be fetched is named below.
  apt-get "${apt_src[@]}" update -q || echo "web.sh: some apt sources list no source packages" >&2
  for lib in "${fetch[@]}"; do
    rm -rf "$src/$lib" && mkdir -p "$src/$lib"
    # The newest version any suite lists; the security suite's pool lacks
    # some of what its index names, so fall back to the release's own.
    (cd "$src/$lib" && apt-get "${apt_src[@]}" source --download-only -q "$lib" >/dev/null 2>&1) ||
      (cd "$src/$lib" && rm -f ./* && apt-get "${apt_src[@]}" source --download-only -q "$lib/$VERSION_CODENAME" \
        >/dev/null 2>&1) || true
    if ! (cd "$src/$lib" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null 2>&1); then
      # A mirror may hold the upstream tarball (checked by apt against the
      # index) but not Debian's changes: build from the upstream source then.
      orig=$(find "$src/$lib" -maxdepth 1 -name "*.orig.tar.*" ! -name "*.asc" | head -1)
      if [ -z "$orig" ]; then
        echo "web.sh: could not fetch the source package $lib" >&2
        exit 1
      fi
      rm -rf "$src/$lib/unpacked" && mkdir -p "$src/$lib/unpacked"
      tar -xf "$orig" --strip-components=1 -C "$src/$lib/unpacked"
      echo "web.sh: $lib: the mirror lacks Debian's changes; built from the upstream $(basename "$orig")" >&2
    fi
    touch "$src/$lib/.complete"
  done
  touch "$src/.complete"
fi

# --- The built-in pictures, made by the native build's tool, the native
# frames the tests compare with (tools/webref) and the writer of their
# archives (tools/archive).
# WEB_HOST_BUILD names a native build to take them from (CI's own).
host=${WEB_HOST_BUILD:-$out/host}
case "$host" in /*) ;; *) host=$root/$host ;; esac
targets=(images webref)
host_tests=OFF
[ "$mode" = --test ] && targets+=(headless_script) && host_tests=ON
if [ ! -f "$host/build.ninja" ]; then
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORS_TESTS=$host_tests -DORS_BENCH=OFF >/dev/null
elif [ $host_tests = ON ] && ! grep -q '^build tests/e2e_programs/headless_script:' "$host/build.ninja"; then
  cmake -S . -B "$host" -DORS_TESTS=ON >/dev/null
fi
cmake --build "$host" --target "${targets[@]}" mkarchive -j"$jobs"
# The desktop's responsiveness cases for the page, from the harness's run
# (a native build with the tests has it).
if [ "$mode" = --test ] || [ "$mode" = --bench ]; then
  rm -rf "$out/responsive"
  if grep -q "^build tests/e2e_programs/headless_script" "$host/build.ninja"; then
    cmake --build "$host" --target headless_script demo_lists -j"$jobs"
    python3 tests/e2e_programs/responsive_export.py "$host/tests/e2e_programs/headless_script" demo/magazine \
      "$host/demo/magazine.files" demo/books "$host/demo/books.files" "$out/responsive"
  fi
fi

# --- Both programs.
wasm=$out/wasm
web_sources=$src
if [ ! -f "$wasm/build.ninja" ]; then
  emcmake cmake -S . -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORS_WEB_SOURCES="$web_sources" \
    -DORS_WEB_IMAGES="$host/images/images_data.cpp" ${WEB_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$wasm" -j"$jobs"

# --- The site.
site=$out/site
rm -rf "$site.new" && mkdir -p "$site.new"
for p in veltmoor:Veltmoor:veltmoor-demo.zip leafmere:Leafmere:leafmere-demo.zip; do
  IFS=: read -r name title demo <<<"$p"
  sed -e "s/@PROGRAM@/$name/g" -e "s/@TITLE@/$title/g" -e "s/@DEMO@/$demo/g" \
    -e "s/@WASM_BYTES@/$(stat -c %s "$wasm/$name.wasm")/g" web/program.html.in >"$site.new/$name.html"
  cp "$wasm/$name.js" "$wasm/$name.wasm" "$site.new/"
done
cp web/index.html web/page.js web/kept.js web/sound-worklet.js web/style.css web/sw.js web/favicon.svg \
  web/manifest.webmanifest "$site.new/"
# The PDF printer's part, fetched at the first PDF job, with its font
# (Debian's fonts-dejavu-core) and the font's licence beside it.
cp "$wasm/print-pdf.js" "$wasm/print-pdf.wasm" "$site.new/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$site.new/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$site.new/DejaVuSansMono-LICENCE.txt"
# The shelf's search, fetched when the chooser's search is first used.
cp "$wasm/shelf.js" "$wasm/shelf.wasm" web/chooser.js "$site.new/"
python3 scripts/web_demo_zip.py "$site.new/veltmoor-demo.zip" demo/magazine veltmoor-demo
python3 scripts/web_demo_zip.py "$site.new/leafmere-demo.zip" demo/books leafmere-demo
# Style in the pages, hashed names, the offline worker's list, the .gz files.
python3 scripts/web_site.py "$site.new"
rm -rf "$site" && mv "$site.new" "$site"
echo "site: $site"

case "$mode" in
  --serve)
    port=${PORT:-8026}
    echo "serving $site at http://127.0.0.1:$port/"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
    ;;
  --test | --bench)
    node_dir=$out/node
    mkdir -p "$node_dir"
    cp tests/web/package.json tests/web/package-lock.json "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    export NODE_PATH="$node_dir/node_modules:/usr/share/nodejs"
    export ORS_WEB_SITE="$site" ORS_SOURCE_DIR="$root" ORS_WEBREF="$host/tools/webref/webref" \
      ORS_WEB_RESPONSIVE="$out/responsive" ORS_MKARCHIVE="$host/tools/archive/mkarchive" \
      ORS_HEADLESS_SCRIPT="$host/tests/e2e_programs/headless_script"
    if [ "$mode" = --test ]; then
      exec node --test --test-concurrency=1 tests/web/
    else
      exec node bench/web_bench.js
    fi
    ;;
esac

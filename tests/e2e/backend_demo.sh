#!/bin/bash
# Drives backend_demo in a real window under Xvfb: window sizes at scales
# 1, 2 and 3, the cross under each click, desktop fullscreen, mode 13h and
# text mode, checked pixel by pixel in screenshots of the root window.
# Usage: backend_demo.sh BACKEND_DEMO [SHOT_DIR]. Exit 77: tools missing.
set -u
demo=${1:?path of backend_demo}
shots=${2:-$(mktemp -d)}
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
mkdir -p "$shots" "$shots/c"
rm -f "$shots"/*.png

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display of its own, so parallel runs do not meet; never reset when its
# last client leaves (a reset closes a connection being set up).
fdfile=$(mktemp)
Xvfb -displayfd 5 -screen 0 2560x1600x24 -nolisten tcp -noreset 5>"$fdfile" 2>/dev/null &
xvfb=$!
# The number is whole only with its newline: "1" may be the start of "12".
for _ in $(seq 50); do [ "$(wc -l <"$fdfile")" -ge 1 ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$fdfile")
rm -f "$fdfile"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
trap 'kill $xvfb 2>/dev/null; [ -n "${pid:-}" ] && kill $pid 2>/dev/null' EXIT

# hex colour of root-window pixel x,y in a screenshot
pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info: 2>/dev/null | cut -c1-6 | tr A-F a-f; }
expect_pixel() {  # shot x y colour what
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel ($2, $3) of $(basename "$1") is $got, not $4"
}
shot() { sleep 0.4; import -window root "$shots/$1.png"; echo "$shots/$1.png"; }

start() {  # args...
  : >"$shots/out.txt"
  "$demo" --drive-c="$shots/c" "$@" >"$shots/out.txt" 2>"$shots/err.txt" &
  pid=$!
  wid=$(xdotool search --sync --onlyvisible --name "Backend demo" | head -n1)
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}
stop() {
  xdotool key --window "$wid" Escape 2>/dev/null
  xdotool key Escape
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  wait $pid
  local status=$?
  [ $status -eq 0 ] || fail "exit status $status"
  pid=
}

# Screen pixel (sx, sy) at scale s in the window: the centre of its block.
at() { echo $((wx + $1 * $3 + $3 / 2)) $((wy + $2 * $3 + $3 / 2)); }

for s in 1 2 3; do
  start --scale=$s
  [ "$ww" -eq $((640 * s)) ] && [ "$wh" -eq $((480 * s)) ] || fail "scale $s: window ${ww}x$wh"
  f=$(shot "scale$s")
  # Corner marks: red, green, blue, yellow; the white frame beside them.
  read -r x y < <(at 2 2 $s);     expect_pixel "$f" "$x" "$y" aa0000 "scale $s top left"
  read -r x y < <(at 637 2 $s);   expect_pixel "$f" "$x" "$y" 00aa00 "scale $s top right"
  read -r x y < <(at 2 477 $s);   expect_pixel "$f" "$x" "$y" 0000aa "scale $s bottom left"
  read -r x y < <(at 637 477 $s); expect_pixel "$f" "$x" "$y" ffff55 "scale $s bottom right"
  read -r x y < <(at 320 0 $s);   expect_pixel "$f" "$x" "$y" ffffff "scale $s frame"
  read -r x y < <(at 40 100 $s);  expect_pixel "$f" "$x" "$y" 555555 "scale $s grid"

  # Click at screen pixel (101, 53), move away, then look at the cross.
  read -r x y < <(at 101 53 $s)
  xdotool mousemove "$x" "$y" click 1
  sleep 0.3
  read -r x y < <(at 500 400 $s)
  xdotool mousemove "$x" "$y"
  f=$(shot "click$s")
  grep -q "^click 101 53$" "$shots/out.txt" || fail "scale $s: the program saw $(grep click "$shots/out.txt")"
  for p in "101 53" "95 53" "107 53" "101 47" "101 59"; do
    read -r x y < <(at $p $s); expect_pixel "$f" "$x" "$y" ff55ff "scale $s cross at $p"
  done
  read -r x y < <(at 102 54 $s); expect_pixel "$f" "$x" "$y" 000000 "scale $s beside the cross"
  # The driver's arrow follows the pointer: its tip is black, inside white.
  read -r x y < <(at 500 400 $s); expect_pixel "$f" "$x" "$y" 000000 "scale $s arrow tip"
  read -r x y < <(at 501 405 $s); expect_pixel "$f" "$x" "$y" ffffff "scale $s arrow inside"

  if [ $s -eq 2 ]; then
    xdotool key m
    f=$(shot "mode13h")
    # 320x200 stretched to the 4:3 frame: white 8x8 corners, colour 1 next.
    expect_pixel "$f" $((wx + 4)) $((wy + 4)) ffffff "13h top left"
    expect_pixel "$f" $((wx + ww - 5)) $((wy + wh - 5)) ffffff "13h bottom right"
    expect_pixel "$f" $((wx + 12 * 2 * s)) $((wy + 4)) 000000 "13h colour 0"
    expect_pixel "$f" $((wx + 30 * 2 * s)) $((wy + 4)) 0000aa "13h colour 1"
    xdotool key t
    f=$(shot "text")
    # The '#' in red at column 80, row 25 fills the bottom right cell's corner.
    lit=$(convert "$f" -crop "${ww}x${wh}+${wx}+${wy}" +repage -format "%[fx:mean>0.002]" info:)
    [ "$lit" = 1 ] || fail "text mode shows nothing"
    expect_pixel "$f" $((wx + ww - 2)) $((wy + wh - 2)) aa0000 "text bottom right cell background"
    xdotool key g
  fi
  stop
done

# Desktop fullscreen is a request to the window manager; bare Xvfb has
# none, so these checks run only when one is there (E2E_WINDOW_MANAGER=1).
# 2560x1600 holds scale 3: 1920x1440 at (320, 80), black around.
if [ "${E2E_WINDOW_MANAGER:-0}" = 1 ]; then
start --fullscreen
f=$(shot "fullscreen")
[ "$ww" -eq 2560 ] && [ "$wh" -eq 1600 ] || fail "fullscreen window ${ww}x$wh"
expect_pixel "$f" $((320 + 6)) $((80 + 6)) aa0000 "fullscreen top left"
expect_pixel "$f" $((320 + 1920 - 6)) $((80 + 1440 - 6)) ffff55 "fullscreen bottom right"
expect_pixel "$f" 100 800 000000 "fullscreen letterbox"
xdotool mousemove $((320 + 101 * 3 + 1)) $((80 + 53 * 3 + 1)) click 1
sleep 0.3
xdotool mousemove 2000 1200
f=$(shot "fullscreen-click")
grep -q "^click 101 53$" "$shots/out.txt" || fail "fullscreen: the program saw $(grep click "$shots/out.txt")"
expect_pixel "$f" $((320 + 95 * 3 + 1)) $((80 + 53 * 3 + 1)) ff55ff "fullscreen cross"
stop
fi

echo "screenshots in $shots"
[ $failures -eq 0 ] && echo "all checks passed" || echo "$failures checks failed"
[ $failures -eq 0 ]

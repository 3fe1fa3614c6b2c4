#!/usr/bin/env python3
"""The shelf window under Xvfb, in a real SDL window, over the demo shelf
(orvane-shelf-window-demo: made-up sets and hits on the demo data).

Typed words reach the field, Enter searches and chooses the first hit, the
Down arrow the next; a double click on a set opens the program in a window
of its own while the shelf stays open, and when that program ends no zombie
is left; a second Enter on a hit starts the program at the entry (its window
is required once the programs take --open); the close box ends the shelf.

Usage: shelf_window_e2e.py SHELF_DEMO OUT_FOLDER  (exit 77: skipped)"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import BLUE, WHITE, YELLOW, Session, close, require_tools  # noqa: E402

# The window's layout (shelf/window/layout.h), at scale 1.
TITLE_BAR = (320, 16)
FIELD = (300, 46)
SET_ROW = [74 + 10 * r for r in range(10)]
HIT_ROW = [197 + 22 * r for r in range(11)]
CHOSEN_X = 618
CLOSE_BOX = (18, 17)


def chosen(f, top):
    return close(f.rgb(CHOSEN_X, top + 1), YELLOW)


def children(pid):
    """(pid, state, command line) of each child process of pid."""
    out = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
            with open(f"/proc/{name}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[1]) == pid:
            out.append((int(name), fields[0], [c.decode() for c in cmd if c]))
    return out


def program_window(x, name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        wid = x.xdo("search", "--all", "--onlyvisible", "--name", f"^{name}$").split()
        if wid:
            return wid[0]
        time.sleep(0.2)
    return None


def main():
    require_tools()
    demo, out = sys.argv[1], sys.argv[2]
    x = Session(out, "The Shelf")
    x.start_x()
    if not x.launch([demo, "--scale=1", "--audio=none"]):
        return x.finish()
    time.sleep(0.5)
    f = x.window_shot("first")
    x.check(f is not None and close(f.rgb(*TITLE_BAR), BLUE), "no title bar on the shelf's first screen")
    x.check(f is not None and close(f.rgb(*FIELD), WHITE), "no search field on the first screen")

    x.xdo("type", "--window", x.wid, "--delay", "40", "wall")
    time.sleep(0.3)
    f = x.window_shot("typed")
    # The letters in the field: dark pixels in its first four columns.
    dark = sum(1 for px in range(88, 120) for py in range(42, 50) if f and f.rgb(px, py) == 0)
    x.check(dark > 20, f"the typed word is not in the field ({dark} dark pixels)")
    x.check(f is not None and not chosen(f, HIT_ROW[0]), "a hit was chosen before Enter")

    x.key("Return")
    f = x.window_shot("searched")
    x.check(f is not None and chosen(f, HIT_ROW[0]), "Enter did not search and choose the first hit")
    x.key("Down")
    f = x.window_shot("down")
    x.check(f is not None and chosen(f, HIT_ROW[1]) and not chosen(f, HIT_ROW[0]),
            "the Down arrow did not choose the second hit")

    # A double click on the books set: leafmere in a window of its own.
    x.move(300, SET_ROW[1] + 4)
    x.xdo("click", "--repeat", "2", "--delay", "100", "1")
    wid = program_window(x, "Leafmere")
    x.check(wid is not None, "a double click on the books set opened no Leafmere window")
    kids = children(x.proc.pid)
    x.check(any("leafmere" in " ".join(c[2]) for c in kids), f"leafmere is not the shelf's child: {kids}")
    x.check(x.proc.poll() is None, "the shelf did not stay open")
    for pid, _, cmd in kids:
        if any("leafmere" in c for c in cmd):
            os.kill(pid, 15)
    deadline = time.time() + 10
    while time.time() < deadline and children(x.proc.pid):
        time.sleep(0.1)
    left = children(x.proc.pid)
    x.check(not left, f"the ended program is still the shelf's child (a zombie?): {left}")

    # A click chooses a hit (the double click had chosen the set), Enter
    # opens it: the program at its entry.
    x.xdo("windowfocus", "--sync", x.wid)
    x.click(300, HIT_ROW[1] + 15)
    f = x.window_shot("hit-chosen")
    x.check(f is not None and chosen(f, HIT_ROW[1]) and not chosen(f, SET_ROW[1]), "a click did not choose the hit")
    x.xdo("windowfocus", "--sync", x.wid)
    x.key("Return", after=1.0)
    takes_open = "--open" in subprocess.run([os.path.join(os.path.dirname(demo), "leafmere"), "--help"],
                                            capture_output=True, text=True).stdout
    if takes_open:
        x.check(program_window(x, "Leafmere( - .*)?") is not None, "Enter on a chapter's hit opened no Leafmere window")
    else:
        x.check("--open" in x.stderr(), "Enter on a hit started no program with --open")
        print("note: leafmere does not take --open here; its refusal was checked instead of its window")
    for pid, _, _ in children(x.proc.pid):
        os.kill(pid, 15)
    deadline = time.time() + 10
    while time.time() < deadline and children(x.proc.pid):
        time.sleep(0.1)

    x.xdo("windowfocus", "--sync", x.wid)
    x.click(*CLOSE_BOX)
    status = x.wait_exit(10)
    x.check(status == 0, f"the close box ended the shelf with status {status}")
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""--open=ENTRY in the real window under Xvfb: veltmoor --open=BRICKCOD and
leafmere --open=001:3 come to the screen the harness reaches with the
reader's own clicks on the same data (headless_script), and Esc takes the
magazine back to its contents screen. Compared on the programs' own
screenshots (Ctrl+F5), the desktop clock left out.

Usage: open_e2e.py VELTMOOR LEAFMERE HEADLESS_SCRIPT ISSUE_FOLDER ISSUE_LIST BOOK_FOLDER BOOK_LIST OUT_FOLDER
       (exit 77: skipped)"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402
from xsession import Frame, Session, require_tools  # noqa: E402

CLOCK = (541, 8, 575, 22)  # the desktop's clock: the harness runs at 10:00


def click(x, y):
    return [f"move {x} {y}", "idle", "press", "idle", "release", "idle"]


# (program, title, entry, DOS parameters of the reader's way, its steps with shots)
CASES = [
    ("veltmoor", "Veltmoor", "BRICKCOD", [],
     # BRICKCOD is the third entry of the Cheats tab, longer than the viewer keeps (its box first).
     click(352, 133) + click(300, 224) + click(320, 328) +
     ["shot viewer", "key Escape", "shot article", "key Escape", "shot contents"]),
    ("leafmere", "Leafmere", "001:3", ["001"], click(500, 47 + 21 * 2 + 8) + ["shot viewer"]),
]


def same(a, b):
    """The pixels of both screenshots, but for the clock."""
    if (a.w, a.h) != (b.w, b.h):
        return False
    x1, y1, x2, y2 = CLOCK
    for y in range(a.h):
        row = slice(y * a.w * 3, (y + 1) * a.w * 3)
        pa, pb = a.pixels[row], b.pixels[row]
        if y1 <= y <= y2:
            pa = pa[:x1 * 3] + pa[(x2 + 1) * 3:]
            pb = pb[:x1 * 3] + pb[(x2 + 1) * 3:]
        if pa != pb:
            return False
    return True


def reference(tool, program, data, work, steps, params):
    frames = os.path.join(work, f"frames-{program}")
    own = os.path.join(work, f"harness-{program}")
    shutil.copytree(data, os.path.join(own, "data"))
    argv = [tool, program, frames, f"--dir={os.path.join(own, 'data')}", f"--drive-c={own}", "--printer=none",
            "--audio=none"]
    if params:
        argv += ["--", *params]
    r = subprocess.run(argv, input="\n".join(["idle", *steps]) + "\n", capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"headless_script {program} failed ({r.returncode}): {r.stderr.strip()}")
    return frames


def main():
    require_tools()
    veltmoor, leafmere, tool, issue, issue_list, books, book_list, out = sys.argv[1:9]
    work = tempfile.mkdtemp(prefix="open-e2e-")
    x = Session(out, "Veltmoor")
    try:
        x.start_x()
        for program, title, entry, params, steps in CASES:
            data = os.path.join(work, program)
            if program == "veltmoor":
                demo_files.copy(issue, issue_list, data)
            else:
                demo_files.copy(books, book_list, data)
            frames = reference(tool, program, data, work, steps, params)
            x.title = title
            drive_c = os.path.join(work, f"c-{program}")
            os.makedirs(drive_c)
            binary = veltmoor if program == "veltmoor" else leafmere
            if not x.launch([binary, f"--open={entry}", f"--dir={data}", f"--drive-c={drive_c}", "--printer=none",
                             "--scale=1"]):
                continue
            for step in steps:
                if step.startswith("key "):
                    x.key(step.split()[1])
                if not step.startswith("shot "):
                    continue
                name = step.split()[1]
                with open(os.path.join(frames, name + ".ppm"), "rb") as f:
                    want = Frame(f.read(), name)
                x.wait_for(f"{program}-{name}", lambda frame, w=want: same(frame, w), timeout=15,
                           what=f"{program} --open={entry}: the {name} screen the reader's clicks reach")
            x.proc.terminate()
            x.wait_exit()
            x.check(f"--open={entry}" not in x.stdout() + x.stderr(),
                    f"{program} --open={entry} said: {x.stdout()}{x.stderr()}")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

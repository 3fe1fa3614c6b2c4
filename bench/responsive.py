#!/usr/bin/env python3
"""The responsiveness cases (tests/e2e_programs/responsive.py) timed in the
real window under a private Xvfb: for each input, the milliseconds to the
first and to the last change of the window's pixels (read back every few
milliseconds until the finished screen has stood still for 0.3 s), beside
the emulated time the program charged for the same work on the headless
harness. Goals: every action within its emulated time plus one frame
(16 ms); the 2110-line article's notice within 2 s; a 44-line article's
text within 20 ms of its frame.

Usage: responsive.py VELTMOOR LEAFMERE HEADLESS_SCRIPT ISSUE_FOLDER ISSUE_LIST BOOK_FOLDER BOOK_LIST
(the lists: the demo generators' own, demo/*.files in the build)"""

import os
import shutil
import sys
import tempfile

tests = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
sys.path.insert(0, os.path.join(tests, "e2e_programs"))
sys.path.insert(0, tests)
import responsive as rs  # noqa: E402
from xsession import Session, require_tools  # noqa: E402

FRAME_MS = 16


def ms(seconds):
    return f"{seconds * 1000:.0f}" if seconds is not None else "never"


def main():
    require_tools()
    veltmoor, leafmere, tool, *demos = sys.argv[1:8]
    work = tempfile.mkdtemp(prefix="responsive-bench-")
    x = Session(os.path.join(work, "out"), "Veltmoor")
    rows, notes = [], []
    try:
        plans = rs.prepare(tool, demos, work)
        x.start_x()
        for program, title, settings, groups, frames, figures in plans:
            binary = veltmoor if program == "veltmoor" else leafmere
            outcomes = rs.run_program(x, [binary, *settings], title, groups, frames, figures, bench=True,
                                      log=lambda line: None)
            launched = False
            for o in outcomes:
                name = o.case.name
                if name.startswith("launch-"):
                    if launched:
                        continue  # one launch a program is figure enough
                    launched, name = True, "launch"
                emu = figures[o.case.name][0] / 1e6
                if o.out_of_step:  # started from another screen than the harness's: no figure
                    rows.append((f"{program} {name}", f"{emu * 1000:.1f}", "-", "out of step", "", "-"))
                    continue
                final = o.last if o.reached is not None and o.last is not None else o.reached
                ok = final is not None and final * 1000 <= emu * 1000 + FRAME_MS
                rows.append((f"{program} {name}", f"{emu * 1000:.1f}", ms(o.first), ms(final),
                             f"{emu * 1000 + FRAME_MS:.0f}", "ok" if ok else "OVER"))
                if o.case.frame and o.framed is not None and o.reached is not None:
                    gap = (o.reached - o.framed) * 1000
                    goal = " (goal <= 20 ms)" if o.case.name == "view-44" else ""
                    notes.append(f"{program} {name}: the frame at {ms(o.framed)} ms, the text {gap:.0f} ms "
                                 f"after it{goal}")
                if o.case.name == "view-2110":
                    notes.append(f"{program} {name}: the truncation notice at {ms(final)} ms (goal <= 2000 ms)")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    widths = [max(len(r[i]) for r in rows + [HEAD]) for i in range(len(HEAD))]
    for r in [HEAD] + rows:
        print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
    for n in notes:
        print(n)
    over = sum(1 for r in rows if r[-1] == "OVER")
    timed = sum(1 for r in rows if r[-1] != "-")
    print(f"{timed - over} of {timed} actions within their emulated time + {FRAME_MS} ms"
          + (f" ({len(rows) - timed} out of step with the harness, not timed)" if timed < len(rows) else ""))
    return 0


HEAD = ("action", "emulated ms", "first change ms", "last change ms", "goal ms", "")

if __name__ == "__main__":
    sys.exit(main())

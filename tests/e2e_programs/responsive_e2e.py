#!/usr/bin/env python3
"""Responsiveness of both programs in the real window under Xvfb: each case
of responsive.py (an input and the finished screen the harness comes to on
the same input) must reach that screen within its deadline: a few seconds
beyond the emulated time the program charged, which a loaded machine keeps
to and a host that waits where the program works does not.

Each program runs on a copy of the demo files its generator lists (ISSUE_LIST,
BOOK_LIST), with the fixtures added.

Usage: responsive_e2e.py VELTMOOR LEAFMERE HEADLESS_SCRIPT ISSUE_FOLDER ISSUE_LIST BOOK_FOLDER BOOK_LIST OUT_FOLDER
       (exit 77: skipped)"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import responsive as rs  # noqa: E402
from xsession import Session, require_tools  # noqa: E402


def main():
    require_tools()
    veltmoor, leafmere, tool, *demos, out = sys.argv[1:9]
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="responsive-e2e-")
    x = Session(out, "Veltmoor")
    try:
        plans = rs.prepare(tool, demos, work)
        x.start_x()
        failed = []
        for program, title, settings, groups, frames, figures in plans:
            binary = veltmoor if program == "veltmoor" else leafmere
            outcomes = rs.run_program(x, [binary, *settings], title, groups, frames, figures,
                                      log=lambda line, p=program: print(f"{p} {line}"))
            failed += [f"{program} {o.case.name}" for o in outcomes if o.errors]
            missing = sum(len(g) for _, g in groups) - len(outcomes)
            if missing:
                x.fail(f"{program}: {missing} case(s) not run")
        if failed:
            print("cases that failed: " + ", ".join(failed))
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    print(f"ran in {time.monotonic() - started:.0f} s")
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

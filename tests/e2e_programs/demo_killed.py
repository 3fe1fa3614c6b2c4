#!/usr/bin/env python3
"""scripts/demo.sh as a new user runs it, in a real window under Xvfb: a
click on a quality button, then SIGKILL, then a second start that finds
the killed run's marker and ends the normal way. The magazine's state
files go to the overlay under $XDG_STATE_HOME; demo/ in the source tree is
byte for byte what it was before, and git sees no change there (ignored
files included).

The tests that read demo/ run after this one (ctest DEPENDS), so whatever
a run left there would meet them.

Usage: demo_killed.py SOURCE_TREE BUILD_DIR OUT_FOLDER  (exit 77: skipped)"""

import glob
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import BLUE, WHITE, Session, close, require_tools  # noqa: E402

TITLE_BAR, LIST_WHITE = (400, 95), (430, 250)
HIGH_QUALITY = (367, 430)


def snapshot(folder):
    """Every file and folder beneath folder, with the hash of each file."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for d in dirs:
            found[os.path.relpath(os.path.join(root, d), folder) + "/"] = ""
        for f in files:
            with open(os.path.join(root, f), "rb") as fh:
                found[os.path.relpath(os.path.join(root, f), folder)] = hashlib.sha256(fh.read()).hexdigest()
    return found


def git_status(source):
    """git's view of demo/, ignored files included; None without git or a work tree."""
    if shutil.which("git") is None:
        return None
    r = subprocess.run(["git", "-C", source, "status", "--porcelain", "--ignored", "--", "demo/"],
                       capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else None


def wait_until(predicate, seconds):
    deadline = time.time() + seconds
    while not predicate() and time.time() < deadline:
        time.sleep(0.2)
    return predicate()


def changes(before, after):
    added = sorted(set(after) - set(before))
    removed = sorted(set(before) - set(after))
    changed = sorted(n for n in set(before) & set(after) if before[n] != after[n])
    return [f"{n} appeared" for n in added] + [f"{n} went" for n in removed] + [f"{n} changed" for n in changed]


def main():
    require_tools()
    source, build, out = (os.path.abspath(a) for a in sys.argv[1:4])
    demo = os.path.join(source, "demo")
    script = os.path.join(source, "scripts", "demo.sh")
    if not os.access(os.path.join(build, "magazine", "veltmoor"), os.X_OK):
        print(f"FAIL: no veltmoor in {build}/magazine")
        return 1
    before, git_before = snapshot(demo), git_status(source)
    if git_before:
        print("note: demo/ was not as committed before the run:\n" + git_before)
    work = tempfile.mkdtemp(prefix="demo-killed-")
    state_home = os.path.join(work, "state")
    drive_c = os.path.join(work, "c")
    os.makedirs(drive_c)
    env = {"XDG_STATE_HOME": state_home, "DEMO_SKIP_SETUP": "1", "BUILD_DIR": build}
    argv = [script, "--scale=1", f"--drive-c={drive_c}", "--printer=none"]

    def overlay(name):
        found = glob.glob(os.path.join(state_home, "veltmoor", "overlays", "*"))
        return os.path.join(found[0], name) if len(found) == 1 else None

    def has(name, content=None):
        path = overlay(name)
        if not path or not os.path.exists(path):
            return False
        with open(path, "rb") as fh:
            return content is None or fh.read().strip() == content

    def contents_screen(name):
        return x.wait_for(name, lambda f: close(f.rgb(*TITLE_BAR), BLUE) and close(f.rgb(*LIST_WHITE), WHITE),
                          timeout=15, what="the contents screen")

    def tree_unchanged(when):
        diff = changes(before, snapshot(demo))
        x.check(not diff, f"{when}: demo/ in the source tree changed: {', '.join(diff)}")
        if git_before is not None:
            now = git_status(source)
            x.check(now == git_before, f"{when}: git status of demo/ is now\n{now}")

    x = Session(out, "Veltmoor")
    x.start_x()
    try:
        if not x.launch(argv, env):
            return x.finish()
        # The script hands over to the program itself, so the kill reaches it
        # as it would a crash.
        exe = os.path.realpath(f"/proc/{x.proc.pid}/exe")
        x.check(os.path.basename(exe) == "veltmoor", f"demo.sh did not exec the program (pid runs {exe})")
        contents_screen("contents")
        x.check(has("VMRUN.INI"), "VMRUN.INI is not in the overlay while the demo runs")
        for _ in range(3):
            x.click(*HIGH_QUALITY)
            if wait_until(lambda: has("VM.INI", b"18000"), 3):
                break
        x.check(has("VM.INI", b"18000"), "the overlay's VM.INI does not hold 18000 after the high-quality button")
        x.shot("high-quality")
        x.proc.send_signal(signal.SIGKILL)
        x.check(x.wait_exit(10) == -signal.SIGKILL, "the demo did not end by SIGKILL")
        x.check(has("VMRUN.INI"), "the killed run's VMRUN.INI is not in the overlay")
        tree_unchanged("after SIGKILL")

        # The next start finds the marker, drops the saved rate, and ends
        # the normal way on SIGTERM.
        if x.launch(argv, env):
            contents_screen("contents-again")
            x.check(not has("VM.INI"), "the start after the kill kept VM.INI")
            x.proc.send_signal(signal.SIGTERM)
            x.check(x.wait_exit(20) == 0, "the second run did not end with status 0 on SIGTERM")
            x.check(not has("VMRUN.INI"), "VMRUN.INI left in the overlay after a normal end")
        tree_unchanged("after the second run")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

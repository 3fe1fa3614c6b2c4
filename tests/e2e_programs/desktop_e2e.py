#!/usr/bin/env python3
"""The desktop side under Xvfb, in real SDL windows.

Two windows on one issue at once: each has a drive C: of its own under the
runtime folder, so the second one's Go Back leaves the first one's swap file
alone and the first one's screen comes back; the second one says it works on
copies of the state files and neither removes the other's marker; each
window's folder goes when it ends, and a killed one's at the next start.

The way in from the desktop: the launcher starts the magazine for the demo
ZIP, asks when a folder holds both an issue and books, and says in a box when
a folder holds neither; a desktop start with nothing to read says so in a box
over its window, and SIGTERM takes the box down.

Usage: desktop_e2e.py VELTMOOR LAUNCHER ISSUE_FOLDER BOOKS_FOLDER ZIP OUT_FOLDER  (exit 77: skipped)"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import BLUE, WHITE, YELLOW, Session, close, require_tools  # noqa: E402

if shutil.which("xwininfo") is None:
    print("skipped: xwininfo is missing")
    sys.exit(77)

TITLE_BAR = (400, 95)
LIST_WHITE = (430, 250)
OUTSIDE_WINDOW = (500, 300)


def row_y(r):
    return 199 + 10 * (r - 1) + 5


def contents_shown(f):
    return close(f.rgb(*TITLE_BAR), BLUE) and close(f.rgb(*LIST_WHITE), WHITE)


def viewer_shown(f):
    return close(f.rgb(*OUTSIDE_WINDOW), WHITE) and close(f.rgb(545, 46), BLUE)


def folders(run):
    base = os.path.join(run, "orvane")
    return sorted(n for n in os.listdir(base) if n[0].isdigit()) if os.path.isdir(base) else []


class Window(Session):
    def focus(self):
        self.xdo("windowfocus", "--sync", self.wid)
        time.sleep(0.1)

    def move_to(self, x, y):
        self.xdo("windowmove", "--sync", self.wid, str(x), str(y))
        self.wx, self.wy = x, y
        time.sleep(0.2)


def two_windows(x, program, issue, work):
    data, run = os.path.join(work, "data"), os.path.join(work, "run")
    shutil.copytree(issue, data)
    os.makedirs(run)
    for stale in os.listdir(data):
        if stale.upper() in ("VM.INI", "VMRUN.INI"):
            os.remove(os.path.join(data, stale))
    env = {"XDG_RUNTIME_DIR": run, "XDG_STATE_HOME": os.path.join(work, "state")}
    argv = [program, f"--dir={data}", "--scale=1", "--audio=none", "--printer=none"]

    a = x
    if not a.launch(argv, env):
        return
    a.move_to(0, 0)
    a.wait_for("a-contents", contents_shown, timeout=15, what="the first window's contents screen")
    b = Window(os.path.join(x.out, "second"), "Veltmoor")
    b.share_x(a)
    try:
        if not b.launch(argv, env):
            x.failures += b.failures
            return
        b.move_to(700, 0)
        b.wait_for("b-contents", contents_shown, timeout=15, what="the second window's contents screen")
        pa, pb = a.proc.pid, b.proc.pid
        own = folders(run)
        x.check(own == sorted([f"{pa}-veltmoor", f"{pb}-veltmoor"]), f"the windows' folders under the runtime folder: {own}")
        drive_a = os.path.join(run, "orvane", f"{pa}-veltmoor", "drive-c")
        drive_b = os.path.join(run, "orvane", f"{pb}-veltmoor", "drive-c")
        x.check(os.path.isdir(drive_a) and os.path.isdir(drive_b), "each window has no drive C: of its own")
        said = b.stdout()
        x.check(f"another veltmoor (pid {pa}) uses the state files (VMRUN.INI, VM.INI)" in said,
                f"the second window did not say it works on copies: {said!r}")
        x.check("another veltmoor" not in a.stdout(), "the first window says another one holds the state files")
        x.check(os.path.exists(os.path.join(data, "VMRUN.INI")), "the first window's marker is not in the issue")
        x.check(os.path.exists(os.path.join(run, "orvane", f"{pb}-veltmoor", "state", "VMRUN.INI")),
                "the second window's marker is not in its own state folder")

        # An article in each; Go Back in the second.
        a.focus()
        a.press(300, row_y(1), "a-row", lambda f: close(f.rgb(430, row_y(1)), YELLOW), what="row 1 in the first window")
        a.move(600, 20)
        a_contents = a.shot("a-contents-chosen")
        a.press(320, 325, "a-viewer", viewer_shown, what="the first window's article viewer", timeout=6)
        x.check(os.path.exists(os.path.join(drive_a, "VMCDTMP.TMP")), "no swap file on the first window's drive C:")
        b.focus()
        b.press(300, row_y(1), "b-row", lambda f: close(f.rgb(430, row_y(1)), YELLOW), what="row 1 in the second window")
        b.press(320, 325, "b-viewer", viewer_shown, what="the second window's article viewer", timeout=6)
        x.check(os.path.exists(os.path.join(drive_b, "VMCDTMP.TMP")), "no swap file on the second window's drive C:")
        b.press(84 + 30, 362 + 20, "b-back", contents_shown, what="the second window's contents after Go Back")
        x.check(not os.path.exists(os.path.join(drive_b, "VMCDTMP.TMP")), "the second window's swap file stayed")
        x.check(os.path.exists(os.path.join(drive_a, "VMCDTMP.TMP")),
                "the second window's Go Back deleted the first window's swap file")
        a.focus()
        f = a.press(84 + 30, 362 + 20, "a-back", contents_shown, what="the first window's contents after Go Back")
        if f is not None and a_contents is not None:
            x.check(f.differs(a_contents, 159, 60, 483, 385) == 0, "the first window's screen did not come back")

        # The second ends first: the first's marker stays; its own folder goes.
        b.proc.send_signal(signal.SIGTERM)
        x.check(b.wait_exit(10) == 0, "the second window did not end with status 0 on SIGTERM")
        x.check(os.path.exists(os.path.join(data, "VMRUN.INI")), "the second window's end removed the first's marker")
        x.check(folders(run) == [f"{pa}-veltmoor"], f"after the second window's end: {folders(run)}")
    finally:
        x.failures += b.failures
        b.stop_x()
    a.proc.send_signal(signal.SIGTERM)
    x.check(a.wait_exit(10) == 0, "the first window did not end with status 0 on SIGTERM")
    x.check(not os.path.exists(os.path.join(data, "VMRUN.INI")), "the first window left its marker")
    x.check(folders(run) == [], f"folders left under the runtime folder: {folders(run)}")
    x.check(os.listdir(os.path.join(run, "orvane")) == [], "something was left in the runtime folder")

    # A window killed outright leaves its folder; the next start removes it.
    killed = subprocess.Popen(argv, env={**a.env, **env, "ORS_NO_SETTINGS_FILE": "1"},
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 15
    while time.time() < deadline and f"{killed.pid}-veltmoor" not in folders(run):
        time.sleep(0.1)
    killed.kill()
    killed.wait()
    x.check(folders(run) == [f"{killed.pid}-veltmoor"], f"a killed window's folder: {folders(run)}")
    again = Window(os.path.join(x.out, "again"), "Veltmoor")
    again.share_x(a)
    if again.launch(argv, env):
        x.check(folders(run) == [f"{again.proc.pid}-veltmoor"], f"after the next start: {folders(run)}")
        x.check("another veltmoor" not in again.stdout(), "a killed window's lock outlived it")
        again.proc.send_signal(signal.SIGTERM)
        again.wait_exit(10)
    x.failures += again.failures
    again.stop_x()


def box_window(x, title, timeout=15):
    """The message box on the screen: a window of that name that is not a 640x480 program window.
    (SDL names it in UTF-8 only, which xdotool's search does not read.)"""
    deadline = time.time() + timeout
    while True:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=x.env, capture_output=True, text=True).stdout
        for line in tree.splitlines():
            parts = line.split()
            if len(parts) >= 3 and line.strip().startswith("0x") and f'"{title}":' in line and \
                    not any(p.startswith("640x480+") for p in parts):
                return parts[0]
        if time.time() >= deadline:
            return None
        time.sleep(0.2)


def magazine_window(x, proc, timeout=20):
    """Whether the process (the launcher, as the program it became) shows a Veltmoor window."""
    deadline = time.time() + timeout
    while time.time() < deadline and proc.poll() is None:
        if x.xdo("search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", "^Veltmoor").strip():
            return True
        time.sleep(0.2)
    return False


def close_box(x, wid, proc, timeout=5):
    """Return on the box until its program ends (a key sent before the box
    listens is lost); the program's exit status, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        x.xdo("key", "--window", wid, "Return")
        try:
            return proc.wait(0.5)
        except subprocess.TimeoutExpired:
            pass
    return None


def messages_and_launcher(x, program, launcher, books, archive, work):
    shot = os.path.join(x.out, "boxes")
    os.makedirs(shot, exist_ok=True)
    env = dict(x.env)
    env.update({"ORS_NO_SETTINGS_FILE": "1", "XDG_RUNTIME_DIR": os.path.join(work, "run"),
                "PATH": "/nonexistent", "HOME": os.path.join(work, "home")})
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    empty = os.path.join(work, "empty")
    os.makedirs(empty)

    # A desktop start with nothing to read and no chooser: a box says so,
    # over the window's faithful refusal; SIGTERM takes both down at once.
    p = subprocess.Popen([program, "--ask-data", "--audio=none"], cwd=empty, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wid = box_window(x, "Veltmoor")
    if x.check(wid is not None, "no message box after a desktop start with no data"):
        subprocess.run(["import", "-window", "root", os.path.join(shot, "no-data.png")], env=x.env, check=False)
        x.check(p.poll() is None, "the program ended while its box was up")
        started = time.time()
        p.send_signal(signal.SIGTERM)
        try:
            status = p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            status = p.wait()
            x.fail("SIGTERM did not take the box down")
        x.check(time.time() - started < 2, f"SIGTERM took {time.time() - started:.1f} s with the box up")
        x.check(status == 1, f"status {status} after a start refused for no data")
        x.check(box_window(x, "Veltmoor", timeout=1) is None, "the box outlived its program")
    else:
        p.kill()
        p.wait()
    out = p.stdout.read().decode()
    x.check("Cannot find: *.MOD" in out, f"the terminal lost the refusal: {out!r}")

    # A host fault behind a fatal screen: the state folder cannot be made.
    # The faithful screen stays as it is; after it, a box says the cause.
    fatal = Window(os.path.join(x.out, "fatal"), "Veltmoor")
    fatal.share_x(x)
    nohome = {**env, "HOME": "/proc/no-home-here", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    nohome.pop("XDG_STATE_HOME", None)
    if fatal.launch([program, "--ask-data", "--audio=none", "--scale=1", archive], nohome):
        wid = None
        deadline = time.time() + 20
        while wid is None and time.time() < deadline and fatal.proc.poll() is None:
            fatal.key("Return")  # the fatal screen's "Press RETURN"
            wid = box_window(x, "Veltmoor", timeout=1)
        if x.check(wid is not None, "no box after the fatal screen of a state folder that cannot be made"):
            subprocess.run(["import", "-window", "root", os.path.join(shot, "fatal.png")], env=x.env, check=False)
            close_box(x, wid, fatal.proc, timeout=15)
        status = fatal.wait_exit(10)
        x.check(status == 5, f"status {status}, not 5 (access denied), after the fatal screen")
        said = fatal.stdout()
        x.check("cannot make the state folder /proc/no-home-here/" in said, f"the cause is not on the terminal: {said!r}")
        x.check("Abnormal Program Termination" in said, "the fatal screen did not come first")
    x.failures += fatal.failures

    # The launcher on the demo ZIP: the magazine's window.
    p = subprocess.Popen([launcher, archive], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    x.check(magazine_window(x, p), "the launcher on the demo ZIP opened no Veltmoor window")
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    x.check(p.wait(10) == 0, "the magazine started by the launcher did not end with status 0")

    # A folder holding neither: a box says so.
    neither = os.path.join(work, "neither")
    os.makedirs(neither)
    with open(os.path.join(neither, "README.TXT"), "w") as fh:
        fh.write("nothing to read")
    p = subprocess.Popen([launcher, neither], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wid = box_window(x, "Veltmoor and Leafmere")
    x.check(wid is not None, "no box for a folder holding neither")
    status = None
    if wid:
        subprocess.run(["import", "-window", "root", os.path.join(shot, "neither.png")], env=x.env, check=False)
        status = close_box(x, wid, p)
    if status is None:
        x.fail("Return did not close the launcher's box")
        p.send_signal(signal.SIGTERM)
        status = p.wait(5)
    x.check(status == 1, f"the launcher's status for a folder holding neither: {status}")
    x.check("holds neither a magazine issue" in p.stderr.read().decode(), "the launcher did not say why on the terminal")

    # Both kinds in one folder: a box asks, Return takes the first (the magazine).
    both = os.path.join(work, "both")
    shutil.copytree(books, both)
    shutil.copytree(os.path.join(work, "data"), both, dirs_exist_ok=True)
    p = subprocess.Popen([launcher, both], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wid = box_window(x, "Veltmoor and Leafmere")
    x.check(wid is not None, "no question for a folder holding both")
    if wid:
        subprocess.run(["import", "-window", "root", os.path.join(shot, "both.png")], env=x.env, check=False)
        until = time.time() + 5
        while box_window(x, "Veltmoor and Leafmere", timeout=0) and time.time() < until:
            x.xdo("key", "--window", wid, "Return")
            time.sleep(0.5)
        x.check(magazine_window(x, p), "the first choice did not open the magazine")
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    p.wait(10)

    # With no data named, the shelf (in a home of its own: an empty shelf).
    p = subprocess.Popen([launcher], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    until, shelf = time.time() + 20, None
    while shelf is None and time.time() < until and p.poll() is None:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=x.env, capture_output=True, text=True).stdout
        shelf = next((line for line in tree.splitlines() if '"The Shelf":' in line), None)
        time.sleep(0.2)
    x.check(shelf is not None, "the launcher with no data opened no shelf window")
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    x.check(p.wait(10) == 0, "the shelf started by the launcher did not end in order at SIGTERM")


def main():
    require_tools()
    program, launcher, issue, books, archive, out = (os.path.abspath(a) for a in sys.argv[1:7])
    work = tempfile.mkdtemp(prefix="ors-desktop-e2e-")
    x = Window(out, "Veltmoor")
    # Room for two windows side by side.
    x.start_x("1400x800x24")
    try:
        two_windows(x, program, issue, work)
        messages_and_launcher(x, program, launcher, books, archive, work)
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

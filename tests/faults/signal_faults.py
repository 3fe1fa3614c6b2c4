#!/usr/bin/env python3
"""Every way a running window is told to end from outside is an orderly end:
SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT each end the
magazine with an article open as closing the window does (status 0, the
swap file, the running marker and the runtime folder gone, VM.INI as it
was), so the next start finds no crash. A SIGHUP ignored from the start
(nohup) stays ignored; SIGPIPE and terminal lines into a pipe nobody reads
any more change nothing.

Each run gets a copy of the files ISSUE_LIST names (the generator's list).

Usage: signal_faults.py VELTMOOR ISSUE_FOLDER ISSUE_LIST OUT_FOLDER  (exit 77: skipped)"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e_programs"))
sys.path.insert(0, os.path.join(here, ".."))
import demo_files  # noqa: E402
from xsession import BLUE, WHITE, YELLOW, Session, close, require_tools  # noqa: E402

VM_INI = b"12000\r\n"


def contents(f):
    return close(f.rgb(400, 95), BLUE) and close(f.rgb(430, 250), WHITE)


def viewer(f):
    return close(f.rgb(500, 300), WHITE) and close(f.rgb(545, 46), BLUE)


def snapshot(folder):
    """Every file of the folder with its bytes."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as fh:
                out[name] = fh.read()
    return out


def default_signals(then=None):
    """For the program's start: the ending signals in their own default,
    however this test was started (under nohup, as a script's background
    job, which ignore some), since an ignored one stays ignored; then then."""
    def preexec():
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            signal.signal(sig, signal.SIG_DFL)
        if then:
            then()
    return preexec


def process_folders(run):
    base = os.path.join(run, "orvane")
    return sorted(os.listdir(base)) if os.path.isdir(base) else []


class Run:
    """One window on a fresh copy of the issue, with a runtime folder of its own."""

    def __init__(self, x, work, source, name):
        self.x, self.name = x, name
        self.data = os.path.join(work, name, "data")
        self.run = os.path.join(work, name, "run")
        demo_files.copy(*source, self.data)
        os.makedirs(self.run)
        for stale in os.listdir(self.data):
            if stale.upper() in ("VM.INI", "VMRUN.INI"):
                os.remove(os.path.join(self.data, stale))
        with open(os.path.join(self.data, "VM.INI"), "wb") as fh:
            fh.write(VM_INI)
        self.before = snapshot(self.data)

    def start(self, program, stdout=None, preexec=None):
        x = self.x
        env = dict(x.env)
        pictures = os.path.join(os.path.dirname(self.run), "pictures")
        env.update({"XDG_RUNTIME_DIR": self.run, "ORS_NO_SETTINGS_FILE": "1", "XDG_PICTURES_DIR": pictures})
        x.pictures = os.path.join(pictures, "veltmoor")
        x.stdout_path = os.path.join(x.out, f"{self.name}-stdout.txt")
        x.stderr_path = os.path.join(x.out, f"{self.name}-stderr.txt")
        out = stdout if stdout is not None else open(x.stdout_path, "wb")
        x.proc = subprocess.Popen([program, f"--dir={self.data}", "--scale=1", "--printer=none"], env=env,
                                  stdout=out, stderr=open(x.stderr_path, "wb"),
                                  preexec_fn=default_signals(preexec))
        if not x.find_window():
            return False
        return x.wait_for(f"{self.name}-contents", contents, timeout=15,
                          what=f"{self.name}: the contents screen") is not None

    def open_article(self):
        x = self.x
        x.press(300, 204, f"{self.name}-row", lambda f: close(f.rgb(430, 204), YELLOW), what=f"{self.name}: row 1")
        x.press(320, 325, f"{self.name}-viewer", viewer, what=f"{self.name}: the viewer")
        drive_c = [os.path.join(self.run, "orvane", n, "drive-c") for n in process_folders(self.run)]
        x.check(any(os.path.exists(os.path.join(c, "VMCDTMP.TMP")) for c in drive_c),
                f"{self.name}: no swap file while the article is open")
        x.check(os.path.exists(os.path.join(self.data, "VMRUN.INI")), f"{self.name}: no running marker")

    def ended_in_order(self, status):
        x = self.x
        x.check(status == 0, f"{self.name}: status {status}, not 0")
        now = snapshot(self.data)
        x.check(now == self.before, f"{self.name}: the issue's files differ from before the run: "
                f"{sorted(set(now) ^ set(self.before)) or [n for n in now if now[n] != self.before[n]]}")
        x.check(process_folders(self.run) == [], f"{self.name}: left in the runtime folder: "
                f"{process_folders(self.run)}")


def main():
    require_tools()
    program, folder, listed, out = sys.argv[1:5]
    source = (folder, listed)
    if not os.path.isdir(folder):
        print(f"skipped: no issue in {folder}")
        return 77
    work = tempfile.mkdtemp(prefix="veltmoor-signals-")
    x = Session(out, "Veltmoor")
    try:
        x.start_x()
        # Each quit signal with an article open.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            r = Run(x, work, source, sig.name.lower())
            if not r.start(program):
                continue
            r.open_article()
            started = time.time()
            x.proc.send_signal(sig)
            status = x.wait_exit(10)
            print(f"{sig.name}: ended in {(time.time() - started) * 1000:.0f} ms, status {status}")
            r.ended_in_order(status)

        # nohup: SIGHUP stays ignored, the window goes on; SIGTERM still ends it.
        r = Run(x, work, source, "nohup")
        if r.start(program, preexec=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)):
            x.proc.send_signal(signal.SIGHUP)
            time.sleep(1.5)
            x.check(x.proc.poll() is None, f"nohup: SIGHUP ended the window (status {x.proc.poll()})")
            if x.proc.poll() is None:
                x.wait_for("nohup-still", contents, timeout=5, what="nohup: the contents screen after SIGHUP")
                x.proc.send_signal(signal.SIGTERM)
            r.ended_in_order(x.wait_exit(10))

        # The terminal's reader is gone: a SIGPIPE, and terminal lines (a
        # screenshot's path) written into the broken pipe, change nothing.
        r = Run(x, work, source, "pipe")
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            ok = r.start(program, stdout=write_end)
        finally:
            os.close(write_end)
        if ok:
            x.proc.send_signal(signal.SIGPIPE)
            pictures = os.path.join(work, "pipe", "pictures", "veltmoor")
            for _ in range(2):
                x.xdo("key", "ctrl+F5")
                time.sleep(0.5)
            x.check(x.proc.poll() is None, f"pipe: the window ended (status {x.proc.poll()})")
            x.check(os.path.isdir(pictures) and len(os.listdir(pictures)) == 2,
                    f"pipe: screenshots taken with the terminal gone: "
                    f"{os.listdir(pictures) if os.path.isdir(pictures) else 'none'}")
            if x.proc.poll() is None:
                x.wait_for("pipe-still", contents, timeout=5, what="pipe: the contents screen")
                x.proc.send_signal(signal.SIGTERM)
            r.ended_in_order(x.wait_exit(10))
            x.check(x.stderr() == "", f"pipe: said on stderr: {x.stderr()!r}")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

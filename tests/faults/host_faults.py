#!/usr/bin/env python3
"""Host faults a real process must survive in a real window: 2 GB sparse
files of each kind the programs read at start (SIGTERM still acts at once),
a 2 GB one-line article opened to the viewer, a file: printer on a FIFO
nobody reads, and the X server killed under the window.

Each run gets a copy of the files a list names (the generators' lists).

Usage: host_faults.py VELTMOOR LEAFMERE ISSUE_FOLDER ISSUE_LIST BOOKS_FOLDER BOOKS_LIST OUT_FOLDER
(exit 77: skipped)"""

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
from xsession import BLUE, WHITE, Session, close, require_tools  # noqa: E402

HUGE = 2 << 30
# Far below the 17 s the old reader took, far above a busy machine's noise;
# the 100 ms goal itself is measured in bench/ (huge_files).
SIGTERM_BOUND = 2.0


def fresh(work, source, name):
    """A copy of source (its folder and list) and an empty drive C:."""
    data, drive_c = os.path.join(work, name, "data"), os.path.join(work, name, "c")
    demo_files.copy(*source, data)
    os.makedirs(drive_c)
    return data, drive_c


def huge(path, head):
    """A sparse file of HUGE bytes: head, then zero bytes and no line end."""
    with open(path, "wb") as fh:
        fh.write(head)
        fh.truncate(HUGE)


def argv(program, data, drive_c, *more):
    return [program, f"--dir={data}", f"--drive-c={drive_c}", "--printer=text",
            f"--print-dir={os.path.dirname(data)}", "--scale=1", *more]


def contents(f):
    return close(f.rgb(400, 95), BLUE) and close(f.rgb(430, 250), WHITE)


def selection(f):
    return close(f.rgb(415, 170), BLUE) and close(f.rgb(390, 250), WHITE)


def viewer(f):
    return close(f.rgb(500, 300), WHITE) and close(f.rgb(545, 46), BLUE)


def term_timed(x, what):
    """Sends SIGTERM and returns (status, seconds until the process ended)."""
    sent = time.monotonic()
    x.proc.send_signal(signal.SIGTERM)
    status = x.wait_exit(20)
    took = time.monotonic() - sent
    print(f"{what}: SIGTERM to exit {took * 1000:.0f} ms, status {status}")
    return status, took


def main():
    require_tools()
    veltmoor, leafmere, issue_folder, issue_list, books_folder, books_list, out = sys.argv[1:8]
    issue, books = (issue_folder, issue_list), (books_folder, books_list)
    if not os.path.isdir(issue_folder) or not os.path.isdir(books_folder):
        print("skipped: no demo data")
        return 77
    work = tempfile.mkdtemp(prefix="ors-host-faults-")
    x = Session(out, "Veltmoor")
    try:
        x.start_x()

        # Huge files read at start: the window comes up and SIGTERM ends the run at once.
        for name, head in (("ARTICLES.VMX", b"A Word from the Editor        AWORDFRO"),
                           ("VELTMOOR.CFG", b"Issue 7 "), ("VM.INI", b"12000")):
            data, drive_c = fresh(work, issue, "huge-" + name)
            huge(os.path.join(data, name), head)
            if x.launch(argv(veltmoor, data, drive_c)):
                time.sleep(1.5)
                status, took = term_timed(x, f"veltmoor, 2 GB {name}")
                x.check(status in (0, 1), f"{name}: status {status}")
                x.check(took < SIGTERM_BOUND, f"{name}: SIGTERM took {took:.2f} s")
                x.check(not os.path.exists(os.path.join(data, "VMRUN.INI")), f"{name}: VMRUN.INI left behind")

        # A 2 GB GUI.INI cannot be right: the start is refused at once, as for any bad GUI.INI.
        data, drive_c = fresh(work, issue, "huge-GUI.INI")
        huge(os.path.join(data, "GUI.INI"), b"")
        start = time.monotonic()
        r = subprocess.run(argv(veltmoor, data, drive_c), env=x.env, capture_output=True, timeout=60)
        took = time.monotonic() - start
        print(f"veltmoor, 2 GB GUI.INI: refused after {took * 1000:.0f} ms, status {r.returncode}")
        x.check(r.returncode == 1 and b"GUI.INI" in r.stdout, f"GUI.INI: status {r.returncode}, {r.stdout!r}")
        x.check(took < SIGTERM_BOUND, f"GUI.INI: the refusal took {took:.2f} s")

        # A 2 GB one-line article opens to the viewer at once.
        data, drive_c = fresh(work, issue, "huge-article")
        huge(os.path.join(data, "AWORDFRO.TXT"), b"A Word from the Editor, at great length ")
        if x.launch(argv(veltmoor, data, drive_c)):
            x.wait_for("huge-contents", contents, timeout=15, what="huge article: the contents screen")
            x.press(300, 204, "huge-row", lambda f: close(f.rgb(430, 204), 0xFFFF55), what="huge article: row 1")
            start = time.monotonic()
            x.press(320, 325, "huge-viewer", viewer, what="huge article: the viewer")
            print(f"2 GB article: the viewer after {(time.monotonic() - start) * 1000:.0f} ms (with the click)")
            x.check(time.monotonic() - start < 3.0, "huge article: the viewer took too long")
            status, took = term_timed(x, "veltmoor, viewer on a 2 GB article")
            x.check(status == 0 and took < SIGTERM_BOUND, f"huge article: status {status}, {took:.2f} s")

        # A 2 GB book is listed without holding the window up.
        x.title = "Leafmere"
        data, drive_c = fresh(work, books, "huge-book")
        huge(os.path.join(data, "BOOK.001"), b"A Book Without End ")
        if x.launch(argv(leafmere, data, drive_c)):
            x.wait_for("huge-book-selection", selection, timeout=15, what="huge book: the selection")
            status, took = term_timed(x, "leafmere, 2 GB BOOK.001")
            x.check(status == 0 and took < SIGTERM_BOUND, f"huge book: status {status}, {took:.2f} s")
        x.title = "Veltmoor"

        # A file: printer on a FIFO nobody reads: the job fails at once with
        # the programs' own box, and the terminal says why.
        data, drive_c = fresh(work, issue, "fifo")
        fifo = os.path.join(work, "fifo", "lpt1")
        os.mkfifo(fifo)
        if x.launch(argv(veltmoor, data, drive_c, f"--printer=file:{fifo}")):
            x.wait_for("fifo-contents", contents, timeout=15, what="fifo: the contents screen")
            x.press(300, 204, "fifo-row", lambda f: close(f.rgb(430, 204), 0xFFFF55), what="fifo: row 1")
            x.press(320, 325, "fifo-viewer", viewer, what="fifo: the viewer")
            x.press(154 + 30, 362 + 20, "fifo-question", lambda f: close(f.rgb(440, 180), BLUE),
                    what="fifo: the Print... question")
            x.key("y")
            deadline = time.time() + 5
            while "Print job failed" not in x.stdout() and time.time() < deadline:
                time.sleep(0.1)
            x.shot("fifo-box")
            x.check(f"Print job failed: {fifo}: nothing reads from it (printer not ready)" in x.stdout(),
                    f"fifo: no terminal line: {x.stdout()!r}")
            status, took = term_timed(x, "veltmoor, FIFO printer")
            x.check(status == 0 and took < SIGTERM_BOUND, f"fifo: status {status}, {took:.2f} s")

        # SIGTERM while a job is stuck on a device that takes nothing (a
        # terminal nobody reads): the program ends at once, the job is discarded.
        data, drive_c = fresh(work, issue, "term-mid-job")
        with open(os.path.join(data, "AWORDFRO.TXT"), "wb") as fh:
            fh.write(b"A Word from the Editor\r\n" + b"".join(
                b"line %4d of a long article to print, longer than a terminal holds\r\n" % i
                for i in range(1900)))
        master, slave = os.openpty()
        tty = os.ttyname(slave)
        os.close(slave)
        if x.launch(argv(veltmoor, data, drive_c, f"--printer=file:{tty}")):
            x.wait_for("job-contents", contents, timeout=15, what="mid-job: the contents screen")
            x.press(300, 204, "job-row", lambda f: close(f.rgb(430, 204), 0xFFFF55), what="mid-job: row 1")
            x.press(320, 325, "job-viewer", viewer, what="mid-job: the viewer")
            x.press(154 + 30, 362 + 20, "job-question", lambda f: close(f.rgb(440, 180), BLUE),
                    what="mid-job: the Print... question")
            x.key("y", after=1.0)
            status, took = term_timed(x, "veltmoor, SIGTERM mid-job")
            # The session's own frames are Ctrl+F5 screenshots.
            said = [line for line in x.stdout().splitlines() if not line.startswith("Screen shot saved: ")]
            x.check(status == 0 and took < SIGTERM_BOUND, f"mid-job: status {status}, {took:.2f} s")
            x.check(said == ["Print job discarded: the program was asked to end"], f"mid-job: stdout {said!r}")
        os.close(master)

        # A printer that cannot work is said once at the start.
        data, drive_c = fresh(work, issue, "missing-folder")
        lpt = os.path.join(work, "no", "such", "lpt1")
        if x.launch(argv(veltmoor, data, drive_c, f"--printer=file:{lpt}")):
            x.wait_for("missing-contents", contents, timeout=15, what="missing folder: the contents screen")
            want = (f"printer file:{lpt}: the folder {os.path.dirname(lpt)} does not exist; "
                    "printing will fail")
            x.check(x.stdout().splitlines()[:1] == [want], f"missing folder: stdout {x.stdout()!r}")
            x.proc.send_signal(signal.SIGTERM)
            x.check(x.wait_exit(10) == 0, "missing folder: status after SIGTERM")

        # The X server goes away under the window: an orderly end, status 1,
        # one line; the marker is removed and VM.INI stays.
        data, drive_c = fresh(work, issue, "xkill")
        with open(os.path.join(data, "VM.INI"), "w") as fh:
            fh.write("12000\r\n")
        if x.launch(argv(veltmoor, data, drive_c)):
            x.wait_for("xkill-contents", contents, timeout=15, what="xkill: the contents screen")
            x.check(os.path.exists(os.path.join(data, "VMRUN.INI")), "xkill: no VMRUN.INI while running")
            x.xvfb.kill()
            x.xvfb.wait()
            status = x.wait_exit(10)
            # A sanitizer build may add its own summary after the line.
            err = x.stderr().split("\n-----", 1)[0].strip()
            x.check(status == 1, f"xkill: status {status}, not 1")
            x.check(err == "veltmoor: the display went away", f"xkill: stderr {x.stderr()!r}")
            x.check(not os.path.exists(os.path.join(data, "VMRUN.INI")), "xkill: VMRUN.INI left behind")
            x.check(os.path.exists(os.path.join(data, "VM.INI")), "xkill: VM.INI was removed")
            x.check(not os.path.exists(os.path.join(drive_c, "VMCDTMP.TMP")), "xkill: swap file left behind")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

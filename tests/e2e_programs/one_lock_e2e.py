#!/usr/bin/env python3
"""One lock per data set, however two windows reach it: the second window on
an issue works on copies of the state files whatever its environment (its
state home through a link, another runtime folder, none, one that is a
link), so neither deletes the other's VM.INI or live VMRUN.INI. A runtime
folder that cannot be used is said once on the terminal.

Usage: one_lock_e2e.py VELTMOOR ISSUE_FOLDER ISSUE_LIST OUT_FOLDER  (exit 77: skipped)"""

import glob
import os
import shutil
import signal
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
import demo_files  # noqa: E402
from xsession import BLUE, WHITE, Session, close, require_tools  # noqa: E402

VM_INI = b"12000\r\n"
UNSET = None


def contents(f):
    return close(f.rgb(400, 95), BLUE) and close(f.rgb(430, 250), WHITE)


class Window(Session):
    def start(self, argv, extra_env=None):
        """As Session.start; a variable given as UNSET is not in the environment."""
        extra = dict(extra_env or {})
        for name in [n for n, v in extra.items() if v is UNSET]:
            self.env.pop(name, None)
            del extra[name]
        super().start(argv, extra)


# name, --read-only, the first window's environment, the second's, the
# signal that ends the second, what the second says on stderr (once).
# Paths are under the case's own folder: st is a state home, stlink a link
# to it, r1 and r2 runtime folders, rlink a link to r1.
CASES = [
    ("state home through a link", True, {"XDG_STATE_HOME": "st", "XDG_RUNTIME_DIR": "r1"},
     {"XDG_STATE_HOME": "stlink", "XDG_RUNTIME_DIR": "r1"}, signal.SIGTERM, None),
    ("two runtime folders", False, {"XDG_RUNTIME_DIR": "r1"}, {"XDG_RUNTIME_DIR": "r2"}, signal.SIGHUP, None),
    ("two runtime folders, read-only", True, {"XDG_STATE_HOME": "st", "XDG_RUNTIME_DIR": "r1"},
     {"XDG_STATE_HOME": "st", "XDG_RUNTIME_DIR": "r2"}, signal.SIGINT, None),
    ("no runtime folder", False, {"XDG_RUNTIME_DIR": "r1"}, {"XDG_RUNTIME_DIR": UNSET}, signal.SIGQUIT, None),
    ("a missing runtime folder", True, {"XDG_STATE_HOME": "st", "XDG_RUNTIME_DIR": "r1"},
     {"XDG_STATE_HOME": "stlink", "XDG_RUNTIME_DIR": "gone"}, signal.SIGTERM, "gone does not exist"),
    ("a runtime folder that is a link", False, {"XDG_RUNTIME_DIR": "r1"}, {"XDG_RUNTIME_DIR": "rlink"},
     signal.SIGTERM, "rlink is a symbolic link"),
]


def state_files(case_dir, data, read_only):
    """Where the state files of the issue are: beside it, or its overlay."""
    if not read_only:
        return data
    found = glob.glob(os.path.join(case_dir, "st", "veltmoor", "overlays", "*"))
    return found[0] if len(found) == 1 else None


def read(path):
    try:
        with open(path, "rb") as fh:
            return fh.read()
    except OSError:
        return None


def run_case(x, program, source, work, number, case):
    name, read_only, env_a, env_b, ending, said = case
    case_dir = os.path.join(work, f"case{number}")
    data = os.path.join(case_dir, "issue")
    demo_files.copy(*source, data)
    for n in ("r1", "r2", "st"):
        os.makedirs(os.path.join(case_dir, n))
    os.symlink("st", os.path.join(case_dir, "stlink"))
    os.symlink("r1", os.path.join(case_dir, "rlink"))

    def env(e):
        return {k: (v if v is UNSET else os.path.join(case_dir, v)) for k, v in e.items()}

    argv = [program, f"--dir={data}", "--scale=1", "--audio=none", "--printer=none"]
    if read_only:
        argv.append("--read-only")
    a = Window(os.path.join(x.out, f"case{number}-a"), "Veltmoor")
    b = Window(os.path.join(x.out, f"case{number}-b"), "Veltmoor")
    a.share_x(x)
    b.share_x(x)
    try:
        if not a.launch(argv, env(env_a)):
            return
        a.wait_for("a", contents, timeout=15, what=f"{name}: the first window's contents screen")
        place = state_files(case_dir, data, read_only)
        if not x.check(place is not None, f"{name}: no overlay folder while the first window runs"):
            return
        marker, vm_ini = os.path.join(place, "VMRUN.INI"), os.path.join(place, "VM.INI")
        # A sound setting of the first window's: the second must not take
        # the live marker for a crash and delete it.
        with open(vm_ini, "wb") as fh:
            fh.write(VM_INI)
        x.check(read(marker) is not None, f"{name}: the first window's marker is not in {place}")
        if not b.launch(argv, env(env_b)):
            return
        b.wait_for("b", contents, timeout=15, what=f"{name}: the second window's contents screen")
        x.check(f"another veltmoor (pid {a.proc.pid}) uses the state files (VMRUN.INI, VM.INI)" in b.stdout(),
                f"{name}: the second window did not say it works on copies: {b.stdout()!r}")
        x.check(read(marker) is not None, f"{name}: the second window removed the first's live marker")
        x.check(read(vm_ini) == VM_INI, f"{name}: the second window took the marker for a crash (VM.INI "
                f"{read(vm_ini)!r})")
        err = b.stderr()
        if said:
            x.check(err.count("XDG_RUNTIME_DIR") == 1 and said in err,
                    f"{name}: the runtime folder was not said once: {err!r}")
        else:
            x.check("XDG_RUNTIME_DIR" not in err, f"{name}: a usable runtime folder was complained of: {err!r}")
        b.proc.send_signal(ending)
        x.check(b.wait_exit(10) == 0, f"{name}: the second window's status after {ending.name}")
        x.check(read(marker) is not None, f"{name}: the second window's end removed the first's marker")
        a.proc.send_signal(signal.SIGTERM)
        x.check(a.wait_exit(10) == 0, f"{name}: the first window's status after SIGTERM")
        x.check(read(marker) is None, f"{name}: the first window left its marker")
        x.check(read(vm_ini) == VM_INI, f"{name}: VM.INI after both windows: {read(vm_ini)!r}")
        for r in ("r1", "r2"):
            left = os.listdir(os.path.join(case_dir, r, "orvane")) if os.path.isdir(
                os.path.join(case_dir, r, "orvane")) else []
            x.check(left == [], f"{name}: left in the runtime folder {r}: {left}")
    finally:
        for w in (a, b):
            x.failures += w.failures
            if w.proc and w.proc.poll() is None:
                w.proc.kill()
                w.proc.wait()


def main():
    require_tools()
    program, folder, listed, out = sys.argv[1:5]
    if not os.path.isdir(folder):
        print(f"skipped: no issue in {folder}")
        return 77
    work = tempfile.mkdtemp(prefix="veltmoor-lock-")
    x = Session(out, "Veltmoor")
    try:
        x.start_x()
        for number, case in enumerate(CASES, 1):
            print(f"case {number}: {case[0]}")
            run_case(x, program, (folder, listed), work, number, case)
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

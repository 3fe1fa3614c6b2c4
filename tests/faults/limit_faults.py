#!/usr/bin/env python3
"""Resources a real window cannot have: under a memory limit (ulimit -v of a
small container) the magazine runs silent or says why, and ends without an
abort (never status 134) and without leaving its marker or runtime folder;
with ten file descriptors (ulimit -n 10) it names the cause (too many open
files), not only the program's own "Cannot find" text; a read-only state
home is said as such (EROFS), not as a missing folder.

Each run gets a copy of the files ISSUE_LIST names (the generator's list).

Usage: limit_faults.py VELTMOOR ISSUE_FOLDER ISSUE_LIST OUT_FOLDER  (exit 77: skipped)"""

import os
import resource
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
from xsession import Session, require_tools  # noqa: E402


def limited(kind, value):
    return lambda: resource.setrlimit(kind, (value, value))


def main():
    require_tools()
    program, folder, listed, out = sys.argv[1:5]
    if not os.path.isdir(folder):
        print(f"skipped: no issue in {folder}")
        return 77
    work = tempfile.mkdtemp(prefix="veltmoor-limits-")
    x = Session(out, "Veltmoor")
    try:
        x.start_x()

        def run(name, preexec, extra=(), env_extra=None, term_after=4.0):
            data, run_dir = os.path.join(work, name, "data"), os.path.join(work, name, "run")
            demo_files.copy(folder, listed, data)
            os.makedirs(run_dir)
            env = dict(x.env, ORS_NO_SETTINGS_FILE="1", XDG_RUNTIME_DIR=run_dir,
                       XDG_STATE_HOME=os.path.join(work, name, "state"))
            env.update(env_extra or {})
            p = subprocess.Popen([program, f"--dir={data}", "--scale=1", "--printer=none", *extra], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec)
            try:
                o, e = p.communicate(timeout=term_after)
            except subprocess.TimeoutExpired:
                p.send_signal(signal.SIGTERM)
                o, e = p.communicate(timeout=20)
            left = os.listdir(os.path.join(run_dir, "orvane")) if os.path.isdir(os.path.join(run_dir, "orvane")) \
                else []
            return p.returncode, o.decode("utf-8", "replace"), e.decode("utf-8", "replace"), data, left

        # Memory limits from too small to start the sound to enough for the
        # window: whatever cannot be had, the end is an orderly one.
        for kb in (30000, 35000, 40000, 45000, 52000, 60000):
            name = f"ulimit-v-{kb}"
            status, o, e, data, left = run(name, limited(resource.RLIMIT_AS, kb * 1024))
            said = (o + e).strip().replace("\n", " | ")
            print(f"{name}: status {status}; {said[:200]}")
            x.check(status not in (134, -6) and "terminate called" not in e,
                    f"{name}: aborted (status {status}): {e!r}")
            x.check(status in (0, 1), f"{name}: status {status}, not an orderly end: {said!r}")
            if status == 1:
                x.check(said != "", f"{name}: refused without a word")
            x.check(not os.path.exists(os.path.join(data, "VMRUN.INI")), f"{name}: VMRUN.INI left behind")
            x.check(left == [], f"{name}: left in the runtime folder: {left}")

        # Ten descriptors: the folder cannot be read, and the terminal says why.
        status, o, e, data, left = run("ulimit-n-10", limited(resource.RLIMIT_NOFILE, 10))
        print(f"ulimit -n 10: status {status}; {(o + e).strip()[:300]!r}")
        x.check(status == 1, f"ulimit -n 10: status {status}")
        x.check(f"cannot read the data folder {data}: Too many open files" in o,
                f"ulimit -n 10: the cause is not said: {o!r} {e!r}")
        x.check("looked in" not in o, f"ulimit -n 10: blamed on a missing file: {o!r}")

        # A read-only state home (a read-only bind mount): EROFS, not ENOENT.
        state = os.path.join(work, "ro-home")
        os.makedirs(state)
        mounted = os.geteuid() == 0 and subprocess.run(["mount", "--bind", state, state],
                                                       capture_output=True).returncode == 0
        if mounted:
            try:
                ro = subprocess.run(["mount", "-o", "remount,bind,ro", state], capture_output=True).returncode == 0
                if ro:
                    status, o, e, data, left = run("ro-state", None, ("--read-only",), {"XDG_STATE_HOME": state},
                                                   term_after=6.0)
                    said = o + e
                    print(f"read-only state home: status {status}")
                    x.check("Read-only file system" in said and "No such file or directory" not in said,
                            f"read-only state home: the cause is not EROFS: {said!r}")
                else:
                    print("note: no read-only remount here; the read-only state home is not tried")
            finally:
                subprocess.run(["umount", state], capture_output=True)
        else:
            print("note: no bind mount here; the read-only state home is not tried")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

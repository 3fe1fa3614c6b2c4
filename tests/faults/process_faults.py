#!/usr/bin/env python3
"""Faults that need a real veltmoor process: no display at all, no audio
device, a hard kill (SIGKILL) and the start after it, SIGTERM while an
article is open.

Each run gets a copy of the files ISSUE_LIST names (the generator's list).

Usage: process_faults.py VELTMOOR ISSUE_FOLDER ISSUE_LIST OUT_FOLDER  (exit 77: skipped)"""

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


def fresh(work, source, name):
    """A copy of source (its folder and list) and an empty drive C:."""
    data, drive_c = os.path.join(work, name, "data"), os.path.join(work, name, "c")
    demo_files.copy(*source, data)
    os.makedirs(drive_c)
    return data, drive_c


def argv(program, data, drive_c, *more):
    return [program, f"--dir={data}", f"--drive-c={drive_c}", "--printer=text",
            f"--print-dir={os.path.dirname(data)}", "--scale=1", *more]


def contents(f):
    return close(f.rgb(400, 95), BLUE) and close(f.rgb(430, 250), WHITE)


def main():
    require_tools()
    program, folder, listed, out = sys.argv[1:5]
    source = (folder, listed)
    if not os.path.isdir(folder):
        print(f"skipped: no issue in {folder}")
        return 77
    work = tempfile.mkdtemp(prefix="veltmoor-faults-")
    x = Session(out, "Veltmoor")
    try:
        # No display: one line on stderr, status 1, nothing written.
        data, drive_c = fresh(work, source, "nodisplay")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["ORS_NO_SETTINGS_FILE"] = "1"  # the user's own settings are not the test's
        r = subprocess.run(argv(program, data, drive_c), env=env, capture_output=True, timeout=30)
        err = r.stderr.decode("utf-8", "replace")
        x.check(r.returncode == 1, f"no display: status {r.returncode}, not 1")
        x.check(len(err.strip().splitlines()) == 1, f"no display: stderr is not one line: {err!r}")
        x.check(not os.path.exists(os.path.join(data, "VMRUN.INI")), "no display: VMRUN.INI was created")

        x.start_x()

        # No audio device: the dummy driver and --audio=none both run the magazine.
        for name, extra_args, extra_env in (("dummy-audio", [], {"SDL_AUDIODRIVER": "dummy"}),
                                            ("no-audio", ["--audio=none"], {})):
            data, drive_c = fresh(work, source, name)
            if x.launch(argv(program, data, drive_c, *extra_args), extra_env):
                x.wait_for(name, contents, timeout=15, what=f"{name}: the contents screen")
                x.proc.send_signal(signal.SIGTERM)
                status = x.wait_exit(10)
                x.check(status == 0, f"{name}: status {status} after SIGTERM")

        # SIGKILL: the marker stays; the next start discards VM.INI and nothing else.
        data, drive_c = fresh(work, source, "kill")
        if x.launch(argv(program, data, drive_c)):
            x.wait_for("kill-contents", contents, timeout=15, what="kill: the contents screen")
            deadline = time.time() + 5
            vm_ini = os.path.join(data, "VM.INI")
            while not os.path.exists(vm_ini) and time.time() < deadline:
                x.click(344, 430)  # medium quality: writes VM.INI
                time.sleep(0.5)
            x.check(os.path.exists(vm_ini), "kill: the quality button wrote no VM.INI")
            x.proc.send_signal(signal.SIGKILL)
            x.proc.wait()
            x.check(os.path.exists(os.path.join(data, "VMRUN.INI")), "kill: no VMRUN.INI left behind")
            kept = {n: open(os.path.join(data, n), "rb").read() for n in os.listdir(data)
                    if n not in ("VM.INI", "VMRUN.INI")}
            if x.launch(argv(program, data, drive_c)):
                x.wait_for("restart-contents", contents, timeout=15, what="restart: the contents screen")
                x.check(not os.path.exists(vm_ini), "restart: VM.INI was not discarded")
                x.proc.send_signal(signal.SIGTERM)
                x.check(x.wait_exit(10) == 0, "restart: status after SIGTERM")
                now = {n: open(os.path.join(data, n), "rb").read() for n in os.listdir(data)}
                x.check(now == kept, "restart: files of the issue changed: "
                        f"{sorted(set(now) ^ set(kept)) or [n for n in now if now[n] != kept.get(n)]}")

        # SIGTERM with an article open: swap file and marker go, VM.INI stays, status 0.
        data, drive_c = fresh(work, source, "term")
        with open(os.path.join(data, "VM.INI"), "w") as fh:
            fh.write("12000\r\n")
        if x.launch(argv(program, data, drive_c)):
            x.wait_for("term-contents", contents, timeout=15, what="term: the contents screen")
            x.press(300, 204, "term-row", lambda f: close(f.rgb(430, 204), 0xFFFF55), what="term: row 1")
            x.press(320, 325, "term-viewer", lambda f: close(f.rgb(500, 300), WHITE) and close(f.rgb(545, 46), BLUE),
                    what="term: the viewer")
            swap = os.path.join(drive_c, "VMCDTMP.TMP")
            x.check(os.path.exists(swap), "term: no swap file while the article is open")
            x.proc.send_signal(signal.SIGTERM)
            status = x.wait_exit(10)
            x.check(status == 0, f"term: status {status}")
            x.check(not os.path.exists(swap), "term: C:\\VMCDTMP.TMP left behind")
            x.check(not os.path.exists(os.path.join(data, "VMRUN.INI")), "term: VMRUN.INI left behind")
            x.check(os.path.exists(os.path.join(data, "VM.INI")), "term: VM.INI was removed")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

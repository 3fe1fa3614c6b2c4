#!/usr/bin/env python3
"""The real programs' terminal on the data location, without a window where
none is needed: a folder named as the first argument with nothing in it
(the DOS refusal, then one host line naming it by its absolute path, also
when it was named relative), a cut-short archive (one line, status 1,
before any window opens), and the rule and the DOS parameters in --help.

Usage: data_location_cli.py VELTMOOR DEMO_ZIP"""

import os
import subprocess
import sys
import tempfile

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message)
    return ok


def run(argv, cwd):
    env = dict(os.environ)
    env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "XDG_STATE_HOME": os.path.join(cwd, "state")})
    p = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def main():
    veltmoor, demo_zip = sys.argv[1:3]
    with tempfile.TemporaryDirectory(prefix="ors-cli-") as work:
        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        status, out, _ = run([veltmoor, "--audio=none", "--drive-c=" + work, empty, "/SILENT"], work)
        check(status == 1, f"an empty folder: status {status}")
        lines = out.strip().split("\n")
        check(lines[0] == "Cannot find: *.MOD", f"the DOS text first, not {lines[0]!r}")
        check(lines[-1].startswith("veltmoor: looked in " + empty + ";") and "veltmoor PATH" in lines[-1],
              f"the host line: {lines[-1]!r}")

        # Named without a dot or a slash, the folder is still the data location,
        # and the refusal names it whole.
        status, out, _ = run([veltmoor, "--audio=none", "--drive-c=" + work, "empty", "/SILENT"], work)
        check(status == 1, f"a relative empty folder: status {status}")
        last = out.strip().split("\n")[-1]
        check(last.startswith("veltmoor: looked in " + os.path.abspath(empty) + ";"),
              f"the refusal names the absolute folder: {last!r}")

        with open(demo_zip, "rb") as f:
            whole = f.read()
        cut = os.path.join(work, "cut.zip")
        with open(cut, "wb") as f:
            f.write(whole[: len(whole) // 3])
        status, out, err = run([veltmoor, cut], work)
        check(status == 1, f"a cut-short archive: status {status}")
        check(len(err.strip().split("\n")) == 1 and err.startswith("veltmoor: " + cut + ":"),
              f"a cut-short archive: one line, not {err!r}")
        check(out == "", f"a cut-short archive wrote {out!r} to stdout")

        status, out, _ = run([veltmoor, "--help"], work)
        check(status == 0 and "data location" in out and "--follow-links" in out and ".tar.lz4" in out,
              "--help does not give the first-argument rule")
        for switch in ("/M ", "/SB ", "/SP ", "/SILENT "):
            check(("\n  " + switch) in out, f"--help does not list the DOS parameter {switch.strip()}")
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The real programs' terminal on the data location, without a window where
none is needed: a folder named as the first argument with nothing in it
(the DOS refusal, then one host line naming it by its absolute path, also
when it was named relative), a cut-short archive (one line, status 1,
before any window opens), the export from the data named first or in the
settings file, a FIFO for a settings file, the rule and the DOS
parameters in --help, and a table of first arguments: what cannot be a DOS
parameter is refused by name when it is no data location, what may be one
is passed on, as --print-settings says.

Usage: data_location_cli.py VELTMOOR DEMO_ZIP LEAFMERE"""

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


def run(argv, cwd, config=None):
    env = dict(os.environ)
    env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "XDG_STATE_HOME": os.path.join(cwd, "state")})
    env.pop("ORS_NO_SETTINGS_FILE", None)
    env["XDG_CONFIG_HOME"] = config or os.path.join(cwd, "no-config")
    p = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def first_arguments(veltmoor, leafmere, demo_zip, work):
    """The first argument, as a table: (program, arguments, status, the last
    line of stderr or the DOS parameters --print-settings lists)."""
    here = os.path.join(work, "args")
    os.makedirs(here)
    with open(os.path.join(here, "notes.txt"), "w") as f:
        f.write("a text file\n")
    with open(os.path.join(here, "001"), "w") as f:
        f.write("a file named like a book extension\n")
    programs = {"veltmoor": veltmoor, "leafmere": leafmere}
    downloads = os.path.join(here, "Downloads", "issue8.zip")
    refused = [
        ("veltmoor", [downloads], f"veltmoor: no such file or folder: {downloads}"),
        ("veltmoor", ["Downloads/issue8.zip"], f"veltmoor: no such file or folder: {downloads}"),
        ("leafmere", ["missing.zip"], f"leafmere: no such file or folder: {here}/missing.zip"),
        ("veltmoor", ["--dir=missing.zip"], f"veltmoor: no such file or folder: {here}/missing.zip"),
        ("veltmoor", ["notes.txt"], f"veltmoor: {here}/notes.txt is not a folder, archive or disc image "
                                    "(cannot read it as an archive: Unrecognized archive format)"),
        ("leafmere", ["notes.txt", "001"], f"leafmere: {here}/notes.txt is not a folder, archive or disc image "
                                           "(cannot read it as an archive: Unrecognized archive format)"),
        ("veltmoor", ["001"], f"veltmoor: {here}/001 is not a folder, archive or disc image "
                              "(cannot read it as an archive: Unrecognized archive format)"),
    ]
    for program, args, line in refused:
        what = f"{program} {' '.join(args)}"
        status, out, err = run([programs[program], "--audio=none"] + args, here)
        last = err.strip().split("\n")[-1]
        check(status == 1 and last == line and out == "", f"{what}: status {status}, {err!r}, {out!r}")
    passed = [
        ("veltmoor", [demo_zip, "/SB", "/M"], 'DOS parameters: "/SB" "/M"'),
        ("veltmoor", ["sb", "/M"], 'DOS parameters: "sb" "/M"'),
        ("veltmoor", ["/M", "notes.txt"], 'DOS parameters: "/M" "notes.txt"'),
        ("leafmere", ["001", "/XT"], 'DOS parameters: "001" "/XT"'),
        ("leafmere", [], "DOS parameters: none"),
    ]
    for program, args, line in passed:
        what = f"{program} {' '.join(args)}"
        status, out, err = run([programs[program], "--print-settings"] + args, here)
        check(status == 0 and out.strip().split("\n")[-1] == line, f"{what}: status {status}, {out!r}, {err!r}")


def main():
    veltmoor, demo_zip, leafmere = sys.argv[1:4]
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

        # The export is a mode of the one start: the data first or from the
        # settings file (with a byte order mark) exports the same issue, and
        # --print-settings names the location it opens.
        config = os.path.join(work, "config")
        os.makedirs(os.path.join(config, "orvane"))
        ini = os.path.join(config, "orvane", "settings.ini")
        for what, argv, text in (
                ("the data first", [demo_zip, "--export=html", "--output=OUT"], None),
                ("the settings file", ["--export=html", "--output=OUT"],
                 "\ufeff[veltmoor]\ndir = " + demo_zip + "\n")):
            if os.path.lexists(ini):
                os.remove(ini)
            if text:
                with open(ini, "w", encoding="utf-8") as f:
                    f.write(text)
            out_dir = os.path.join(work, "export-" + what.replace(" ", "-"))
            argv = [a.replace("OUT", out_dir) for a in argv]
            status, out, err = run([veltmoor, "--print-settings"] + argv, work, config)
            check(status == 0 and "data location: " + demo_zip + " (folder veltmoor-demo)" in out,
                  f"{what}: --print-settings says {out!r} {err!r}")
            status, out, err = run([veltmoor] + argv, work, config)
            check(status == 0 and os.path.exists(os.path.join(out_dir, "index.html")),
                  f"{what}: the export gave {status} {err!r}")
        # A FIFO where the settings file goes: refused at once, never waited on.
        os.remove(ini)
        os.mkfifo(ini)
        status, out, err = run([veltmoor, "--print-settings"], work, config)
        check(status == 2 and "is not a regular file" in err, f"a FIFO settings file: {status} {err!r}")

        status, out, _ = run([veltmoor, "--help"], work)
        check(status == 0 and "data location" in out and "--follow-links" in out and ".tar.lz4" in out,
              "--help does not give the first-argument rule")
        for switch in ("/M ", "/SB ", "/SP ", "/SILENT "):
            check(("\n  " + switch) in out, f"--help does not list the DOS parameter {switch.strip()}")
        first_arguments(veltmoor, leafmere, demo_zip, work)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

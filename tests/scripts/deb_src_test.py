#!/usr/bin/env python3
"""The web build's private deb-src configuration, made from a fixture of
the machine's apt sources in both formats, and refused when none is
listed."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "deb_src.py")
failures = []


def run(etc_apt, out):
    return subprocess.run([sys.executable, script, etc_apt, out], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "parts")
    done = run(os.path.join(here, "apt_fixture"), out)
    with open(os.path.join(here, "apt_fixture", "expected.sources")) as f:
        expected = f.read()
    got = open(os.path.join(out, "sources.sources")).read() if done.returncode == 0 else done.stderr
    if got != expected:
        failures.append(f"the entries differ:\n--- expected\n{expected}--- got\n{got}")
    if os.listdir(out) != ["sources.sources"]:
        failures.append(f"left beside the entries: {os.listdir(out)}")

    empty = os.path.join(tmp, "empty")
    os.makedirs(os.path.join(empty, "sources.list.d"))
    with open(os.path.join(empty, "sources.list"), "w") as f:
        f.write("# nothing here\ndeb-src file:/srv/only-sources stable main\n")
    none = run(empty, os.path.join(tmp, "none"))
    lines = none.stderr.strip().splitlines()
    if none.returncode != 1 or len(lines) != 1 or "no apt source" not in lines[0]:
        failures.append(f"no source: status {none.returncode}, said {none.stderr!r}")
    if os.path.exists(os.path.join(tmp, "none")):
        failures.append("no source: a configuration was written")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""The demo issue's HTML export opened in a real headless browser at a phone
width and a desktop width: the index and an article with a screen shot must
show their text and the picture, not a blank or broken page. Skipped (77)
without chromium or ImageMagick.

usage: browser_e2e.py VELTMOOR DEMO_MAGAZINE MAGAZINE_LIST [SCREENSHOT_DIR]
(the export reads a copy of the files the generator's list names)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402

SKIP = 77


def histogram(png):
    """Colour -> pixel count, through ImageMagick."""
    out = subprocess.run(["convert", png, "-depth", "8", "-format", "%c", "histogram:info:-"], capture_output=True,
                         text=True, check=True).stdout
    counts = {}
    for m in re.finditer(r"^\s*(\d+):\s*\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)", out, re.M):
        counts[tuple(int(float(v)) for v in m.group(2, 3, 4))] = int(m.group(1))
    return counts


def near(counts, colour, tolerance=12):
    return sum(n for c, n in counts.items() if all(abs(a - b) <= tolerance for a, b in zip(c, colour)))


def main():
    veltmoor, source, listed = sys.argv[1:4]
    keep = sys.argv[4] if len(sys.argv) > 4 else None
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser or not shutil.which("convert"):
        print("skipped: chromium or ImageMagick missing")
        return SKIP
    tmp = tempfile.mkdtemp(prefix="browser-e2e-")
    try:
        demo = demo_files.copy(source, listed, os.path.join(tmp, "magazine"))
        out = os.path.join(tmp, "html")
        r = subprocess.run([veltmoor, "--dir=" + demo, "--export=html", "--output=" + out], capture_output=True,
                           text=True, timeout=120)
        if r.returncode != 0:
            print("export failed:", r.returncode, r.stderr)
            return 1
        failures = []
        # (page, width, height, what must be seen)
        views = [("index.html", 390, 1600, "index"), ("index.html", 1280, 900, "index"),
                 ("dungeond.html", 390, 1800, "article"), ("dungeond.html", 1280, 1400, "article")]
        for page, width, height, kind in views:
            shot = os.path.join(tmp, "%s-%d.png" % (page.split(".")[0], width))
            profile = tempfile.mkdtemp(prefix="profile-", dir=tmp)
            args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--hide-scrollbars", "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height),
                    "--screenshot=" + shot, "file://" + os.path.join(out, page)]
            if os.geteuid() == 0:
                args.insert(1, "--no-sandbox")  # the sandbox refuses to run as root
            subprocess.run(args, capture_output=True, timeout=120)
            if not os.path.exists(shot):
                failures.append("%s at %d: no screenshot" % (page, width))
                continue
            if keep:
                os.makedirs(keep, exist_ok=True)
                shutil.copy(shot, keep)
            counts = histogram(shot)
            total = sum(counts.values())
            page_white = near(counts, (255, 255, 255), 0)
            desk_grey = near(counts, (196, 196, 196), 2)
            ink = near(counts, (0, 0, 0), 60) + near(counts, (56, 56, 56), 30) + near(counts, (0, 0, 168), 40)
            checks = {
                "the white page": page_white > total * 0.2,
                "the desktop grey": desk_grey > total * 0.01,
                "text": ink > total * 0.01,
            }
            if kind == "index":
                checks["link blue"] = near(counts, (0, 0, 168), 40) > total * 0.003
            else:
                # The dungeon screen shot: its brown floor and blue panel.
                checks["the picture's brown"] = near(counts, (168, 84, 0), 4) > 5000
                checks["the picture's blue"] = near(counts, (0, 0, 168), 4) > 2000
                checks["the highlight colour"] = near(counts, (252, 84, 84), 40) > 50
            for what, ok in checks.items():
                if not ok:
                    failures.append("%s at %d: %s not seen" % (page, width, what))
            print("%s at %dx%d: %d colours, %s" % (page, width, height, len(counts),
                                                   ", ".join(w for w, ok in checks.items() if ok)))
        for f in failures:
            print("FAIL:", f)
        return 1 if failures else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

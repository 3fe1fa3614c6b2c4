#!/usr/bin/env python3
"""The demo issue's HTML export opened in a real headless browser at a phone
width and a desktop width: the index and an article with a screen shot must
show their text and the picture, not a blank or broken page. At the phone's
390 px and 1, 2 and 3 device pixels to the CSS pixel, the layout is measured
in the page: fixed-pitch blocks keep every line (they scroll sideways, never
wrap), screen shots are enlarged without smoothing and never drawn with
fewer device pixels than they have. Skipped (77) without chromium or
ImageMagick.

usage: browser_e2e.py VELTMOOR DEMO_MAGAZINE MAGAZINE_LIST [SCREENSHOT_DIR]
(the export reads a copy of the files the generator's list names)
"""
import html
import json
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


# Loads a page in a 390 px frame and leaves what it measured in the title.
PROBE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>probe</title>
<style>body { margin: 0 } iframe { border: 0; width: 390px; height: 4000px }</style></head>
<body><iframe id="f" src="%s"></iframe>
<script>
document.getElementById("f").addEventListener("load", function () {
  var d = this.contentDocument, w = this.contentWindow, out = {dpr: window.devicePixelRatio, pre: [], img: []};
  d.querySelectorAll("pre").forEach(function (p) {
    var cs = w.getComputedStyle(p), lead = parseFloat(cs.lineHeight);
    var inner = p.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom);
    out.pre.push({lines: p.textContent.split("\\n").length, rows: Math.round(inner / lead), overflow: cs.overflowX,
                  wider: p.scrollWidth > p.clientWidth});
  });
  d.querySelectorAll("figure img").forEach(function (i) {
    out.img.push({src: i.getAttribute("src"), natural: i.naturalWidth, shown: i.getBoundingClientRect().width,
                  rendering: w.getComputedStyle(i).imageRendering,
                  scrolls: w.getComputedStyle(i.parentNode).overflowX});
  });
  document.title = JSON.stringify(out);
});
</script></body></html>
"""


def browser_args(browser, profile, *extra):
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, *extra]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # the sandbox refuses to run as root
    return args


def measure(browser, tmp, page, dpr):
    probe = os.path.join(tmp, "probe.html")
    with open(probe, "w") as f:
        f.write(PROBE % ("file://" + page))
    profile = tempfile.mkdtemp(prefix="profile-", dir=tmp)
    r = subprocess.run(browser_args(browser, profile, "--allow-file-access-from-files",
                                    "--force-device-scale-factor=%d" % dpr, "--window-size=390,900",
                                    "--virtual-time-budget=5000", "--dump-dom", "file://" + probe),
                       capture_output=True, text=True, timeout=120)
    m = re.search(r"<title>(\{.*\})</title>", r.stdout)
    return json.loads(html.unescape(m.group(1))) if m else None


def layout_failures(browser, tmp, out):
    failures = []
    # An article with a fixed-pitch block and a 640x480 shot, one with a
    # 320x200 shot, and the closing page's 77 columns.
    for page in ("dungeond.html", "behindth.html", "next.html"):
        for dpr in (1, 2, 3):
            where = "%s at 390 px, %dx" % (page, dpr)
            got = measure(browser, tmp, os.path.join(out, page), dpr)
            if not got:
                failures.append(where + ": nothing measured")
                continue
            if page != "behindth.html" and not got["pre"]:
                failures.append(where + ": no fixed-pitch block")
            for p in got["pre"]:
                if p["rows"] != p["lines"]:
                    failures.append("%s: a block of %d lines takes %d rows" % (where, p["lines"], p["rows"]))
                if p["wider"] and p["overflow"] not in ("auto", "scroll"):
                    failures.append(where + ": a wide block does not scroll")
            for i in got["img"]:
                if i["rendering"] != "pixelated":
                    failures.append("%s: %s drawn with %s" % (where, i["src"], i["rendering"]))
                if i["shown"] * dpr < i["natural"]:
                    failures.append("%s: %s of %d pixels drawn on %.0f device pixels" %
                                    (where, i["src"], i["natural"], i["shown"] * dpr))
                if i["scrolls"] not in ("auto", "scroll"):
                    failures.append("%s: %s cannot scroll" % (where, i["src"]))
            print("%s: %d blocks, %d pictures measured" % (where, len(got["pre"]), len(got["img"])))
    return failures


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
        # (page, width, height, device pixels to the CSS pixel, what must be seen);
        # a phone draws 3 device pixels to the CSS pixel.
        views = [("index.html", 390, 1600, 1, "index"), ("index.html", 1280, 900, 1, "index"),
                 ("dungeond.html", 390, 1800, 3, "article"), ("dungeond.html", 1280, 1400, 1, "article")]
        for page, width, height, dpr, kind in views:
            shot = os.path.join(tmp, "%s-%d.png" % (page.split(".")[0], width))
            profile = tempfile.mkdtemp(prefix="profile-", dir=tmp)
            args = browser_args(browser, profile, "--hide-scrollbars", "--window-size=%d,%d" % (width, height),
                                "--force-device-scale-factor=%d" % dpr, "--screenshot=" + shot,
                                "file://" + os.path.join(out, page))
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
        failures += layout_failures(browser, tmp, out)
        for f in failures:
            print("FAIL:", f)
        return 1 if failures else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

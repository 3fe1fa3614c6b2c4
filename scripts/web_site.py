#!/usr/bin/env python3
"""Finishes the web site in a folder (scripts/web.sh): the programs' pages
carry their style in themselves (the first paint waits for no other
request), the files that pages load by name get their content's hash in
their names (a server may keep them forever), the offline worker gets the
list of pages it keeps, and every file gets a precompressed .gz beside it
for servers that can send one. files.json maps each plain name to the
hashed one."""

import gzip
import hashlib
import json
import pathlib
import re
import sys

# Loaded by name from the pages and scripts; the pages, the worker, the
# manifest, the icon and the demo archives keep their names (links name them).
HASHED = [
    "veltmoor.js", "veltmoor.wasm", "leafmere.js", "leafmere.wasm", "print-pdf.js", "print-pdf.wasm",
    "page.js", "kept.js", "sound-worklet.js", "DejaVuSansMono.ttf", "shelf.js", "shelf.wasm", "chooser.js",
]
# The data the chooser's search reads by name: its stamp in the chooser, so
# that a changed demo is read again and an unchanged one not fetched.
DEMOS = ["veltmoor-demo.zip", "leafmere-demo.zip"]
PROGRAM_PAGES = ["veltmoor.html", "leafmere.html"]
# Kept by the worker at install: what an offline visit opens first.
PAGES = ["./", "index.html", *PROGRAM_PAGES, "style.css", "favicon.svg", "manifest.webmanifest"]


def hashed_name(path: pathlib.Path) -> str:
    digest = hashlib.sha256(path.read_bytes()).hexdigest()[:10]
    stem, dot, ext = path.name.rpartition(".")
    return f"{stem}.{digest}.{ext}"


def main(site: pathlib.Path) -> None:
    style = (site / "style.css").read_text()
    names = {}
    for name in HASHED:
        new = hashed_name(site / name)
        (site / name).rename(site / new)
        names[name] = new
    # The scripts' own references go through this map (web/page.js asset()).
    table = "<script>window.orsFiles = " + json.dumps(names, sort_keys=True) + ";</script>"
    stamps = {name: hashed_name(site / name).split(".")[-2] for name in DEMOS}
    chooser_table = table + "<script>window.orsStamps = " + json.dumps(stamps, sort_keys=True) + ";</script>"
    for page in ["index.html", *PROGRAM_PAGES]:
        path = site / page
        text = path.read_text()
        if page in PROGRAM_PAGES:
            text = text.replace('<link rel="stylesheet" href="style.css">', "<style>\n" + style + "</style>")
        text = text.replace("</head>", (table if page in PROGRAM_PAGES else chooser_table) + "\n</head>", 1)
        for name, new in names.items():
            text = re.sub(r'src="' + re.escape(name) + '"', f'src="{new}"', text)
        path.write_text(text)
    worker = site / "sw.js"
    version = hashlib.sha256("".join(sorted(names.values())).encode() + (site / "index.html").read_bytes()).hexdigest()
    worker.write_text(worker.read_text().replace("@VERSION@", version[:12]).replace("@PAGES@", json.dumps(PAGES)))
    (site / "files.json").write_text(json.dumps(names, indent=1, sort_keys=True) + "\n")
    for path in sorted(site.iterdir()):
        if path.is_file() and path.suffix != ".gz":
            with open(path, "rb") as src, gzip.GzipFile(str(path) + ".gz", "wb", 9, mtime=0) as out:
                out.write(src.read())


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))

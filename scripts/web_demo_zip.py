#!/usr/bin/env python3
"""Packs a demo folder as the web site's demo ZIP: the files under one
folder, in name order, with a fixed date, so the same data gives the same
bytes (and the same state overlay in the browser).

usage: web_demo_zip.py OUT.zip FOLDER PREFIX
"""
import os
import sys
import zipfile


def main():
    out, folder, prefix = sys.argv[1:4]
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                continue
            info = zipfile.ZipInfo(prefix + "/" + name, date_time=(1996, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The layering rule of CONTRIBUTING.md: the programs and the export reach
the host only through platform/, so none of their files includes an SDL or
POSIX header.

usage: layering.py SOURCE_DIR
"""
import os
import re
import sys

ABOVE = ("toolkit", "fatal", "magazine", "music", "bookreader", "images", "export")
# The C library's POSIX and Linux headers, and SDL's.
HOST = re.compile(r'^\s*#\s*include\s*[<"]((sys|linux|arpa|netinet|net)/[^>"]+|SDL[^>"]*|'
                  r'(unistd|fcntl|dirent|ftw|fts|signal|poll|pthread|spawn|dlfcn|termios|pwd|grp|'
                  r'limits|glob|fnmatch|syslog|sched|semaphore|mqueue|aio|wordexp)\.h)[>"]')


def main(root):
    found = []
    for top in ABOVE:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = HOST.match(line)
                        if m:
                            found.append(f"{os.path.relpath(path, root)}:{number}: includes <{m.group(1)}>")
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} host include(s) above platform/: move the code to platform/host/")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

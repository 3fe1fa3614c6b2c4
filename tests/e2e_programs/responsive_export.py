#!/usr/bin/env python3
"""The responsiveness cases (responsive.py) written out for the browser
build's runner (tests/web/responsive.js): the groups and their steps, the
harness's screens with the emulated time each took, and each program's data
as a ZIP the page opens.

Usage: responsive_export.py HEADLESS_SCRIPT ISSUE_FOLDER ISSUE_LIST BOOK_FOLDER BOOK_LIST OUT_FOLDER"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import responsive as rs  # noqa: E402


def main():
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    tool, *demos, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    rs.export(tool, demos, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

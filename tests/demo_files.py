"""The demo data as its generators write it: the names on their own lists
(demoissue --list, make_books --list; the build writes them), read from the
committed folder. State files a run left beside them are never seen, so
they cannot change a result."""

import os
import shutil


def names(listfile):
    with open(listfile, encoding="latin-1") as f:
        found = [line.rstrip("\n") for line in f if line.strip()]
    if not found:
        raise RuntimeError(f"no names in {listfile} (the build's demo_lists target writes it)")
    return found


def copy(source, listfile, dest):
    """The listed files of source copied into dest (made if needed); returns dest."""
    os.makedirs(dest, exist_ok=True)
    for name in names(listfile):
        shutil.copy2(os.path.join(source, name), os.path.join(dest, name))
    return dest

#!/usr/bin/env python3
"""leafmere from start to quit in a real window under Xvfb: the book
selection, a chapter, the calculator, help, printing a chapter to the text
sink and the Quit tile. Checked on screenshots.

The run gets a copy of the files BOOK_LIST names (the generator's list),
never whatever else lies in the folder.

Usage: bookreader_e2e.py LEAFMERE BOOK_FOLDER BOOK_LIST OUT_FOLDER  (exit 77: skipped)"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402
import issue as iss  # noqa: E402
from xsession import BLUE, FACE_GREY, WHITE, Session, close, require_tools  # noqa: E402


def books(folder):
    """(title, file) of the listed books, sorted as the selection sorts them."""
    found = []
    for name in os.listdir(folder):
        upper = name.upper()
        if not upper.startswith("BOOK") or upper.split(".", 1)[-1] == "BAK" or (upper != "BOOK" and upper[4:5] != "."):
            continue
        lines = iss.read_lines(os.path.join(folder, name))
        found.append((lines[0][:20] if lines else b"", name))
    return sorted(found, key=lambda t: t[0])


def chapters(path):
    """Each chapter's 40 stored lines, as the loader keeps them."""
    out = []
    for line in iss.read_lines(path)[1:]:
        if line == b"$$END$$":
            break
        if line[:1] == b"@":
            out.append([])
            continue
        if not out or len(out[-1]) >= 40:
            continue
        stored = b"" if line[:1] == b"$" or line[1:2] == b"$" else line[:65]
        out[-1].append(stored)
    return [c + [b""] * (40 - len(c)) for c in out]


def main():
    require_tools()
    program, source, names, out = sys.argv[1:5]
    if not os.path.isdir(source):
        print(f"skipped: no folder {source}")
        return 77
    work = tempfile.mkdtemp(prefix="leafmere-e2e-")
    data, prints = os.path.join(work, "books"), os.path.join(work, "print")
    demo_files.copy(source, names, data)
    listed = books(data)
    if len(listed) < 2:
        print(f"skipped: fewer than two books in {source}")
        shutil.rmtree(work, ignore_errors=True)
        return 77
    os.makedirs(prints)
    os.makedirs(os.path.join(work, "c"))
    x = Session(out, "Leafmere")
    x.start_x()
    try:
        run(x, program, data, prints, listed)
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


def text_area_differs(a, b):
    return a.differs(b, 23, 38, 402, 414, step=2) > 0


def run(x, program, data, prints, listed):
    argv = [program, f"--dir={data}", f"--drive-c={os.path.join(os.path.dirname(data), 'c')}",
            "--printer=text", f"--print-dir={prints}", "--scale=1"]
    if not x.launch(argv):
        return

    # Book selection: its title bar, the white list, the titles in order.
    f = x.wait_for("selection", lambda f: close(f.rgb(415, 170), BLUE) and close(f.rgb(390, 250), WHITE),
                   timeout=15, what="the Select book... dialog")
    rows_used = [f.differs(f, 0, 0, 0, 0)] if f else []
    if f:
        for r in range(1, 10):
            y1 = 195 + 10 * r
            ink = sum(1 for yy in range(y1, y1 + 8) for xx in range(225, 385) if not close(f.rgb(xx, yy), WHITE))
            rows_used.append(ink > 0)
        x.check(rows_used[1:len(listed) + 1] == [True] * min(9, len(listed)), "a book's title is missing from the list")
        x.check(not any(rows_used[len(listed) + 1:]), "the list shows more rows than books")

    # Choose the first book: the main screen with its title and chapter 1.
    title, name = listed[0]
    book = chapters(os.path.join(data, name))

    def main_screen(f):
        return (close(f.rgb(620, 10), BLUE) and close(f.rgb(390, 400), WHITE) and close(f.rgb(418, 250), FACE_GREY)
                and sum(1 for yy in range(43, 60) for xx in range(35, 300) if not close(f.rgb(xx, yy), WHITE)) > 10)
    f = x.press(300, 209, "book", main_screen, what=f"the main screen with {title.decode('cp437')!r}", timeout=8)
    if f is not None and close(f.rgb(440, 180), BLUE):  # a load warning: go on
        x.key("y")
        f = x.wait_for("book", main_screen)
    chapter1 = f

    # A chapter from the list: the text area shows another page.
    n = min(3, len(book))
    y = 47 + 21 * (n - 1) + 8
    f = x.press(431 + 60, y, f"chapter{n}", lambda f: text_area_differs(f, chapter1), what=f"chapter {n}")
    page = f

    # The calculator: 2 + 3 x 4 = shows 20 at the right of its display.
    f = x.press(73 + 16, 425 + 16, "calculator", lambda f: close(f.rgb(415, 180), BLUE), what="the calculator")
    for k in ("2", "plus", "3", "x", "4", "equal"):
        x.key(k, after=0.25)
    time.sleep(0.4)
    f = x.shot("calc-20")
    if f:
        def ink(x1, x2):
            return sum(1 for yy in range(210, 220) for xx in range(x1, x2) if not close(f.rgb(xx, yy), FACE_GREY))
        x.check(ink(271 + 72, 271 + 88) > 8, "no two digits at the right end of the calculator's display")
        x.check(ink(271, 271 + 72) == 0, "more than two characters in the calculator's display")
    x.key("Escape")
    x.wait_for("calc-closed", lambda f: not text_area_differs(f, page) and not close(f.rgb(415, 180), BLUE),
               what="the chapter back after the calculator")

    # Help with F1, closed with Esc.
    x.key("F1")
    x.wait_for("help", lambda f: close(f.rgb(445, 130), BLUE), what="the help window")
    x.key("Escape")
    x.wait_for("help-closed", lambda f: not text_area_differs(f, page) and not close(f.rgb(445, 130), BLUE),
               what="the chapter back after help")

    # Print the chapter on screen to the text sink: its 40 lines.
    x.press(25 + 16, 425 + 16, "print-question", lambda f: close(f.rgb(440, 180), BLUE), what="the Print topic... question")
    x.key("y")
    job = None
    deadline = time.time() + 10
    while job is None and time.time() < deadline:
        done = [p for p in os.listdir(prints) if p.endswith(".txt")]
        if done and "Printed to" in x.stdout():
            job = os.path.join(prints, done[0])
        time.sleep(0.2)
    if x.check(job is not None, "no print job in the print folder"):
        with open(job, "rb") as fh:
            printed = fh.read().decode("utf-8").split("\n")
        if printed and printed[-1] == "":
            printed.pop()
        printed = [p.rstrip("\r") for p in printed]
        want = [(ln[1:] if ln[:1] == b"~" else ln).decode("cp437") for ln in book[n - 1]]
        x.check(len(printed) == 40, f"{len(printed)} lines printed, not 40")
        x.check(printed == want, f"the printed chapter differs from chapter {n} of the book")
    x.wait_for("after-print", lambda f: not text_area_differs(f, page), what="the chapter after printing")

    # Quit tile: the program ends at once with status 0.
    x.click(217 + 16, 425 + 16)
    for _ in range(2):
        try:
            x.proc.wait(4)
            break
        except Exception:
            x.xdo("mousedown", "1")
            time.sleep(0.15)
            x.xdo("mouseup", "1")
    status = x.wait_exit(10)
    x.check(status == 0, f"exit status {status}")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""veltmoor from start to quit in a real window under Xvfb: the contents
screen, a section change, a letter jump, an article with its screen shots,
printing to the text sink, the about box, a quality button, the quit
question and the closing text on the terminal. Checked on screenshots.

With --archive=ZIP the program opens the issue straight from that archive,
named as its first argument, and keeps its state files in the overlay under
$XDG_STATE_HOME; the folder then only serves as the expected content.
The run gets a copy of the files ISSUE_LIST names (the generator's list),
never whatever else lies in the folder.

Usage: magazine_e2e.py VELTMOOR ISSUE_FOLDER ISSUE_LIST OUT_FOLDER [--archive=ZIP]  (exit 77: skipped)"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402
import issue as iss  # noqa: E402
from xsession import (BLACK, BLUE, FACE_GREY, WHITE, YELLOW, Session, close,  # noqa: E402
                      require_tools)

# Contents screen.
TITLE_BAR = (400, 95)          # top row of the window's title bar, above the caption
LIST_WHITE = (430, 250)        # right edge of the list, never under text
OUTSIDE_WINDOW = (500, 300)    # background tiles on the contents screen, text area in the viewer


def row_y(r):
    return 199 + 10 * (r - 1) + 5


def tab_x(i):
    return 193 + 66 * (i - 1) + 28


def letter_xy(c):
    i = (ord(c) - ord("A")) % 13 + 1
    return 172 + 20 * i + 8, 151 + 8 if c < "N" else 171 + 8


def front_tab_ok(frame, s):
    """The selected tab stands in front of the frame: grey across its foot, black under the others."""
    ok = True
    for i in range(1, 5):
        x = 193 + 66 * (i - 1) + 20
        want = FACE_GREY if i == s else BLACK
        ok = ok and close(frame.rgb(x, 141), want)
    return ok


def main():
    require_tools()
    program, source, listed, out = sys.argv[1:5]
    archive = next((a.split("=", 1)[1] for a in sys.argv[5:] if a.startswith("--archive=")), None)
    if archive and not os.path.isfile(archive):
        print(f"FAIL: no archive {archive}")
        return 1
    if not os.path.isdir(source) or iss.find(source, "ARTICLES.VMX") is None:
        print(f"skipped: no magazine issue in {source}")
        return 77
    work = tempfile.mkdtemp(prefix="veltmoor-e2e-")
    data, drive_c, prints = (os.path.join(work, n) for n in ("data", "c", "print"))
    demo_files.copy(source, listed, data)
    os.makedirs(drive_c)
    os.makedirs(prints)
    issue = iss.Issue(data)

    # The article to read: one with screen shots, reachable from the first ten
    # rows or by a letter jump to its initial.
    plan = None
    for s, e, art in issue.with_shots():
        initial = chr(issue.sections[s - 1][e - 1][0])
        jump = issue.jump_top(s, initial) if "A" <= initial <= "Z" else None
        if jump and jump[1] == e and e - jump[0] + 1 <= 10:
            plan = (s, e, initial, jump[0])
            break
    if plan is None:
        print("FAIL: the issue has no article with screen shots that a letter jump reaches")
        return 1
    section, entry, letter, top = plan
    article = issue.article(section, entry)
    row = entry - top + 1
    print(f"reading section {section} entry {entry} ({os.path.basename(article.file)}) "
          f"after a jump to {letter!r}; {len(article.shots)} screen shot(s)")

    x = Session(out, "Veltmoor")
    x.start_x()
    try:
        run(x, program, issue, data, drive_c, prints, section, letter, row, article, archive, work)
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


def run(x, program, issue, data, drive_c, prints, section, letter, row, article, archive, work):
    settings = [f"--drive-c={drive_c}", "--printer=text", f"--print-dir={prints}", "--scale=1"]
    state_home = os.path.join(work, "state")

    def state(name):
        """Where the program keeps a state file: beside the issue, or in the archive's overlay."""
        if not archive:
            return os.path.join(data, name)
        found = glob.glob(os.path.join(state_home, "veltmoor", "overlays", "*"))
        return os.path.join(found[0] if len(found) == 1 else os.path.join(state_home, "missing"), name)

    if archive:
        argv = [program, *settings, archive]
    else:
        argv = [program, f"--dir={data}", *settings]
    if not x.launch(argv, {"XDG_STATE_HOME": state_home}):
        return
    if archive and shutil.which("xprop"):
        # The window carries our icon (platform/host/icon.cpp) at 64x64.
        icon = subprocess.run(["xprop", "-id", x.wid, "_NET_WM_ICON"], env=x.env, capture_output=True, text=True,
                              timeout=10).stdout
        x.check("Icon (64 x 64)" in icon, "the window has no 64x64 icon")

    # --- contents screen ---------------------------------------------------------------
    f = x.wait_for("contents", lambda f: close(f.rgb(*TITLE_BAR), BLUE) and close(f.rgb(*LIST_WHITE), WHITE),
                   timeout=15, what="the contents screen")
    x.expect_pixel(f, *TITLE_BAR, BLUE, "contents title bar")
    x.expect_pixel(f, *LIST_WHITE, WHITE, "contents list")
    x.check(front_tab_ok(f, 1), "the Articles tab is not in front at start")
    x.check(f.count(192, 196, 432, 302, YELLOW) == 0, "a row is highlighted before any was chosen")
    x.check(os.path.exists(state("VMRUN.INI")), "VMRUN.INI is not there while the program runs")

    # A row: the yellow bar on the press.
    f = x.press(300, row_y(2), "row2", lambda f: close(f.rgb(430, row_y(2)), YELLOW), what="the highlight of row 2")
    x.expect_pixel(f, 430, row_y(1), WHITE, "row 1 after choosing row 2")
    x.expect_pixel(f, 194, row_y(2), YELLOW, "left end of the highlight")

    # Section change: the tab comes to the front, the list is redrawn, no highlight.
    if section == 1:
        other = 2
        f = x.press(tab_x(other), 132, "tab-other", lambda f: front_tab_ok(f, other), what=f"tab {other} in front")
        x.check(f.count(192, 196, 432, 302, YELLOW) == 0, "the highlight survived the section change")
    before = x.press(tab_x(section), 132, "tab", lambda f: front_tab_ok(f, section) and f.count(192, 196, 432, 302, YELLOW) == 0,
                        what=f"tab {section} in front without a highlight")
    list_before = before.region(192, 196, 432, 302) if before else b""

    # The wheel: a notch down moves the list like its arrow, a notch up brings it back.
    if len(issue.sections[section - 1]) > 10:
        x.wheel(300, row_y(5), "wheel-down", lambda f: f.region(192, 196, 432, 302) != list_before,
                what="the list moved by a wheel notch")
        x.wheel(300, row_y(5), "wheel-up", lambda f: f.region(192, 196, 432, 302) == list_before, down=False,
                what="the list back after a notch the other way")

    # Letter jump: the list moves so that the entry sits in its row, nothing highlighted.
    if row == 1 and issue.jump_top(section, letter)[0] == 1:
        x.click(*letter_xy(letter))
        time.sleep(0.5)
        f = x.shot(f"jump-{letter}")
        x.check(f.region(192, 196, 432, 302) == list_before, "a jump to the first entry changed the list")
    else:
        f = x.press(*letter_xy(letter), f"jump-{letter}", lambda f: f.region(192, 196, 432, 302) != list_before,
                    what=f"the list moved by the jump to {letter!r}")
    x.check(f.count(192, 196, 432, 302, YELLOW) == 0, "the jump left a highlight")
    x.press(300, row_y(row), "chosen", lambda f: close(f.rgb(430, row_y(row)), YELLOW), what=f"the highlight of row {row}")
    x.move(600, 20)
    contents = x.shot("contents-chosen")

    # --- the article ---------------------------------------------------------------------
    def viewer_shown(f):
        return (close(f.rgb(*OUTSIDE_WINDOW), WHITE) and close(f.rgb(545, 46), BLUE)
                and sum(1 for yy in range(76, 92) for xx in range(96, 300) if not close(f.rgb(xx, yy), WHITE)) > 10)
    f = x.press(320, 325, "viewer", viewer_shown, what="the article viewer with its text", timeout=6)  # View
    x.check(os.path.exists(os.path.join(drive_c, "VMCDTMP.TMP")), "no swap file C:\\VMCDTMP.TMP while the viewer is open")
    x.move(600, 20)
    f = x.shot("viewer-text")
    dark = sum(1 for yy in range(384, 397) for xx in range(376, 540) if f and f.rgb(xx, yy) in (0x000000, 0x515151, 0x555555))
    x.check(dark > 20, "no \"View Screen Shots...\" button on an article that lists screen shots")
    text_dark = sum(1 for yy in range(76, 92) for xx in range(96, 300) if f and not close(f.rgb(xx, yy), WHITE))
    x.check(text_dark > 10, "the article's first line is not drawn")
    viewer = f

    # Printing to the text sink.
    f = x.press(154 + 30, 362 + 20, "print-question", lambda f: close(f.rgb(440, 180), BLUE), what="the Print... question")
    x.key("y")
    job = None
    deadline = time.time() + 10
    while job is None and time.time() < deadline:
        done = [n for n in os.listdir(prints) if n.endswith(".txt")]
        if done and "Printed to" in x.stdout():
            job = os.path.join(prints, done[0])
        time.sleep(0.2)
    if x.check(job is not None, "no print job in the print folder"):
        with open(job, "rb") as fh:
            printed = fh.read().decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
        want = "Printed from Veltmoor " + issue.identity.decode("cp437")
        x.check(printed[0] == want, f"first printed line is {printed[0]!r}, not {want!r}")
        x.check(printed[1] == 'Please refer to "The Boring Legal Bit" for legal info', f"second line {printed[1]!r}")
        body = [ln for ln in article.lines[2 + len(article.shots):] if ln.strip()]
        if body:
            first = body[0][:70].decode("cp437")
            first = first[1:] if first.startswith("~") else first
            first = first[1:] if first.startswith("`") else first
            x.check(any(p.rstrip() == first.rstrip() for p in printed), f"the body line {first!r} was not printed")
    f = x.wait_for("after-print", lambda f: f.region(168, 160, 472, 330) == viewer.region(168, 160, 472, 330),
                   what="the viewer back after printing")

    # Screen shots, one after another; each checked against its file.
    x.click(373 + 40, 382 + 8)
    first = True
    for i, name in enumerate(article.shots, 1):
        planar = name.startswith("!")
        decoded = iss.decode_pcx(iss.find(data, name), planar)
        if planar:
            w, h, rows = decoded
            points = [(px, py, iss.EGA16[v & 15]) for px, py, v in iss.uniform_points(rows, w, h)]
            where = [(px, py) for px, py, _ in points]
        else:
            w, h, rows, pal = decoded
            points = [(px, py, iss.dac_rgb(pal[3 * v], pal[3 * v + 1], pal[3 * v + 2]))
                      for px, py, v in iss.uniform_points(rows, w, h)]
            where = [(px, py) for px, py, _ in points]  # the saved PNG is 320x200

        def shows(f, points=points, where=where, w=w, h=h):
            return (f.w, f.h) == (w, h) and f.region(0, 0, w - 1, h - 1) != viewer.region(0, 0, w - 1, h - 1) and all(
                close(f.rgb(*wh), c, 8) for wh, (_, _, c) in zip(where, points))
        what = f"screen shot {i} ({name}, {len(points)} sample points)"
        if first:
            f = x.wait_for(f"shot{i}", shows, timeout=4, what=what, quiet=True)
            if not shows(f):  # the click on the button was lost: once more
                x.click(373 + 40, 382 + 8)
                f = x.wait_for(f"shot{i}", shows, timeout=8, what=what)
            first = False
        else:
            f = x.wait_for(f"shot{i}", shows, timeout=8, what=what)
        x.key("space")
    f = x.wait_for("viewer-again", lambda f: close(f.rgb(*OUTSIDE_WINDOW), WHITE) and close(f.rgb(545, 46), BLUE),
                   what="the viewer after the screen shots")
    x.check(not os.path.exists(os.path.join(drive_c, "VMCDTMP2.TMP")), "C:\\VMCDTMP2.TMP left after the screen shots")

    # Go Back: the contents screen as it was, highlight included.
    f = x.press(84 + 30, 362 + 20, "back", lambda f: close(f.rgb(430, row_y(row)), YELLOW) and close(f.rgb(*TITLE_BAR), BLUE),
                   what="the contents screen after Go Back")
    # (Dark grey is DAC 8 again after the pictures' mode change: a small shift.)
    x.check(f.differs(contents, 159, 60, 483, 385) == 0, "the contents screen did not come back as it was")
    x.check(not os.path.exists(os.path.join(drive_c, "VMCDTMP.TMP")), "the viewer's swap file was not deleted")

    # --- About box -------------------------------------------------------------------------
    f = x.press(386 + 25, 400 + 15, "about", lambda f: close(f.rgb(470, 73), BLUE), what="the About box")
    x.check(os.path.exists(os.path.join(drive_c, "VMCDTMP.TMP")), "no swap file while the About box is open")
    f = x.press(435, 345, "about-closed", lambda f: f.differs(contents, 159, 60, 483, 385, step=2) == 0,
                   what="the contents screen after the About box")

    # --- A quality button writes VM.INI ------------------------------------------------------
    vm_ini = state("VM.INI")

    def high_rate():
        return os.path.exists(vm_ini) and open(vm_ini, "rb").read().strip() == b"18000"
    for _ in range(3):
        x.click(367, 430)  # high quality
        deadline = time.time() + 3
        while time.time() < deadline and not high_rate():
            time.sleep(0.2)
        if high_rate():
            break
    x.check(os.path.exists(vm_ini) and open(vm_ini, "rb").read().strip() == b"18000",
            "VM.INI does not hold 18000 after the high-quality button")

    # The window shows what the program's screen holds (grabbed last: the
    # grab disturbs SDL's clicks).
    x.move(600, 20)
    f = x.shot("before-quit")
    x.xdo("mousemove", "1", "1")
    time.sleep(0.3)
    w = x.window_shot("before-quit")
    if f is not None and w is not None:
        # The driver's arrow stays where the pointer left the window, at 0, 0.
        differ = f.differs(w, 0, 0, 639, 479, step=2, skip=(0, 0, 20, 26))
        x.check(differ == 0, f"{differ} sampled pixels of the window differ from the program's screen")

    # --- Quit -------------------------------------------------------------------------------------
    f = x.press(195 + 25, 400 + 15, "quit-question", lambda f: close(f.rgb(415, 180), BLUE), what="the Exit to DOS... box")
    for _ in range(3):
        x.click(270, 288)  # Ok
        try:
            x.proc.wait(3)
            break
        except Exception:
            pass
    status = x.wait_exit(20)
    x.check(status == 0, f"exit status {status}")
    terminal = x.stdout()
    for line in issue.next_text[:25]:
        text = line.decode("cp437")[:77].rstrip()
        if text:
            x.check(text in terminal, f"the closing line {text!r} is not on the terminal")
    x.check(not os.path.exists(state("VMRUN.INI")), "VMRUN.INI left after a normal end")
    if archive:
        x.check(not os.path.exists(os.path.join(state_home, "missing")) and os.path.isdir(os.path.dirname(state("VM.INI"))),
                "no single overlay folder under $XDG_STATE_HOME")
    x.check(os.path.exists(vm_ini), "VM.INI was removed")
    x.check(os.listdir(drive_c) == [], f"files left on drive C: {os.listdir(drive_c)}")
    with open(os.path.join(x.out, "terminal.txt"), "w") as fh:
        fh.write(terminal)


if __name__ == "__main__":
    sys.exit(main())

"""Responsiveness of both programs in the real window: a table of cases,
each an input and the finished screen it must lead to.

The same input runs twice. On the headless harness (headless_script) it
gives each case's finished screen and the emulated time the program charged
for the work. In the SDL window under a private Xvfb (input through XTest,
as xdotool gives it; the window's pixels read back every few milliseconds)
the screen must come to exactly that picture, the pointer left out, within
a generous deadline; the benchmark (bench/responsive.py) times the same
cases from the input to the last change of the screen. Cases run in groups,
each group in one program session that starts with the launch.

Input steps of a case, as the window gets them ("!" marks the input the case
is timed from):
  move X Y | press | release | key NAME     one input each
  wheel N [motion]                          N notches at once (N > 0 towards the user), with a
                                            one-pixel move before each one when asked
  tap                                       press and release back to back
  hold S                                    press, S seconds, release (timed from the release)
  rest S                                    nothing happens for S seconds
On the harness each input is given on its own and the program left to
settle after it: a notch, a tap, a press all count there as the case says
they must in the window."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import zipfile

import demo_files
import issue as iss
from xsession import Pixels, XClient

# Left out of every comparison: the pointer, drawn by the window (the
# driver's arrow) or by the program itself, around its hot spot.
POINTER_BOX = (-2, -2, 18, 24)
# Where a window of 640x480 opens on the 1024x768 server (centred).
WINDOW_AT = (192, 144)
# Beyond the emulated time charged: a loaded machine keeps to it, a host
# that waits where the program works does not.
DEADLINE = 3.0


class Case:
    """One input and the screen it leads to.

    expect: the name of an earlier case (or of its ".pre" screen) whose
        screen this one must come back to, instead of the harness's own;
        for cases where nothing may change.
    ref: the harness's input, when the window's cannot be given there as it is.
    snap: the harness takes its screen in the middle of work (a print running).
    moving: for a held arrow, the rectangles that scroll: they must show one
        of the states the harness passed through with the arrow held, at
        least two steps on; the rest of the screen as the harness left it.
    check: run once the screen is reached; returns what is wrong, or None.
    recover: input that brings the window to the case's screen however it
        failed, so that the cases after it still start where the harness
        does; patience: how long the screen is waited for after it (a late
        screen that does come keeps the cases after it in step)."""

    def __init__(self, name, steps, ref=None, expect=None, snap=False, deadline=DEADLINE, moving=None, check=None,
                 recover=None, patience=6.0, settle=0.15, frame=None):
        self.name, self.steps, self.ref, self.expect = name, steps, ref, expect
        self.snap, self.deadline, self.moving, self.check = snap, deadline, moving or [], check
        self.recover, self.patience = recover, patience
        # A part drawn before the rest (a window's frame before its text), timed on its own.
        self.frame = frame
        # Once the screen is reached, a person's next input comes a moment later.
        self.settle = settle
        self.restart = False  # the first of a group after the first: a new program session
        timed = [i for i, s in enumerate(steps) if s.startswith("!")]
        self.timed = timed[0] if timed else None
        # Input before the timed one: the window must show its result first.
        self.has_pre = self.timed is not None and self.timed > 0 and any(
            not s.startswith("rest") for s in steps[:self.timed])

    # --- on the harness ---------------------------------------------------------------
    def harness(self):
        lines = ["restart"] if self.restart else []
        for i, step in enumerate(self.steps):
            if i == self.timed and self.has_pre:
                lines.append(f"shot {self.name}.pre")
            if self.ref is None or i < self.timed:
                lines += harness_lines(step, self.name)
        if self.ref is not None:
            lines += self.ref
        lines.append(("snap " if self.snap else "shot ") + self.name)
        return lines


def harness_lines(step, name):
    t = "!" if step.startswith("!") else ""
    op, *a = step.lstrip("!").split()
    if op in ("move", "press", "release", "key"):
        return [f"{t}{op} {' '.join(a)}".rstrip(), "idle"]
    if op == "wheel":
        n = int(a[0])
        return [f"{t}wheel {1 if n > 0 else -1}", "idle"] * abs(n)
    if op == "tap":
        return [f"{t}press", "idle", f"{t}release", "idle"]
    if op == "hold":
        # Held longer than in the window: every state the window may stop at is recorded.
        return ["press", f"record {int(float(a[0]) * 1000) + 1500} {name}-held", f"{t}release"]
    if op == "rest":
        return []
    raise ValueError(f"no step {step!r}")


def run_harness(tool, program, out, args, cases):
    """Runs the cases on the harness; {name: (work_us, first_us)}."""
    os.makedirs(out, exist_ok=True)
    script = "\n".join(line for c in cases for line in c.harness()) + "\n"
    with open(os.path.join(out, "script.txt"), "w") as f:
        f.write(script)
    r = subprocess.run([tool, program, out, *args], input=script, capture_output=True, text=True, timeout=600)
    figures = {}
    for line in r.stdout.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "shot":
            figures[parts[1]] = (int(parts[2]), int(parts[3]))
    if r.returncode != 0:
        raise RuntimeError(f"headless_script {program} failed ({r.returncode}): {r.stderr.strip()}")
    return figures


def held_state_names(frames, case):
    """The harness's screens (names in frames, no ".ppm") of the distinct
    states of the scrolled part while held, the first one the screen before
    the press."""
    names = [case.name + ".pre"]
    last = Pixels.from_ppm(os.path.join(frames, names[0] + ".ppm"))
    for n in sorted(n for n in os.listdir(frames) if n.startswith(case.name + "-held-")):
        p = Pixels.from_ppm(os.path.join(frames, n))
        if not all(p.same(last, r) for r in case.moving):
            names.append(n[:-len(".ppm")])
            last = p
    return names


# --- in the window -------------------------------------------------------------------------
class Outcome:
    def __init__(self, case):
        self.case = case
        self.reached = None   # seconds from the input to the finished screen (None: never)
        self.first = None     # to the first change of the screen
        self.last = None      # to the last change
        self.framed = None    # to the case's frame (Case.frame) as it must look
        self.out_of_step = False
        self.errors = []


class WindowRun:
    """Runs cases in one program's window and judges each on its screen."""

    def __init__(self, x, frames, figures, bench=False, log=print):
        self.x, self.frames, self.figures, self.bench, self.log = x, frames, figures, bench, log
        self.screen = XClient(x.display)
        self.pointer = (320, 240)
        self.cache = {}
        self.points_of = {}
        self.outcomes = []

    def expected(self, name):
        if name not in self.cache:
            self.cache[name] = Pixels.from_ppm(os.path.join(self.frames, name + ".ppm"))
        return self.cache[name]

    def grab(self):
        return self.screen.grab(self.x.wx, self.x.wy)

    def masks(self, points):
        return [(px + POINTER_BOX[0], py + POINTER_BOX[1], px + POINTER_BOX[2], py + POINTER_BOX[3])
                for px, py in points]

    # The input, as xdotool gives it (XTest); each step returns the moment
    # the X server had its last event.
    def step(self, step):
        op, *a = step.lstrip("!").split()
        x, xc = self.x, self.screen
        if op == "move":
            self.pointer = (int(a[0]), int(a[1]))
            xc.move(x.wx + self.pointer[0], x.wy + self.pointer[1])
        elif op in ("press", "release"):
            xc.button(1, op == "press")
        elif op == "key":
            xc.key(a[0])
        elif op == "wheel":
            n = int(a[0])
            for k in range(abs(n)):
                if a[1:] == ["motion"]:
                    xc.move_by(1 if k % 2 == 0 else -1, 0)
                xc.click(5 if n > 0 else 4)
        elif op == "tap":
            xc.click(1)
        elif op == "hold":
            xc.button(1, True)
            time.sleep(float(a[0]))
            xc.button(1, False)
        elif op == "rest":
            time.sleep(float(a[0]))
        return time.monotonic()

    def matches(self, case, frame, masks, name=None):
        want = self.expected(name or case.expect or case.name)
        if not frame.same(want, masks=masks + case.moving):
            return False
        # A held arrow: the scrolled part as one of the states the harness
        # passed through, two steps on at least.
        return not case.moving or any(all(frame.same(state, r, masks) for r in case.moving)
                                      for state in self.held_states(case)[2:])

    def held_states(self, case):
        key = case.name + "-held"
        if key not in self.cache:
            self.cache[key] = [self.expected(n) for n in held_state_names(self.frames, case)]
        return self.cache[key]

    def wait_for(self, name, deadline, masks):
        """The screen a case starts from, as the harness had it."""
        end = time.monotonic() + deadline
        want = self.expected(name)
        while True:
            frame = self.grab()
            if frame is not None and frame.same(want, masks=masks):
                return frame
            if time.monotonic() >= end:
                return None
            time.sleep(0.005)

    def steps(self, steps):
        for step in steps:
            self.step(step)
            if not step.startswith("rest"):
                time.sleep(0.12)  # as a person's separate inputs come

    def run_case(self, case, launch):
        out = Outcome(case)
        work_us = self.figures.get(case.name, (0, -1))[0]
        points = [self.pointer]
        before = None
        if case.timed is None:  # the launch: the window opens where it is looked at
            self.x.wx, self.x.wy = WINDOW_AT
            before = self.grab()
            t0 = launch()
        else:
            for i, step in enumerate(case.steps):
                if i == case.timed:
                    if case.has_pre:
                        before = self.wait_for(case.name + ".pre", 6.0, self.masks(points))
                        if before is None:
                            out.errors.append("the screen before the input never came to the harness's "
                                              "(the window is out of step with it)")
                            out.out_of_step = True
                            self.keep(case.name + ".pre", self.grab())
                    before = before or self.grab()
                    t0 = self.step(step)
                else:
                    self.steps([step])
                points.append(self.pointer)
        self.points_of[case.name] = points
        if case.expect:
            points = points + self.points_of.get(case.expect.split(".")[0], [])
        masks = self.masks(points)
        deadline = case.deadline + work_us / 1e6
        quiet = 0.3
        prev = before
        frame = None
        while True:
            frame = self.grab()
            now = time.monotonic()
            if frame is None:
                break
            if prev is not None and not frame.same(prev, masks=masks):
                out.last = now - t0
                if out.first is None:
                    out.first = out.last
            prev = frame
            if case.frame and out.framed is None and frame.same(self.expected(case.name), case.frame, masks):
                out.framed = now - t0
            if out.reached is None and self.matches(case, frame, masks):
                out.reached = now - t0
                if not self.bench or case.settle == 0:
                    break
            if self.bench and out.reached is not None and now - t0 - (out.last or 0) >= quiet:
                break
            # The benchmark waits as long as the cases after it would.
            if now - t0 > (max(deadline, case.patience) if self.bench else deadline):
                break
            time.sleep(0.002)  # a look every few milliseconds leaves the cores to the program and X
        if out.reached is None:
            out.errors.append(f"the finished screen did not come within {deadline:.1f} s")
            self.keep(case.name, frame)
        elif out.reached > deadline:
            out.errors.append(f"the finished screen came after {out.reached:.1f} s, not within {deadline:.1f} s")
        if out.reached is None and (case.recover or case.patience > 6.0):
            # In step again for the cases that follow.
            self.steps(case.recover or [])
            points.append(self.pointer)
            masks = self.masks(points)
            if self.wait_for(case.expect or case.name, case.patience, masks) is None:
                out.errors.append("the input meant to bring the window back in step did not")
        if case.check and out.reached is not None:
            problem = case.check()
            if problem:
                out.errors.append(problem)
        for e in out.errors:
            self.x.fail(f"{case.name}: {e}")
        if not self.bench:
            time.sleep(case.settle)
        self.log(f"{case.name}: " + (f"{out.reached * 1000:.0f} ms" if out.reached is not None else "never") +
                 f" (the harness charged {work_us / 1000:.1f} ms)")
        return out

    def keep(self, name, frame):
        """The window's screen and the harness's, for people to compare."""
        if frame is None:
            return
        frame.save(os.path.join(self.x.out, f"{name}-window.png"))
        path = os.path.join(self.frames, name + ".ppm")
        if os.path.exists(path):
            subprocess.run(["convert", path, os.path.join(self.x.out, f"{name}-harness.png")], check=False)


# --- the fixtures ----------------------------------------------------------------------------
def index_line(title, name):
    return f"{title[:29]:<30}{name}"


def article_lines(title, n):
    """n lines: the title, an empty second line, then numbered lines of
    changing length, so that every scroll shows."""
    words = "the quick brown fox jumps over the lazy dog while the moor stays quiet".split()
    lines = [f"~{title}", ""]
    for k in range(3, n + 1):
        lines.append(f"{k:4d}  " + " ".join(words[j % len(words)] for j in range(k, k + 2 + k % 9)))
    return lines[:n]


def write_dos(path, lines):
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))


ARTICLE_SIZES = (10, 44, 200)


def magazine_fixture(demo, listed, work):
    """The demo issue with articles of 10, 44 and 200 lines in the first
    rows of Articles, and an article with screen shots of both kinds in the
    fourth; the 2110-line article stays third in Cheats."""
    data = os.path.join(work, "issue")
    demo_files.copy(demo, listed, data)
    issue = iss.Issue(data)
    # Screen shots of both kinds, so that "next" changes the video mode too.
    s, e, art = next(t for t in issue.with_shots() if len({n.startswith("!") for n in t[2].shots}) == 2)
    shots = (issue.sections[s - 1][e - 1], art)
    rows = []
    for n in ARTICLE_SIZES:
        write_dos(os.path.join(data, f"L{n}.TXT"), article_lines(f"An article of {n} lines", n))
        rows.append(index_line(f"Article of {n} lines", f"L{n}"))
    rows.append(shots[0].decode("cp437"))
    path = iss.find(data, "ARTICLES.VMX")
    old = [ln.decode("cp437") for ln in iss.read_lines(path)]
    write_dos(path, rows + old)
    cheats = iss.Issue(data).article(3, 3)
    assert len(cheats.lines) >= 2100, "the demo's longest article is no longer third in Cheats"
    return data, len(shots[1].shots)


def books_fixture(demo, listed, work, extra=9):
    """The demo books and extra small ones, so that the book list scrolls."""
    data = demo_files.copy(demo, listed, os.path.join(work, "books"))
    for i in range(extra):
        write_dos(os.path.join(data, f"BOOK.{i + 4:03d}"),
                  [f"Zz Spare Book {i + 4:02d}", "@Only chapter", f"Book {i + 4}, its only page.", "$$END$$"])
    return data


class PrintJob:
    """A check: one text job in the print folder, of lines in [least, below)."""

    def __init__(self, folder, least, below):
        self.folder, self.least, self.below = folder, least, below

    def __call__(self):
        jobs = [n for n in os.listdir(self.folder) if n.endswith(".txt")]
        if len(jobs) != 1:
            return f"{len(jobs)} print jobs in the print folder, not one"
        with open(os.path.join(self.folder, jobs[0]), "rb") as f:
            lines = f.read().count(b"\n")
        return None if self.least <= lines < self.below else \
            f"the cancelled job holds {lines} lines: it was not cancelled"

    def describe(self):
        return {"print_job": {"least": self.least, "below": self.below}}


# --- the cases ---------------------------------------------------------------------------------
def mv(p):
    return f"move {p[0]} {p[1]}"


def click(p):
    """A click timed from its release, the moment a button acts."""
    return [mv(p), "press", "!release"]


def firm_click(p):
    """A slow click, taken however the program waits."""
    return [mv(p), "rest 0.2", "hold 0.3"]


def notches(n):
    """Notches one at a time, each taken before the next (the way back in
    step after a case whose notches were lost)."""
    return [f"wheel {1 if n > 0 else -1}", "rest 0.3"] * abs(n)


def hold(p, seconds=0.8):
    """An arrow held until its list has come to its end."""
    return [mv(p), f"hold {seconds}"]


def launch_case(group):
    return Case(f"launch-{group}", [])


# veltmoor's screen places.
def ROW(r):
    return (300, 204 + 10 * (r - 1))


def TAB(i):
    return (220 + 66 * (i - 1), 133)


LIST_UP, LIST_AREA, LETTER_A, VIEW = (441, 204), (300, 250), (200, 159), (320, 328)
VIEWER_DOWN, TEXT_AREA = (544, 339), (300, 200)
GO_BACK, PRINT, SHOTS = (115, 380), (185, 380), (413, 390)
MESSAGE_OK, PRINT_CANCEL = (300, 288), (300, 288)  # the question's No lies under the progress box's Cancel
ABOUT, ABOUT_BACK = (416, 418), (437, 344)
# The viewer's picture buttons, drawn with its frame before the article is read.
VIEWER_FRAME = (84, 362, 290, 400)
# The viewer's page and its thumb: what a held arrow scrolls.
VIEWER_SCROLLED = [(90, 77, 535, 346), (536, 94, 552, 331)]


def veltmoor_groups(shots, prints):
    """Groups of cases, each group in a program session of its own (its
    first case the launch): a group whose look went wrong for good (an arrow
    left pressed) leaves the next one alone."""
    def tap(name, row):
        return Case(name, [mv(ROW(row)), "rest 1.5", "!tap"], recover=firm_click(ROW(row)))

    def keys(*names):
        return [f"key {n}" for n in names]

    articles = [
        tap("tap-row1", 1),
        Case("view-10", click(VIEW), frame=VIEWER_FRAME),
        # Ten lines cannot move: the arrow looks as before once released,
        # after a click and after a tap.
        Case("viewer-arrow-still", click(VIEWER_DOWN), expect="view-10"),
        Case("viewer-arrow-tap", [mv(VIEWER_DOWN), "rest 1.5", "!tap"], expect="view-10"),
        Case("esc-back", ["!key Escape"]),
        tap("tap-row2", 2),
        Case("view-44", click(VIEW), frame=VIEWER_FRAME),
        Case("wheel-viewer", [mv(TEXT_AREA), "!wheel 2"], recover=keys("Prior", *["Down"] * 6)),
        Case("wheel-viewer-motion", ["!wheel -2 motion"], recover=keys("Prior", "Prior")),
        Case("line-down", ["!key Down"]),
        Case("page-down", ["!key Next"]),
        Case("page-up", ["!key Prior"]),
        Case("held-arrow", [mv(VIEWER_DOWN), "!hold 0.8"], moving=VIEWER_SCROLLED, recover=keys(*["Down"] * 11)),
        Case("esc-back-44", ["!key Escape"]),
        tap("tap-row3", 3),
        Case("view-200", click(VIEW), frame=VIEWER_FRAME, patience=60.0),
        Case("page-down-200", ["!key Next"]),
        Case("go-back", click(GO_BACK)),
        tap("tap-row4", 4),
        Case("view-shots", click(VIEW)),
        Case("shots-first", click(SHOTS)),
    ]
    articles += [Case(f"shots-next{i}", ["!key space"]) for i in range(2, shots + 1)]
    articles += [
        Case("shots-back", ["!key space"]),
        Case("go-back-shots", click(GO_BACK)),
    ]
    return [
        # The up arrow of a list at its top: nothing moves, the arrow looks
        # as before (a group of its own: a look left pressed stays).
        ("arrow", [Case("list-arrow-still", click(LIST_UP), expect="launch-arrow"),
                   Case("list-arrow-tap", [mv(LIST_UP), "rest 1.5", "!tap"], expect="launch-arrow")]),
        ("list", [
            Case("wheel-list", [mv(LIST_AREA), "!wheel 3"],
                 recover=firm_click(LETTER_A) + [mv(LIST_AREA)] + notches(3)),
            Case("wheel-list-motion", ["!wheel -3 motion"], recover=firm_click(LETTER_A)),
        ]),
        ("articles", articles),
        ("long", [
            Case("cheats", click(TAB(3))),
            Case("row3-cheats", click(ROW(3))),
            Case("view-2110", click(VIEW), patience=150.0),  # the truncation notice
            Case("notice-ok", click(MESSAGE_OK)),
            Case("page-down-2110", ["!key Next"]),
            Case("print-question", click(PRINT)),
            # The box while the 2000 lines go out, Cancel pressed as soon as it shows.
            Case("print-progress", [mv(PRINT_CANCEL), "!key y"], ref=["!key y", "run 20"], snap=True, settle=0),
            Case("print-cancel-press", ["!press"], ref=["!press", "run 30"], snap=True),
            # The header's three lines, the kept 2000 and the form feed.
            Case("print-cancel", ["!release"], check=PrintJob(prints, 3, 2004)),
            Case("esc-back-2110", ["!key Escape"]),
            Case("about", click(ABOUT)),
            Case("about-back", click(ABOUT_BACK)),
        ]),
    ]


# leafmere's screen places.
def BOOK_ROW(r):
    return (300, 199 + 10 * r)


def HEADING(n, first=1):
    return (491, 55 + 21 * (n - first))


BOOKS_UP, BOOKS_AREA = (402, 209), (300, 250)
CHAPTERS_UP, CHAPTERS_DOWN, CHAPTERS_AREA = (618, 54), (618, 455), (520, 250)
CALC, ABOUT_BOOKS, ABOUT_BOOKS_OK = (89, 441), (330, 451), (400, 298)
CHAPTERS_SCROLLED = [(421, 36, 609, 471)]


def leafmere_groups():
    return [("books", [
        Case("wheel-books", [mv(BOOKS_AREA), "!wheel 3"], recover=hold(BOOKS_UP) + [mv(BOOKS_AREA)] + notches(3)),
        Case("wheel-books-motion", ["!wheel -3 motion"], recover=hold(BOOKS_UP)),
        # At the top of the list the up arrow cannot move it.
        Case("books-arrow-still", click(BOOKS_UP), expect="wheel-books-motion"),
        # The choice is made on the press.
        Case("book-choice", [mv(BOOK_ROW(1)), "!press"]),
        Case("chapter-heading", ["release", mv(HEADING(3)), "press", "!release"]),
        Case("wheel-chapters", [mv(CHAPTERS_AREA), "!wheel 2"],
             recover=hold(CHAPTERS_UP) + [mv(CHAPTERS_AREA)] + notches(2)),
        Case("wheel-chapters-motion", ["!wheel -2 motion"], recover=hold(CHAPTERS_UP)),
        # The chapter list's arrow pages through the headings.
        Case("held-chapters-arrow", [mv(CHAPTERS_DOWN), "!hold 0.8"], moving=CHAPTERS_SCROLLED,
             recover=hold(CHAPTERS_DOWN)),
        Case("tap-heading", [mv(HEADING(6, first=5)), "rest 1.5", "!tap"], recover=firm_click(HEADING(6, first=5))),
        Case("calculator", click(CALC)),
        Case("calculator-sum", ["key 2", "key plus", "key 3", "key x", "key 4", "!key equal"]),
        Case("calculator-close", ["!key Escape"]),
        Case("help", ["!key F1"]),
        Case("help-close", ["!key Escape"]),
        Case("about", click(ABOUT_BOOKS)),
        Case("about-ok", click(ABOUT_BOOKS_OK)),
        # At the end of the list the down arrow cannot move it.
        Case("chapters-arrow-still", click(CHAPTERS_DOWN), expect="about-ok"),
        Case("chapters-arrow-tap", [mv(CHAPTERS_DOWN), "rest 1.5", "!tap"], expect="about-ok"),
    ])]


def with_launches(groups):
    return [(g, [launch_case(g)] + cases) for g, cases in groups]


def run_harness_groups(tool, program, out, args, groups):
    cases = []
    for k, (_, group) in enumerate(groups):
        if k:
            group[0].restart = True
        cases += group
    return run_harness(tool, program, out, args, cases)


def run_program(x, argv, title, groups, frames, figures, bench=False, log=print):
    """Each group in a program session of its own: launched (its first
    case), its cases run in the window, ended by SIGTERM."""
    x.title = title
    outcomes = []
    for _, cases in groups:
            # The pointer where the harness has it: the middle of the window to come.
        x.xdo("mousemove", str(WINDOW_AT[0] + 320), str(WINDOW_AT[1] + 240))
        time.sleep(0.1)

        def launch():
            t0 = time.monotonic()
            x.start(argv)
            return t0
        run = WindowRun(x, frames, figures, bench, log)
        outcomes.append(run.run_case(cases[0], launch))
        if x.find_window():
            if (x.wx, x.wy) != WINDOW_AT:
                x.fail(f"the window opened at {x.wx}, {x.wy}, not {WINDOW_AT}: the launch was looked for elsewhere")
            outcomes += [run.run_case(c, None) for c in cases[1:]]
        if x.proc.poll() is None:
            x.proc.terminate()
            try:
                x.proc.wait(10)
            except subprocess.TimeoutExpired:
                x.fail(f"{title} did not end at SIGTERM")
                x.proc.kill()
                x.proc.wait()
        run.screen.close()
    return outcomes


def prepare(tool, demos, work):
    """The fixtures (from demos: the issue's folder and the generator's list
    of its files, the same for the books), the programs' settings and both
    harness runs: [(program, title, settings, groups, frames, figures)]."""
    issue, shots = magazine_fixture(demos[0], demos[1], work)
    books = books_fixture(demos[2], demos[3], work)
    plans = []
    for program, title, data, groups in (
            ("veltmoor", "Veltmoor", issue, veltmoor_groups(shots, os.path.join(work, "print-veltmoor"))),
            ("leafmere", "Leafmere", books, leafmere_groups())):
        groups = with_launches(groups)
        drive_c, prints = os.path.join(work, f"c-{program}"), os.path.join(work, f"print-{program}")
        frames = os.path.join(work, f"frames-{program}")
        os.makedirs(drive_c)
        os.makedirs(prints)
        settings = [f"--dir={data}", f"--drive-c={drive_c}", "--printer=text", f"--print-dir={prints}", "--scale=1"]
        # The harness on a copy of its own: its state files and print jobs are not the window's.
        own = os.path.join(work, f"harness-{program}")
        shutil.copytree(data, os.path.join(own, "data"))
        harness_settings = [f"--dir={os.path.join(own, 'data')}", f"--drive-c={own}", "--printer=text",
                            f"--print-dir={os.path.join(own, 'print')}"]
        figures = run_harness_groups(tool, program, frames, harness_settings, groups)
        missing = [c.name for _, g in groups for c in g if c.name not in figures]
        if missing:
            raise RuntimeError(f"the harness made no screen for {', '.join(missing)}")
        plans.append((program, title, settings, groups, frames, figures))
    return plans


# --- for the page --------------------------------------------------------------------------------
def zip_folder(folder, path, prefix):
    """The folder's files as a ZIP under one folder, in name order, with a
    fixed date: the same data gives the same bytes."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(os.listdir(folder)):
            if os.path.isfile(os.path.join(folder, name)):
                info = zipfile.ZipInfo(f"{prefix}/{name}", date_time=(1996, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                with open(os.path.join(folder, name), "rb") as f:
                    z.writestr(info, f.read())


def export(tool, demos, out):
    """The cases for the browser build (tests/web/responsive.js) from the
    same table and the same harness runs: out/cases.json (each program's
    groups, each case's steps, what judges its screen and the emulated time
    charged), the harness's screens (out/frames-PROGRAM/*.ppm) and each
    program's data as a ZIP the page opens (?data=)."""
    work = tempfile.mkdtemp(prefix="responsive-export-")
    try:
        programs = []
        for program, title, settings, groups, frames, figures in prepare(tool, demos, work):
            shutil.rmtree(os.path.join(out, f"frames-{program}"), ignore_errors=True)
            shutil.copytree(frames, os.path.join(out, f"frames-{program}"))
            data = next(a for a in settings if a.startswith("--dir="))[len("--dir="):]
            zip_folder(data, os.path.join(out, f"{program}.zip"), f"{program}-responsive")
            programs.append({"program": program, "title": title, "data": f"{program}.zip",
                             "frames": f"frames-{program}", "groups": [
                                 {"name": g, "cases": [case_json(c, figures, frames) for c in cases]}
                                 for g, cases in groups]})
        with open(os.path.join(out, "cases.json"), "w") as f:
            json.dump({"pointer_box": POINTER_BOX, "programs": programs}, f, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_json(c, figures, frames):
    return {"name": c.name, "steps": c.steps, "timed": c.timed, "has_pre": c.has_pre, "expect": c.expect,
            "snap": c.snap, "deadline": c.deadline, "moving": c.moving, "frame": c.frame, "settle": c.settle,
            "recover": c.recover, "patience": c.patience, "emulated_us": figures[c.name][0],
            "held": held_state_names(frames, c) if c.moving else None,
            "check": c.check.describe() if c.check else None}


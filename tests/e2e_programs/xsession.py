"""A private X server for one end-to-end run, the program's window in it,
input through xdotool and screenshots of the root window read back as
pixels. Every check that fails is counted; the screenshot that showed it is
kept in the output folder."""

import os
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77

# Colours of the default VGA palette as the window shows them (0xRRGGBB).
BLACK, BLUE, YELLOW, WHITE, LIGHT_RED = 0x000000, 0x0000AA, 0xFFFF55, 0xFFFFFF, 0xFF5555
FACE_GREY = 0xC7C7C7  # DAC 7 at (49, 49, 49)


def require_tools():
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is missing")
            sys.exit(SKIP)


def close(a, b, tolerance=6):
    return all(abs(((a >> s) & 255) - ((b >> s) & 255)) <= tolerance for s in (0, 8, 16))


class Frame:
    """640x480 RGB pixels of the window at scale 1, read from a PPM."""

    def __init__(self, data, path):
        self.path = path
        # P6\n640 480\n255\n
        parts = data.split(b"\n", 3)
        w, h = (int(v) for v in parts[1].split())
        self.w, self.h, self.pixels = w, h, parts[3]

    def rgb(self, x, y):
        i = (y * self.w + x) * 3
        p = self.pixels
        return (p[i] << 16) | (p[i + 1] << 8) | p[i + 2]

    def region(self, x1, y1, x2, y2):
        rows = []
        for y in range(y1, y2 + 1):
            i = (y * self.w + x1) * 3
            rows.append(self.pixels[i:i + (x2 - x1 + 1) * 3])
        return b"".join(rows)

    def differs(self, other, x1, y1, x2, y2, step=1, skip=None):
        """Pixels of the rectangle (sampled every step) whose colours differ
        from other's by more than a DAC step; skip is a rectangle left out."""
        n = 0
        for y in range(y1, y2 + 1, step):
            for x in range(x1, x2 + 1, step):
                if skip and skip[0] <= x <= skip[2] and skip[1] <= y <= skip[3]:
                    continue
                if not close(self.rgb(x, y), other.rgb(x, y)):
                    n += 1
        return n

    def count(self, x1, y1, x2, y2, colour):
        n = 0
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                if close(self.rgb(x, y), colour):
                    n += 1
        return n


class Session:
    def __init__(self, out_dir, title):
        self.out = out_dir
        self.title = title
        self.failures = 0
        self.retries = 0
        self.shots = 0
        self.proc = None
        self.xvfb = None
        os.makedirs(out_dir, exist_ok=True)
        for name in os.listdir(out_dir):
            if name.endswith(".png"):
                os.remove(os.path.join(out_dir, name))

    # --- the X server -----------------------------------------------------------
    def start_x(self, screen="1024x768x24"):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 10
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            print("skipped: Xvfb did not start")
            self.stop_x()
            sys.exit(SKIP)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env["DISPLAY"] = self.display
        # The number comes before the server takes clients on a busy machine:
        # wait until it answers.
        deadline = time.time() + 10
        while time.time() < deadline:
            if shutil.which("xdpyinfo") is None:
                break
            ok = subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode == 0
            if ok:
                break
            time.sleep(0.1)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER"):
            self.env.pop(name, None)
        self.env["SDL_AUDIODRIVER"] = "dummy"

    def stop_x(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()

    def xdo(self, *args, timeout=10):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout).stdout

    # --- the program ----------------------------------------------------------------
    def share_x(self, other):
        """Uses the X server of another session (two windows at once)."""
        self.display, self.env = other.display, dict(other.env)

    def launch(self, argv, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        env["XDG_PICTURES_DIR"] = os.path.join(self.out, "pictures")
        # The user's own settings file is not the test's.
        env["ORS_NO_SETTINGS_FILE"] = "1"
        self.pictures = os.path.join(self.out, "pictures", self.title.lower())
        self.stdout_path = os.path.join(self.out, "stdout.txt")
        self.stderr_path = os.path.join(self.out, "stderr.txt")
        for attempt in range(2):
            self.proc = subprocess.Popen(argv, env=env, stdout=open(self.stdout_path, "wb"),
                                         stderr=open(self.stderr_path, "wb"))
            try:
                self.proc.wait(1.0)
            except subprocess.TimeoutExpired:
                break
            # Refused the display at once: the server was not ready after all.
            if attempt == 0 and "cannot open a window" in self.stderr():
                print("note: the program found no display at its first start; started again")
                time.sleep(1.0)
                continue
            break
        self.launched = time.time()
        wid = ""
        deadline = time.time() + 20
        while not wid and time.time() < deadline:
            if self.proc.poll() is not None:
                break
            try:
                # This process's window: another program's may bear the same name.
                wid = self.xdo("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name", self.title,
                               timeout=5).split()
                wid = wid[0] if wid else ""
            except subprocess.TimeoutExpired:
                wid = ""
            if not wid:
                time.sleep(0.1)
        if not wid:
            self.fail(f"no window named {self.title!r} appeared")
            return False
        self.wid = wid
        geo = {}
        for line in self.xdo("getwindowgeometry", "--shell", wid).splitlines():
            k, _, v = line.partition("=")
            geo[k] = int(v) if v.lstrip("-").isdigit() else v
        self.wx, self.wy = geo.get("X", 0), geo.get("Y", 0)
        if (geo.get("WIDTH"), geo.get("HEIGHT")) != (640, 480):
            self.fail(f"window is {geo.get('WIDTH')}x{geo.get('HEIGHT')}, not 640x480 at scale 1")
        self.xdo("windowfocus", "--sync", wid)
        return True

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
            self.proc.kill()
            return self.proc.wait()

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    # --- input, in screen pixels of the emulated PC -----------------------------------
    def move(self, x, y):
        self.xdo("mousemove", str(self.wx + x), str(self.wy + y))
        time.sleep(0.05)

    def click(self, x, y, hold=0.15, after=0.35):
        self.move(x, y)
        time.sleep(0.1)
        self.xdo("mousedown", "1")
        time.sleep(hold)
        self.xdo("mouseup", "1")
        time.sleep(after)

    def wheel(self, x, y, name, predicate, down=True, what=None, tries=3, timeout=3.0):
        """Turns the wheel one notch over (x, y) (X buttons 5 and 4), again
        while the screen does not show what the notch should do."""
        self.move(x, y)
        time.sleep(0.1)
        frame = None
        for attempt in range(tries):
            self.xdo("click", "5" if down else "4")
            frame = self.wait_for(name, predicate, timeout=timeout, what=what, quiet=attempt + 1 < tries)
            if frame is not None and predicate(frame):
                if attempt:
                    self.retries += attempt
                    print(f"note: {what or name} took {attempt + 1} notches")
                return frame
        return frame

    def press(self, x, y, name, predicate, what=None, tries=3, timeout=3.0):
        """Clicks until the screen shows what the click should do. Under Xvfb a
        click now and then never reaches the window (the screenshot tool's
        pointer grab); a click that never takes effect is a failure."""
        for attempt in range(tries):
            if attempt == 0:
                self.click(x, y)
            else:  # again where the pointer already is
                self.xdo("mousedown", "1")
                time.sleep(0.15)
                self.xdo("mouseup", "1")
            frame = self.wait_for(name, predicate, timeout=timeout, what=what, quiet=attempt + 1 < tries)
            if frame is not None and predicate(frame):
                if attempt:
                    self.retries += attempt
                    print(f"note: {what or name} took {attempt + 1} clicks")
                return frame
        return frame

    def key(self, *names, after=0.35):
        self.xdo("key", "--clearmodifiers", "--window", self.wid, *names)
        time.sleep(after)

    # --- what is on the screen ------------------------------------------------------------
    def shot(self, name):
        """The program's own screenshot (Ctrl+F5): exactly the 640x480 screen,
        without the pointer. (import grabs the pointer, and SDL then loses
        clicks, so the window itself is only grabbed by window_shot.)"""
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:02d}-{name}.png")
        before = set(os.listdir(self.pictures)) if os.path.isdir(self.pictures) else set()
        self.xdo("key", "ctrl+F5")
        deadline = time.time() + 5
        new = set()
        while not new and time.time() < deadline:
            time.sleep(0.05)
            if os.path.isdir(self.pictures):
                new = set(os.listdir(self.pictures)) - before
        if not new:
            ended = self.proc.poll()
            why = f" (the program had ended with status {ended})" if ended is not None else ""
            self.fail(f"Ctrl+F5 saved no screenshot for {name}{why}")
            return None
        src = os.path.join(self.pictures, sorted(new)[-1])
        for _ in range(20):  # the PNG may still be being written
            ppm = subprocess.run(["convert", src, "ppm:-"], capture_output=True).stdout
            if ppm.startswith(b"P6"):
                break
            time.sleep(0.05)
        os.replace(src, path)
        if not ppm.startswith(b"P6"):
            self.fail(f"screenshot {path} could not be read")
            return None
        return Frame(ppm, path)

    def window_shot(self, name):
        """What the X server shows in the window, pointer included."""
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:02d}-{name}-window.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ppm = subprocess.run(["convert", path, "-crop", f"640x480+{self.wx}+{self.wy}", "+repage", "ppm:-"],
                             capture_output=True).stdout
        # Leave and come back, so SDL gets the pointer's focus again.
        self.xdo("mousemove", "1", "1")
        time.sleep(0.1)
        if not ppm.startswith(b"P6"):
            self.fail(f"screenshot {path} could not be read")
            return None
        return Frame(ppm, path)

    def wait_for(self, name, predicate, timeout=8.0, what=None, quiet=False):
        """Screenshots until predicate(frame) holds; a failure when it never does."""
        deadline = time.time() + timeout
        frame = None
        while True:
            frame = self.shot(name)
            if frame is not None and predicate(frame):
                return frame
            if time.time() >= deadline:
                if quiet:
                    return frame
                self.fail(f"{what or name}: not seen within {timeout} s (last screenshot {frame.path if frame else '-'})")
                return frame
            # Only the last attempt's screenshot is worth keeping.
            if frame is not None:
                os.remove(frame.path)
                self.shots -= 1
            time.sleep(0.25)

    # --- checks -----------------------------------------------------------------------------
    def fail(self, message):
        self.failures += 1
        print("FAIL:", message)

    def check(self, ok, message):
        if not ok:
            self.fail(message)
        return ok

    def expect_pixel(self, frame, x, y, colour, what):
        if frame is None:
            return self.fail(f"{what}: no screenshot")
        got = frame.rgb(x, y)
        self.check(close(got, colour), f"{what}: pixel ({x}, {y}) of {os.path.basename(frame.path)} is "
                                       f"{got:06x}, not {colour:06x}")

    def finish(self):
        self.stop_x()
        print(f"screenshots in {self.out}; {self.retries} click(s) repeated")
        if self.failures:
            print(f"{self.failures} check(s) failed")
            return 1
        print("all checks passed")
        return 0

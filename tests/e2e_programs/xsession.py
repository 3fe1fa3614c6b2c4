"""A private X server for one end-to-end run, the program's window in it,
input through xdotool and screenshots of the root window read back as
pixels. Every check that fails is counted; the screenshot that showed it is
kept in the output folder."""

import ctypes
import ctypes.util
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


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class Pixels:
    """w x h pixels as the X server holds them at depth 24: B, G, R and a
    zero byte each."""

    def __init__(self, w, h, data):
        self.w, self.h, self.data = w, h, data

    @staticmethod
    def from_ppm(path, w=640, h=480):
        """A P6 picture, stretched to w x h the way the window shows a
        smaller mode (the nearest source pixel of each pixel's centre)."""
        with open(path, "rb") as f:
            frame = Frame(f.read(), path)
        rgb = frame.pixels
        if (frame.w, frame.h) != (w, h):
            cols = [(2 * x + 1) * frame.w // (2 * w) for x in range(w)]
            rows = []
            for y in range(h):
                sy = (2 * y + 1) * frame.h // (2 * h)
                line = rgb[sy * frame.w * 3:(sy + 1) * frame.w * 3]
                rows.append(b"".join(line[3 * c:3 * c + 3] for c in cols))
            rgb = b"".join(rows)
        out = bytearray(w * h * 4)
        out[0::4], out[1::4], out[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
        return Pixels(w, h, bytes(out))

    def rgb(self, x, y):
        i = (y * self.w + x) * 4
        return (self.data[i + 2] << 16) | (self.data[i + 1] << 8) | self.data[i]

    def same(self, other, rect=None, masks=()):
        """Whether the rectangle (all of it by default) holds the same
        pixels in both, leaving out the masked rectangles."""
        x1, y1, x2, y2 = rect or (0, 0, self.w - 1, self.h - 1)
        a, b, stride = self.data, other.data, self.w * 4
        for y in range(y1, y2 + 1):
            spans = [(x1, x2)]
            for mx1, my1, mx2, my2 in masks:
                if my1 <= y <= my2:
                    spans = [part for s1, s2 in spans
                             for part in ((s1, min(s2, mx1 - 1)), (max(s1, mx2 + 1), s2)) if part[0] <= part[1]]
            row = y * stride
            for s1, s2 in spans:
                if a[row + 4 * s1:row + 4 * s2 + 4] != b[row + 4 * s1:row + 4 * s2 + 4]:
                    return False
        return True

    def save(self, path):
        """As a PNG for people to look at."""
        rgb = bytearray(self.w * self.h * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = self.data[2::4], self.data[1::4], self.data[0::4]
        subprocess.run(["convert", "ppm:-", path], input=b"P6\n%d %d\n255\n" % (self.w, self.h) + bytes(rgb),
                       check=False)


class XClient:
    """A connection of our own to the X server: its pixels read back with
    XGetImage (no grab of the server or the pointer, so no click is lost to
    it, and fast enough to look every few milliseconds), and input given
    through XTest, as xdotool gives it, but returning within a millisecond
    of the event reaching the server, so that it can be timed."""

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        for name in ("XTestFakeButtonEvent", "XTestFakeKeyEvent"):
            getattr(xtst, name).argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError(f"cannot open the display {display}")
        self.root = x11.XDefaultRootWindow(self.display)
        self.zero = bytes(640 * 480)

    def grab(self, x, y, w=640, h=480):
        """Pixels of the rectangle, or None when the server gives none."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, all_planes, z_pixmap)
        if not image:
            return None
        try:
            im = image.contents
            if (im.bits_per_pixel, im.red_mask, im.blue_mask, im.byte_order) != (32, 0xFF0000, 0xFF, 0):
                raise OSError("the X server's pixels are not 32-bit BGRX")
            stride = im.bytes_per_line
            data = ctypes.string_at(im.data, stride * h)
        finally:
            self.x11.XDestroyImage(image)
        if stride != 4 * w:
            data = b"".join(data[r * stride:r * stride + 4 * w] for r in range(h))
        data = bytearray(data)
        data[3::4] = self.zero[:w * h]  # the pad byte is not the picture
        return Pixels(w, h, bytes(data))

    # --- input; each returns once the server has it ---------------------------------
    def sync(self):
        self.x11.XSync(self.display, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.sync()

    def move_by(self, dx, dy):
        self.xtst.XTestFakeRelativeMotionEvent(self.display, dx, dy, 0)
        self.sync()

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.display, number, 1 if down else 0, 0)
        self.sync()

    def click(self, number):
        self.xtst.XTestFakeButtonEvent(self.display, number, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, number, 0, 0)
        self.sync()

    def key(self, name):
        """A key by its X name (Escape, Next, plus, 2...), Shift held where
        the keysym lies on the shifted level."""
        keysym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.display, keysym) if keysym else 0
        if not code:
            raise ValueError(f"no key {name!r} on this server")
        shift = self.x11.XKeycodeToKeysym(self.display, code, 0) != keysym
        shift_code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Shift_L"))
        fake = self.xtst.XTestFakeKeyEvent
        if shift:
            fake(self.display, shift_code, 1, 0)
        fake(self.display, code, 1, 0)
        fake(self.display, code, 0, 0)
        if shift:
            fake(self.display, shift_code, 0, 0)
        self.sync()

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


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
        # -noreset: by default the server resets when its last client leaves
        # (an xdotool call, the window before), and closes every connection
        # still being set up then: a window starting at that moment found no
        # display on a busy machine.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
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

    def start(self, argv, extra_env=None):
        """Starts the program (its window is looked for by find_window)."""
        env = dict(self.env)
        env.update(extra_env or {})
        env["XDG_PICTURES_DIR"] = os.path.join(self.out, "pictures")
        # The user's own settings file is not the test's.
        env["ORS_NO_SETTINGS_FILE"] = "1"
        self.pictures = os.path.join(self.out, "pictures", self.title.lower())
        self.stdout_path = os.path.join(self.out, "stdout.txt")
        self.stderr_path = os.path.join(self.out, "stderr.txt")
        self.proc = subprocess.Popen(argv, env=env, stdout=open(self.stdout_path, "wb"),
                                     stderr=open(self.stderr_path, "wb"))

    def launch(self, argv, extra_env=None):
        for attempt in range(2):
            self.start(argv, extra_env)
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
        return self.find_window()

    def find_window(self):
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

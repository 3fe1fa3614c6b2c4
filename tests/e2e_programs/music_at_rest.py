#!/usr/bin/env python3
"""veltmoor's music goes on while the program rests: in a real window under
Xvfb, with SDL's disk audio driver writing what the program plays, the
contents screen of an issue is left alone (the pointer still, no key) for
six seconds. With one short tune (1.28 s) the tune is heard again after its
end; with two, the second follows the first. Nothing is sent to the window
while it rests: the screen is read back through XGetImage, not Ctrl+F5.

Usage: music_at_rest.py VELTMOOR SHORT_TUNE ISSUE_FOLDER ISSUE_LIST OUT_FOLDER  (exit 77: skipped)"""

import array
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402
from xsession import BLUE, WHITE, Session, XClient, close, require_tools  # noqa: E402

TITLE_BAR = (400, 95)
LIST_WHITE = (430, 250)
REST_S = 6.0
LOUD = 500     # a sample above this is sound (the tunes play at about 100 of 127)
WINDOW = 256   # samples judged together


# The tunes' note: a looped 32-byte sine at C-2 (period 428 of the 7093789 Hz
# clock) sounds at 259 Hz, C-3 an octave higher. What the disk driver
# writes is at the device's rate, which the first tune's pitch tells.
TUNE_HZ = 7093789.2 / (2 * 428) / 32
TUNE_S = 1.28


def loud(samples, first, count):
    part = samples[first:first + count]
    return len(part) > 0 and max(map(abs, part)) > LOUD


def pitch(samples, first, count):
    """Zero crossings per sample of the part."""
    part = samples[first:first + count]
    n = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
    return n / max(1, len(part))


def first_sound(samples):
    for i in range(0, len(samples), WINDOW):
        if loud(samples, i, WINDOW):
            return i
    return None


def sounding(samples, first, last):
    """The share of windows from first to last that hold sound."""
    windows = range(first, max(first, last - WINDOW), WINDOW)
    return sum(1 for i in windows if loud(samples, i, WINDOW)) / max(1, len(windows))


def play(x, program, short_tune, source, listed, work, name, notes):
    data, drive_c = os.path.join(work, name, "data"), os.path.join(work, name, "c")
    demo_files.copy(source, listed, data)
    os.makedirs(drive_c)
    for old in glob.glob(os.path.join(data, "*.MOD")) + glob.glob(os.path.join(data, "*.mod")):
        os.remove(old)
    for i, note in enumerate(notes):
        subprocess.run([short_tune, os.path.join(data, f"TUNE{i + 1}.MOD"), f"tune {i + 1}", note], check=True)
    sound = os.path.join(work, name, "sound.raw")
    env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound, "XDG_STATE_HOME": os.path.join(work, "state")}
    argv = [program, f"--dir={data}", f"--drive-c={drive_c}", "--scale=1", "--printer=none"]
    if not x.launch(argv, env):
        return None
    client = XClient(x.display)
    try:
        deadline = time.time() + 15
        shown = False
        while time.time() < deadline and not shown:
            p = client.grab(int(x.wx), int(x.wy))
            shown = p is not None and close(p.rgb(*TITLE_BAR), BLUE) and close(p.rgb(*LIST_WHITE), WHITE)
            if not shown:
                time.sleep(0.05)
        if not x.check(shown, f"{name}: the contents screen did not appear"):
            return None
        time.sleep(REST_S)
    finally:
        client.close()
    x.proc.send_signal(signal.SIGTERM)
    x.wait_exit()
    with open(sound, "rb") as f:
        samples = array.array("h", f.read())
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def main():
    require_tools()
    program, short_tune, source, listed, out = sys.argv[1:6]
    work = tempfile.mkdtemp(prefix="veltmoor-rest-")
    x = Session(out, "Veltmoor")
    x.start_x()
    try:
        # One tune: heard again and again, as if the program were busy.
        samples = play(x, program, short_tune, source, listed, work, "one", ["C-2"])
        if samples is not None:
            start = first_sound(samples)
            if x.check(start is not None, "one tune: nothing was heard"):
                rate = 2 * TUNE_HZ / pitch(samples, start, 4 * WINDOW)
                end = start + int(TUNE_S * rate)
                share = sounding(samples, end + int(0.1 * rate), len(samples))
                print(f"one tune: device rate about {rate:.0f} Hz, {len(samples) / rate:.1f} s written; "
                      f"after the first play {share:.0%} of it sound")
                x.check(share >= 0.6, f"one tune: after its first end only {share:.0%} of the output is sound: "
                                      "the tune was not played again at rest")
        # Two tunes: the second follows the first, an octave higher.
        samples = play(x, program, short_tune, source, listed, work, "two", ["C-2", "C-3"])
        if samples is not None:
            start = first_sound(samples)
            if x.check(start is not None, "two tunes: nothing was heard"):
                first = pitch(samples, start, 4 * WINDOW)
                rate = 2 * TUNE_HZ / first
                second = start + int((TUNE_S + 0.3) * rate)
                ratio = pitch(samples, second, int(0.5 * rate)) / first
                print(f"two tunes: device rate about {rate:.0f} Hz; the second play's pitch {ratio:.2f} times the first's")
                x.check(1.8 <= ratio <= 2.2, f"two tunes: the second tune was not heard after the first "
                                             f"(pitch {ratio:.2f} times the first's)")
    finally:
        x.stop_x()
        shutil.rmtree(work, ignore_errors=True)
    return x.finish()


if __name__ == "__main__":
    sys.exit(main())

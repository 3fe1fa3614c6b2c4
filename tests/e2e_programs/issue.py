"""Reads a magazine issue or a book folder the way the programs do, so the
end-to-end scripts can choose what to press and know what must appear."""

import os


def find(folder, name):
    """The file of that DOS name in the folder, matched without regard to case."""
    want = name.upper()
    for entry in os.listdir(folder):
        if entry.upper() == want:
            return os.path.join(folder, entry)
    return None


def dos_lines(data):
    """Lines of a DOS text file: CR LF, LF or CR end a line, byte 26 ends the file."""
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    lines, i, n = [], 0, len(data)
    while i < n:
        j = i
        while j < n and data[j] not in (10, 13):
            j += 1
        lines.append(data[i:j])
        if j < n and data[j] == 13 and j + 1 < n and data[j + 1] == 10:
            j += 1
        i = j + 1
    return lines


def read_lines(path):
    with open(path, "rb") as f:
        return dos_lines(f.read())


def whole_number(text):
    t = text.decode("latin-1").lstrip(" ")
    if t[:1] in "+-":
        t = t[1:]
    if t.startswith("$"):
        return len(t) > 1 and all(c in "0123456789abcdefABCDEF" for c in t[1:])
    return t.isdigit()


def number_value(text):
    t = text.decode("latin-1").strip(" ")
    sign = -1 if t.startswith("-") else 1
    t = t.lstrip("+-")
    return sign * (int(t[1:], 16) if t.startswith("$") else int(t))


SECTIONS = ["ARTICLES.VMX", "REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"]


class Article:
    def __init__(self, folder, entry):
        self.entry = entry
        name = entry[30:38].decode("latin-1").rstrip(" ").rstrip("\0")
        self.file = find(folder, name + ".TXT") if name else None
        self.shots = []
        self.lines = []
        if self.file:
            self.lines = read_lines(self.file)
            if len(self.lines) >= 2 and whole_number(self.lines[1][:70]):
                n = number_value(self.lines[1][:70])
                self.shots = [s.decode("latin-1") for s in self.lines[2:2 + max(0, n)]][:15]


class Issue:
    def __init__(self, folder):
        self.folder = folder
        self.sections = []
        for name in SECTIONS:
            path = find(folder, name)
            self.sections.append(read_lines(path)[:150] if path else [])
        self.identity = read_lines(find(folder, "VELTMOOR.CFG"))[0][:255]
        self.next_text = read_lines(find(folder, "NEXT.TXT"))

    def article(self, section, entry):
        return Article(self.folder, self.sections[section - 1][entry - 1])

    def with_shots(self):
        """(section, entry, article) of the articles whose screen shots are all there."""
        for s in range(1, 5):
            for e in range(1, len(self.sections[s - 1]) + 1):
                art = self.article(s, e)
                if art.shots and all(find(self.folder, n) for n in art.shots):
                    yield s, e, art

    def jump_top(self, section, letter):
        """TopEntry after the letter jump, and the entry found; None when nothing matches."""
        entries = self.sections[section - 1]
        for k, line in enumerate(entries, 1):
            if line[:1] == letter.encode():
                top = k
                while top + 9 > len(entries):
                    top -= 1
                return max(top, 1), k
        return None


def decode_pcx(path, planar):
    """Pixels of one of the magazine's two PCX kinds: (width, height, colours, rgb of index)."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 128
    if planar:
        per_line = data[66]
        width, height = per_line * 8, 480
        out = []
        for _ in range(height):
            planes = []
            for _plane in range(4):
                part = bytearray()
                while len(part) < per_line and pos < len(data):
                    b = data[pos]
                    pos += 1
                    if b >= 0xC0:
                        part += bytes([data[pos]]) * (b - 0xC0)
                        pos += 1
                    else:
                        part.append(b)
                planes.append(part)
            row = []
            for x in range(width):
                bit = 7 - (x & 7)
                v = 0
                for p in range(4):
                    if (planes[p][x >> 3] >> bit) & 1:
                        v |= 1 << p
                row.append(v)
            out.append(row)
        return width, height, out
    end = len(data) - 769
    pixels = bytearray()
    while len(pixels) < 320 * 200 and pos < end:
        b = data[pos]
        pos += 1
        if b >= 0xC0:
            pixels += bytes([data[pos]]) * (b - 0xC0)
            pos += 1
        else:
            pixels.append(b)
    pal = data[end + 1:]
    rows = [list(pixels[y * 320:(y + 1) * 320]) for y in range(200)]
    return 320, 200, rows, pal


# The 16 colours a 640x480x16 mode starts with (the standard EGA table).
EGA16 = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
         0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def dac_rgb(r, g, b):
    """An 8-bit colour through the 6-bit DAC and back, as the screen shows it."""
    def c(v):
        v >>= 2
        return (v << 2) | (v >> 4)
    return (c(r) << 16) | (c(g) << 8) | c(b)


def uniform_points(rows, width, height, limit=24, radius=2):
    """Places whose neighbourhood is one colour, spread over the picture."""
    points = []
    step_y, step_x = max(1, height // 12), max(1, width // 12)
    for y in range(radius, height - radius, step_y):
        for x in range(radius, width - radius, step_x):
            v = rows[y][x]
            if all(rows[y + dy][x + dx] == v for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)):
                points.append((x, y, v))
    if len(points) > limit:
        points = points[::len(points) // limit][:limit]
    return points

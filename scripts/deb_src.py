#!/usr/bin/env python3
"""Writes a private deb-src configuration from the machine's own apt sources.

    deb_src.py ETC_APT OUT_DIR

Every `Types: deb` entry of ETC_APT/sources.list.d/*.sources and every `deb`
line of ETC_APT/sources.list and ETC_APT/sources.list.d/*.list becomes one
deb-src entry in OUT_DIR/sources.sources, keeping its URIs, suites,
components, signing key and other options, so that whatever mirror, proxy
or local archive the machine uses serves the source packages too. Exits 1
with one line when the machine lists no source at all.
"""
import glob
import os
import sys

# One-line options that say nothing about source packages.
SKIPPED_OPTIONS = {"arch", "lang", "target"}
SKIPPED_FIELDS = {"types", "architectures", "languages", "targets", "enabled"}


def deb822_paragraphs(text):
    """The paragraphs of a deb822 file, each a list of (field, value) with
    continuation lines kept as they are (an inline Signed-By key)."""
    paragraph, field = [], None
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            if paragraph:
                yield paragraph
            paragraph, field = [], None
            continue
        if line[0] in " \t" and field is not None:
            paragraph[-1] = (paragraph[-1][0], paragraph[-1][1] + "\n" + line)
            continue
        name, _, value = line.partition(":")
        field = name.strip()
        paragraph.append((field, value.strip()))
    if paragraph:
        yield paragraph


def from_deb822(text):
    entries = []
    for paragraph in deb822_paragraphs(text):
        fields = {name.lower(): (name, value) for name, value in paragraph}
        types = fields.get("types", ("", ""))[1].split()
        enabled = fields.get("enabled", ("", "yes"))[1].strip().lower()
        if "deb" not in types or enabled == "no" or "uris" not in fields:
            continue
        entries.append([(name, value) for name, value in paragraph if name.lower() not in SKIPPED_FIELDS])
    return entries


def option_field(key):
    return "-".join(part.capitalize() for part in key.split("-"))


def from_one_line(text):
    entries = []
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        words = line.split()
        if not words or words[0] != "deb":
            continue
        words = words[1:]
        options = []
        if words and words[0].startswith("["):
            opts = []
            while words:
                word = words.pop(0)
                opts.append(word)
                if word.endswith("]"):
                    break
            for option in " ".join(opts).strip("[]").split():
                key, _, value = option.partition("=")
                if key.endswith(("+", "-")) or key in SKIPPED_OPTIONS:
                    continue
                options.append((option_field(key), value))
        if len(words) < 2:
            continue
        entry = [("URIs", words[0]), ("Suites", words[1])]
        if len(words) > 2:
            entry.append(("Components", " ".join(words[2:])))
        entries.append(entry + options)
    return entries


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def entries_of(etc_apt):
    entries = []
    one_line = [os.path.join(etc_apt, "sources.list")] + sorted(
        glob.glob(os.path.join(etc_apt, "sources.list.d", "*.list")))
    for path in one_line:
        if os.path.isfile(path):
            entries += from_one_line(read(path))
    for path in sorted(glob.glob(os.path.join(etc_apt, "sources.list.d", "*.sources"))):
        entries += from_deb822(read(path))
    return entries


def render(entries):
    paragraphs = []
    for entry in entries:
        # An inline key starts on the line after its field's name.
        lines = ["Types: deb-src"] + [f"{name}:{'' if value.startswith(chr(10)) else ' '}{value}"
                                      for name, value in entry]
        paragraphs.append("\n".join(lines) + "\n")
    return "\n".join(paragraphs)


def main(argv):
    if len(argv) != 3:
        print("usage: deb_src.py ETC_APT OUT_DIR", file=sys.stderr)
        return 2
    etc_apt, out_dir = argv[1], argv[2]
    entries = entries_of(etc_apt)
    if not entries:
        print(f"web.sh: the machine lists no apt source in {etc_apt} to fetch the source packages from",
              file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, "sources.sources")
    with open(target + ".part", "w", encoding="utf-8") as f:
        f.write(render(entries))
    os.replace(target + ".part", target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Both programs' exports of small fixture issues and book sets and of the
demo data, checked with an XML parser, html5lib's strict HTML5 parser,
poppler's pdfinfo and pdftotext, and epubcheck; and exports interrupted by
each signal they answer.

usage: exports.py VELTMOOR LEAFMERE DEMO_MAGAZINE MAGAZINE_LIST DEMO_BOOKS BOOKS_LIST
(the lists: the generators' own, so that only their files are read)
"""
import atexit
import concurrent.futures
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

try:
    import html5lib
except ImportError:
    html5lib = None

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402

EPUBCHECK = "/usr/share/java/epubcheck.jar"
XHTML = "{http://www.w3.org/1999/xhtml}"
EPUB_NS = "{http://www.idpf.org/2007/ops}"
OPF = "{http://www.idpf.org/2007/opf}"
VELTMOOR, LEAFMERE, SOURCE_MAGAZINE, MAGAZINE_LIST, SOURCE_BOOKS, BOOKS_LIST = sys.argv[1:7]
del sys.argv[1:7]
# Copies of the generators' files: a state file a run left in demo/ cannot
# change a result.
DEMO_COPY = tempfile.mkdtemp(prefix="exports-demo-")
atexit.register(shutil.rmtree, DEMO_COPY, True)
DEMO_MAGAZINE = demo_files.copy(SOURCE_MAGAZINE, MAGAZINE_LIST, os.path.join(DEMO_COPY, "magazine"))
DEMO_BOOKS = demo_files.copy(SOURCE_BOOKS, BOOKS_LIST, os.path.join(DEMO_COPY, "books"))


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")  # the strings hold CP437 bytes


def index_line(title, name):
    return title.ljust(29) + " " + name


def make_issue(folder):
    """Three sections with entries, one missing; an article with every marker
    and both kinds of screen shot (taken from the demo issue)."""
    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    write("VELTMOOR.CFG", crlf(["Fixture Issue 1"]))
    write("NEXT.TXT", crlf(["", "  Next time: more of everything."]))
    write("ARTICLES.VMX", crlf([index_line("Markers", "MARKERS"), index_line("Gone Missing", "NOTHERE"),
                                index_line("Caf\x82 Corner", "CAFE")]))
    write("REVIEWS.VMX", crlf([index_line("Markers again", "MARKERS")]))
    write("CHEATS.VMX", b"")
    write("H&T.VMX", crlf([index_line("Caf\x82 tips", "CAFE")]))
    write("MARKERS.TXT", crlf(["~The Markers", "2", "!DUNGEON.PCX", "MOORS.PCX", "~A highlighted heading",
                               "Plain text, first line", "and its second line.", "", "`Fixed  pitch  table",
                               "`~not a highlight: the order matters", "~`Highlighted and fixed", "<&> escaped"]))
    write("CAFE.TXT", crlf(["Caf\x82 Corner", "Cr\x8ame br\x81l\x82e \x9c 3"]))
    for name in ("!DUNGEON.PCX", "MOORS.PCX", "MOORLAND.MOD"):
        shutil.copy(os.path.join(DEMO_MAGAZINE, name), folder)


def make_hostile(folder):
    """What the demo issue never holds: an article listed in every section, a
    section with no entries, missing entries, names with NUL, escape, quote
    and markup bytes, and an article longer than the viewer's 2000 lines."""
    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    write("VELTMOOR.CFG", crlf(["Hostile <Issue> & \"Friends\" \x01\x1b[31m"]))
    write("NEXT.TXT", crlf(["Bye \x00\x07\x1b]0;x\x07 <b>"]))
    hostile = "N\x00\x1b<\"&\xffQ"
    write("ARTICLES.VMX", crlf([index_line("Every section", "EVERY"), index_line("Nul \x00 and esc \x1b[2J", hostile),
                                index_line("Long one", "LONG"), index_line("<script>alert(1)</script>", "GONE")]))
    write("REVIEWS.VMX", crlf([index_line("Every section again", "EVERY"), index_line("Gone", "GONE")]))
    write("CHEATS.VMX", b"")
    write("H&T.VMX", crlf([index_line("And again", "every"), index_line("Long again", "LONG")]))
    write("EVERY.TXT", crlf(["~Every <section> & \"more\"", "Text with \x00 nul, \x1b escape, \x7f del, \x0c feed."]))
    write("LONG.TXT", crlf(["Long"] + ["Line %d" % n for n in range(2, 2101)]))
    shutil.copy(os.path.join(DEMO_MAGAZINE, "MOORLAND.MOD"), folder)


def make_books(folder):
    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    write("BOOK.001", crlf(["Rivers", "@Source", "Where it starts.", "~The spring", "", "@Mouth", "Where it ends.",
                            "$$END$$"]))
    write("BOOK.002", crlf(["Hills", "@Only chapter", "Up and down.", "$$END$$"]))


def run(program, *args):
    return subprocess.run([program, *args], capture_output=True, text=True, timeout=120)


def parse(path):
    with open(path, "rb") as f:
        data = f.read()
    data.decode("utf-8")  # valid UTF-8 or an exception
    return ET.fromstring(data)


def text_of(element):
    return "".join(element.itertext())


class Base(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="exports-")
        cls.issue = os.path.join(cls.tmp, "issue")
        cls.books = os.path.join(cls.tmp, "books")
        cls.hostile = os.path.join(cls.tmp, "hostile")
        for folder, make in ((cls.issue, make_issue), (cls.books, make_books), (cls.hostile, make_hostile)):
            os.mkdir(folder)
            make(folder)
        cls.issue_files = sorted(os.listdir(cls.issue))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def export(self, program, data, fmt, name, status):
        out = os.path.join(self.tmp, name)
        r = run(program, "--dir=" + data, "--export=" + fmt, "--output=" + out)
        if status is None:
            self.assertIn(r.returncode, (0, 1), r.stderr)  # written, some entries marked
        else:
            self.assertEqual(r.returncode, status, r.stderr)
        self.assertEqual(r.stdout.strip(), out)
        return out, r.stderr

    def check_page(self, root):
        self.assertEqual(root.tag, XHTML + "html")
        self.assertEqual(root.get("lang"), "en")
        self.assertEqual(root.findall(".//" + XHTML + "script"), [])
        self.assertIsNotNone(root.find(XHTML + "head/" + XHTML + "title"))


class Html(Base):
    def test_issue(self):
        out, err = self.export(VELTMOOR, self.issue, "html", "issue-html", 1)
        self.assertIn("NOTHERE.TXT", err)  # one line for the missing article
        self.assertEqual(sorted(os.listdir(self.issue)), self.issue_files)  # nothing written into the data
        pages = [p for p in os.listdir(out) if p.endswith(".html")]
        for page in pages:
            root = parse(os.path.join(out, page))
            self.check_page(root)
            css = root.find(".//" + XHTML + "link[@rel='stylesheet']")
            self.assertTrue(os.path.isfile(os.path.join(out, css.get("href"))))
            meta = root.find(".//" + XHTML + "meta[@name='viewport']")
            self.assertIn("width=device-width", meta.get("content"))
            for a in root.iter(XHTML + "a"):
                href = a.get("href").split("#")[0]
                if href:
                    self.assertTrue(os.path.isfile(os.path.join(out, href)), page + " links " + href)

        index = parse(os.path.join(out, "index.html"))
        self.assertEqual(text_of(index.find(".//" + XHTML + "h1")), "Fixture Issue 1")
        self.assertEqual([text_of(h) for h in index.iter(XHTML + "h2")],
                         ["Articles", "Reviews", "Cheats", "Game Tips", "Music"])
        sections = index.findall(".//" + XHTML + "main/" + XHTML + "section")
        entries = [[text_of(li).strip() for li in s.iter(XHTML + "li")] for s in sections[:4]]
        self.assertEqual(entries[0], ["Markers", "Gone Missing (missing: NOTHERE.TXT)", "Café Corner"])
        self.assertEqual(entries[1], ["Markers again"])
        self.assertEqual(entries[3], ["Café tips"])
        missing = [li for li in index.iter(XHTML + "li") if li.get("class") == "missing"]
        self.assertEqual(len(missing), 1)
        # The same article listed twice is one page.
        links = [a.get("href") for a in index.iter(XHTML + "a") if a.get("href").endswith(".html")]
        self.assertEqual(links.count("markers.html"), 2)

        page = parse(os.path.join(out, "markers.html"))
        main = page.find(".//" + XHTML + "main")
        self.assertEqual(text_of(main.find(".//" + XHTML + "h1")), "The Markers")
        highlighted = [text_of(e) for e in main.iter() if e.get("class") == "hl"]
        self.assertEqual(highlighted, ["The Markers", "A highlighted heading", "Highlighted and fixed"])
        fixed = [text_of(e) for e in main.iter(XHTML + "pre")]
        self.assertEqual(fixed, ["Fixed  pitch  table\n~not a highlight: the order matters\nHighlighted and fixed"])
        lines = [text_of(e) for e in main.iter(XHTML + "span") if e.get("class") == "line"]
        self.assertEqual(lines, ["The Markers", "A highlighted heading", "Plain text, first line", "and its second line.",
                                 "<&> escaped"])
        self.assertEqual([text_of(h) for h in main.iter(XHTML + "h2")], ["Screen shots"])
        images = main.findall(".//" + XHTML + "img")
        self.assertEqual([i.get("alt") for i in images], ["Screen shot !DUNGEON.PCX", "Screen shot MOORS.PCX"])
        self.assertEqual([i.get("class") for i in images], ["full", "wide"])
        for i in images:
            with open(os.path.join(out, i.get("src")), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        cafe = parse(os.path.join(out, "cafe.html"))
        self.assertIn("Crème brülée £ 3", text_of(cafe))
        closing = parse(os.path.join(out, "next.html"))
        self.assertIn("Next time: more of everything.", text_of(closing.find(".//" + XHTML + "pre")))

        audio = index.find(".//" + XHTML + "audio")
        with open(os.path.join(out, audio.get("src")), "rb") as f:
            self.assertEqual(f.read(4), b"OggS")
        self.assertGreater(os.path.getsize(os.path.join(out, audio.get("src"))), 10000)

    def test_books(self):
        out, _ = self.export(LEAFMERE, self.books, "html", "books-html", 0)
        index = parse(os.path.join(out, "index.html"))
        self.check_page(index)
        self.assertEqual([text_of(a) for a in index.iter(XHTML + "a")], ["Hills", "Rivers"])
        book = parse(os.path.join(out, "book-001.html"))
        self.check_page(book)
        self.assertEqual(text_of(book.find(".//" + XHTML + "h1")), "Rivers")
        toc = book.find(".//" + XHTML + "nav[@class='toc']")
        targets = [a.get("href") for a in toc.iter(XHTML + "a")]
        self.assertEqual(targets, ["#chapter-1", "#chapter-2"])
        for t in targets:
            section = book.find(".//" + XHTML + "section[@id='" + t[1:] + "']")
            self.assertIsNotNone(section)
        self.assertEqual([text_of(h) for h in book.iter(XHTML + "h2")], ["Contents", "Source", "Mouth"])
        self.assertEqual([text_of(e) for e in book.iter() if e.get("class") == "hl"], ["The spring"])


class Epub(Base):
    def check_epub(self, path):
        with zipfile.ZipFile(path) as z:
            first = z.infolist()[0]
            self.assertEqual(first.filename, "mimetype")
            self.assertEqual(first.compress_type, zipfile.ZIP_STORED)
            self.assertEqual(z.read("mimetype"), b"application/epub+zip")
            container = ET.fromstring(z.read("META-INF/container.xml"))
            opf_path = container.find(".//{urn:oasis:names:tc:opendocument:xmlns:container}rootfile").get("full-path")
            opf = ET.fromstring(z.read(opf_path))
            base = os.path.dirname(opf_path)
            items = {i.get("id"): i for i in opf.iter(OPF + "item")}
            names = set(z.namelist())
            for item in items.values():
                self.assertIn(base + "/" + item.get("href"), names)
            self.assertIn("cover-image", [i.get("properties") for i in items.values()])
            nav = [i for i in items.values() if i.get("properties") == "nav"][0]
            spine = [items[r.get("idref")].get("href") for r in opf.iter(OPF + "itemref")]
            for href in spine:
                root = ET.fromstring(z.read(base + "/" + href))
                self.check_page(root)
            navdoc = ET.fromstring(z.read(base + "/" + nav.get("href")))
            toc = [n for n in navdoc.iter(XHTML + "nav") if n.get(EPUB_NS + "type") == "toc"]
            self.assertEqual(len(toc), 1)
            return z, base, spine, toc[0]

    def test_issue(self):
        out, _ = self.export(VELTMOOR, self.issue, "epub", "issue.epub", 1)
        z, base, spine, toc = self.check_epub(out)
        with zipfile.ZipFile(out) as z:
            # Each section's page, then its entries in their places: an article
            # listed again is a second document, a missing entry one of its own.
            self.assertEqual(spine, ["cover.xhtml", "nav.xhtml", "section.1.xhtml", "markers.xhtml",
                                     "missing.1-2.xhtml", "cafe.xhtml", "section.2.xhtml", "markers.2.xhtml",
                                     "section.3.xhtml", "section.4.xhtml", "cafe.2.xhtml", "next.xhtml"])
            top = [text_of(li.find("*")) for li in toc.find(XHTML + "ol").findall(XHTML + "li")]
            self.assertEqual(top, ["Articles", "Reviews", "Cheats", "Game Tips", "Next issue"])
            # Every entry of the navigation links, in reading order.
            links = [a.get("href") for a in toc.iter(XHTML + "a")]
            self.assertEqual(links, spine[2:])
            missing = ET.fromstring(z.read(base + "/missing.1-2.xhtml"))
            self.assertIn("NOTHERE.TXT", text_of(missing))
            page = ET.fromstring(z.read(base + "/markers.xhtml"))
            self.assertEqual([i.get("alt") for i in page.iter(XHTML + "img")],
                             ["Screen shot !DUNGEON.PCX", "Screen shot MOORS.PCX"])
            self.assertEqual(len([e for e in page.iter() if e.get("class") == "hl"]), 3)

    def test_books(self):
        out, _ = self.export(LEAFMERE, self.books, "epub", "books-epub", 0)
        self.assertEqual(sorted(os.listdir(out)), [".export", "book-001.epub", "book-002.epub"])
        _, _, spine, toc = self.check_epub(os.path.join(out, "book-001.epub"))
        self.assertEqual(spine, ["cover.xhtml", "nav.xhtml", "chapter-1.xhtml", "chapter-2.xhtml"])
        self.assertEqual([text_of(a) for a in toc.iter(XHTML + "a")], ["Source", "Mouth"])

    @unittest.skipUnless(shutil.which("java") and os.path.exists(EPUBCHECK), "epubcheck is not installed")
    def test_every_case_passes_epubcheck(self):
        """0 errors and 0 warnings for the fixture, the hostile issue and both
        demo sets (the fixture books add nothing the demo books lack)."""
        epubs = [self.export(VELTMOOR, data, "epub", name, None)[0]
                 for data, name in ((self.issue, "fixture.epub"), (self.hostile, "hostile.epub"),
                                    (DEMO_MAGAZINE, "demo.epub"))]
        books, _ = self.export(LEAFMERE, DEMO_BOOKS, "epub", "demo-books", 0)
        epubs += sorted(glob.glob(os.path.join(books, "*.epub")))
        self.assertEqual(len(epubs), 6)

        def check(path):
            # A short run: the JIT's first tier and one collector thread.
            r = subprocess.run(["java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-jar", EPUBCHECK, path],
                               capture_output=True, text=True, timeout=600)
            return r.returncode, r.stdout + r.stderr

        with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
            reports = list(pool.map(check, epubs))
        for path, (status, report) in zip(epubs, reports):
            with self.subTest(epub=os.path.relpath(path, self.tmp)):
                self.assertEqual(status, 0, report)
                self.assertIn("0 fatals / 0 errors / 0 warnings", report)

    def test_hostile_issue(self):
        out, err = self.export(VELTMOOR, self.hostile, "epub", "hostile-own.epub", 1)
        z, base, spine, toc = self.check_epub(out)
        with zipfile.ZipFile(out) as z:
            for name in z.namelist():
                if name.endswith(".xhtml") or name.endswith(".opf"):
                    data = z.read(name)
                    self.assertFalse(re.search(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]", data), name)
            entries = [text_of(a) for a in toc.iter(XHTML + "a")]
            self.assertIn("Nul   and esc \u2190[2J (missing: N \u2190<\"&\u00a0Q.TXT)", entries)
            self.assertEqual(spine.count("every.xhtml") + spine.count("every.2.xhtml") + spine.count("every.3.xhtml"), 3)
            page = ET.fromstring(z.read(base + "/long.xhtml"))
            text = text_of(page)
            self.assertIn("Line 2100", text)
            self.assertLess(text.index("Line 2000"), text.index("The viewer shows the article up to here"))
            self.assertLess(text.index("The viewer shows the article up to here"), text.index("Line 2001"))


@unittest.skipUnless(html5lib, "html5lib is not installed (Debian: python3-html5lib)")
class Html5(Base):
    """Every page of every HTML export parses as HTML5 without a single parse error."""
    def test_every_page_parses_strictly(self):
        exports = [self.export(VELTMOOR, data, "html", name, None)[0]
                   for data, name in ((self.issue, "h5-issue"), (self.hostile, "h5-hostile"),
                                      (DEMO_MAGAZINE, "h5-demo"))]
        exports += [self.export(LEAFMERE, data, "html", name, 0)[0]
                    for data, name in ((self.books, "h5-books"), (DEMO_BOOKS, "h5-demo-books"))]
        pages = 0
        for out in exports:
            for path in sorted(glob.glob(os.path.join(out, "*.html"))):
                with self.subTest(page=os.path.relpath(path, self.tmp)):
                    parser = html5lib.HTMLParser(strict=True)
                    with open(path, "rb") as f:
                        try:
                            parser.parse(f.read())
                        except html5lib.html5parser.ParseError as e:
                            self.fail("%s: %s" % (e, parser.errors[:3]))
                    pages += 1
        self.assertGreater(pages, 100)


@unittest.skipUnless(shutil.which("pdfinfo") and shutil.which("pdftotext"), "no poppler-utils")
class Pdf(Base):
    def pages(self, path):
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
        return [subprocess.run(["pdftotext", "-f", str(p), "-l", str(p), path, "-"], capture_output=True,
                               text=True, check=True).stdout for p in range(1, count + 1)]

    def outline(self, path):
        titles = []
        with open(path, "rb") as f:
            for plain, hexa in re.findall(rb"/Title (?:\(([^)]*)\)|<([0-9A-Fa-f]+)>)\s*/Parent", f.read()):
                titles.append(bytes.fromhex(hexa.decode()).decode("utf-16") if hexa else plain.decode("latin-1"))
        return titles

    def dests(self, path):
        out = subprocess.run(["pdfinfo", "-dests", path], capture_output=True, text=True, check=True).stdout
        return set(re.findall(r'"([^"]+)"\s*$', out, re.M))

    def test_issue(self):
        out, _ = self.export(VELTMOOR, self.issue, "pdf", "issue.pdf", 1)
        pages = self.pages(out)
        # Cover, contents, the first article (its second picture on a page
        # of its own), the second, the closing page.
        self.assertEqual(len(pages), 6)
        self.assertIn("Fixture Issue 1", pages[0])
        self.assertIn("Gone Missing (missing: NOTHERE.TXT)", pages[1])
        self.assertTrue(pages[2].lstrip().startswith("The Markers"))
        for line in ("A highlighted heading", "Fixed pitch table", "<&> escaped", "!DUNGEON.PCX"):
            self.assertIn(line, re.sub(" +", " ", pages[2]))
        self.assertIn("MOORS.PCX", pages[3])
        self.assertIn("Crème brülée £ 3", pages[4])
        self.assertIn("Next time: more of everything.", pages[5])
        self.assertEqual(self.outline(out), ["Contents", "Articles", "Markers", "Café Corner", "Reviews",
                                             "Markers again", "Cheats", "Game Tips", "Café tips", "Next issue"])
        with open(out, "rb") as f:
            data = f.read()
        links = set(m.decode() for m in re.findall(rb"/Dest \(([^)]*)\)", data))
        # Screen shots are drawn without smoothing at any zoom.
        self.assertEqual(data.count(b"/Interpolate false"), 2)
        self.assertNotIn(b"/Interpolate true", data)
        self.assertTrue({"article-markers", "article-cafe"} <= links, links)
        self.assertTrue(links <= self.dests(out), (links, self.dests(out)))

    def test_the_whole_article(self):
        out, _ = self.export(VELTMOOR, self.hostile, "pdf", "hostile.pdf", 1)
        text = re.sub(r"\s+", " ", "".join(self.pages(out)))
        self.assertIn("Line 2100", text)
        mark = text.index("The viewer shows the article up to here (2000 lines)")
        self.assertLess(text.index("Line 2000 "), mark)
        self.assertLess(mark, text.index("Line 2001 "))

    def test_books(self):
        out, _ = self.export(LEAFMERE, self.books, "pdf", "books-pdf", 0)
        pdf = os.path.join(out, "book-001.pdf")
        pages = self.pages(pdf)
        self.assertEqual(len(pages), 4)  # cover, contents, two chapters
        self.assertIn("Rivers", pages[0])
        self.assertTrue(pages[2].lstrip().startswith("Source"))
        self.assertIn("The spring", pages[2])
        self.assertEqual(self.outline(pdf), ["Contents", "Source", "Mouth"])


ENDING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)


def ending_signals(ignore_hup):
    """For the export's start: the ending signals in their own default, as
    nohup or a script's background job running this test would not leave
    them (an ignored one stays ignored), or SIGHUP ignored as under nohup."""
    for sig in ENDING:
        signal.signal(sig, signal.SIG_DFL)
    if ignore_hup:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)


class Interrupted(Base):
    """SIGINT, SIGTERM, SIGHUP and SIGQUIT during an export leave nothing
    behind: no hidden temporary, no output, no core file; the export ends as
    the signal asks. SIGPIPE is no way to end it."""
    def interrupt(self, fmt, sig, ignore_hup=False, inside=None):
        folder = tempfile.mkdtemp(prefix="signal-", dir=self.tmp)
        out = os.path.join(folder, "out." + fmt)
        p = subprocess.Popen([VELTMOOR, "--dir=" + DEMO_MAGAZINE, "--export=" + fmt, "--output=" + out],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=folder,
                             preexec_fn=lambda: ending_signals(ignore_hup))
        deadline = time.monotonic() + 60

        def seen():
            temps = [n for n in os.listdir(folder) if n.startswith(".out." + fmt + ".part-")]
            return temps and (not inside or os.path.exists(os.path.join(folder, temps[0], inside)))
        while not seen():
            self.assertIsNone(p.poll(), "the export ended before its temporary was seen")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.005)
        p.send_signal(sig)
        _, err = p.communicate(timeout=120)
        return p.returncode, sorted(os.listdir(folder)), err.decode(errors="replace")

    def test_each_signal_in_each_format(self):
        for fmt in ("html", "pdf", "epub"):
            for sig in ENDING:
                with self.subTest(format=fmt, signal=sig.name):
                    status, left, err = self.interrupt(fmt, sig)
                    self.assertEqual(status, -sig, err)
                    self.assertEqual(left, [], err)  # the current folder too: no core file
                    self.assertIn("nothing written", err)
        # Once the pages are being written (the HTML's tunes are encoded last).
        for sig in ENDING:
            with self.subTest(format="html, writing", signal=sig.name):
                status, left, err = self.interrupt("html", sig, inside="index.html")
                self.assertEqual(status, -sig, err)
                self.assertEqual(left, [], err)

    def test_an_ignored_hangup_stays_ignored(self):
        status, left, err = self.interrupt("pdf", signal.SIGHUP, ignore_hup=True)
        self.assertEqual(status, 0, err)
        self.assertEqual(left, ["out.pdf"])

    def test_a_closed_pipe_ends_nothing(self):
        # The reader of standard output is gone before the result's path comes.
        folder = tempfile.mkdtemp(prefix="pipe-", dir=self.tmp)
        out = os.path.join(folder, "out.pdf")
        reader, writer = os.pipe()
        os.close(reader)
        p = subprocess.run([VELTMOOR, "--dir=" + self.issue, "--export=pdf", "--output=" + out],
                           stdout=writer, stderr=subprocess.PIPE, timeout=120)
        os.close(writer)
        self.assertIn(p.returncode, (0, 1), p.stderr)  # the fixture marks its missing entry
        self.assertEqual(sorted(os.listdir(folder)), ["out.pdf"])


class Places(Base):
    """Where an export may write, asked from the command line."""
    def test_a_missing_output_folder_cannot_be_made(self):
        out = os.path.join(self.tmp, "no", "such", "out.pdf")
        r = run(VELTMOOR, "--dir=" + self.issue, "--export=pdf", "--output=" + out)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("does not exist", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "no")))

    def test_not_into_the_data_through_a_bind_mount(self):
        if shutil.which("unshare") is None or subprocess.run(
                ["unshare", "-m", "true"], stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no mount namespace here (unshare -m)")
        data = tempfile.mkdtemp(prefix="bound-data-", dir=self.tmp)
        for name in os.listdir(self.issue):
            shutil.copy(os.path.join(self.issue, name), data)
        mount = tempfile.mkdtemp(prefix="bound-at-", dir=self.tmp)
        before = sorted(os.listdir(data))
        for fmt, out in (("html", os.path.join(mount, "out")), ("pdf", os.path.join(mount, "out.pdf"))):
            with self.subTest(format=fmt):
                script = 'mount --make-rprivate / && mount --bind "$1" "$2" && exec "$3" --dir="$1" "--export=$4" "--output=$5"'
                r = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", data, mount, VELTMOOR, fmt, out],
                                   capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("lies in the data location " + data, r.stderr)
                self.assertEqual(sorted(os.listdir(data)), before)

    def test_a_folder_of_an_archive(self):
        archive = os.path.join(self.tmp, "two.zip")
        with zipfile.ZipFile(archive, "w") as z:
            for folder in ("a-first", "b-second"):
                for name in os.listdir(self.issue):
                    with open(os.path.join(self.issue, name), "rb") as f:
                        data = f.read()
                    if name == "VELTMOOR.CFG":
                        data = crlf(["Issue " + folder])
                    z.writestr(folder + "/" + name, data)
        for folder in ("a-first", "b-second"):
            with self.subTest(folder=folder):
                out, _ = self.export(VELTMOOR, archive + "/" + folder, "html", "zip-" + folder, 1)
                with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
                    self.assertIn("Issue " + folder, f.read())


@unittest.skipIf(os.environ.get("ORS_SANITIZED"), "a sanitizer's shadow memory does not fit the limits")
class Scarce(Base):
    """A memory limit ends an export as a failure with nothing written, or
    lets it finish; never an abort."""
    def test_memory_limits(self):
        import resource
        failed = 0
        # Below about 20 MB the dynamic loader itself gives up (status 127).
        for megabytes in range(24, 112, 4):
            folder = tempfile.mkdtemp(prefix="limit-", dir=self.tmp)
            out = os.path.join(folder, "out")

            def limit(mb=megabytes):
                resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
            with self.subTest(megabytes=megabytes):
                r = subprocess.run([VELTMOOR, "--dir=" + DEMO_MAGAZINE, "--read-only", "--export=html",
                                    "--output=" + out],
                                   capture_output=True, text=True, preexec_fn=limit, cwd=folder, timeout=120)
                self.assertIn(r.returncode, (0, 1), r.stderr)
                left = sorted(os.listdir(folder))
                if r.returncode == 1 and "export failed" in r.stderr:
                    failed += 1
                    self.assertEqual(left, [], r.stderr)
                elif r.returncode == 1 and left != ["out"]:
                    # Refused before the export (the module cannot be mapped): one clear line.
                    self.assertEqual(left, [], r.stderr)
                    self.assertTrue(r.stderr.strip(), "no word said")
                else:
                    self.assertEqual(left, ["out"], r.stderr)
        self.assertGreater(failed, 0, "no limit made the export itself fail")


if __name__ == "__main__":
    unittest.main(verbosity=2)

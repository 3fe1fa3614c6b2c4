#!/usr/bin/env python3
"""Both programs' exports of a small fixture issue and book set, checked with
an XML parser, poppler's pdfinfo and pdftotext, and epubcheck on the demo
issue's EPUB.

usage: exports.py VELTMOOR LEAFMERE DEMO_MAGAZINE MAGAZINE_LIST DEMO_BOOKS BOOKS_LIST
(the lists: the generators' own, so that only their files are read)
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import demo_files  # noqa: E402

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
        os.mkdir(cls.issue)
        os.mkdir(cls.books)
        make_issue(cls.issue)
        make_books(cls.books)
        cls.issue_files = sorted(os.listdir(cls.issue))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def export(self, program, data, fmt, name, status):
        out = os.path.join(self.tmp, name)
        r = run(program, "--dir=" + data, "--export=" + fmt, "--output=" + out)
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
        self.assertEqual([i.get("class") for i in images], [None, "wide"])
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
            self.assertEqual(spine, ["cover.xhtml", "nav.xhtml", "markers.xhtml", "cafe.xhtml", "next.xhtml"])
            top = [text_of(li.find("*")) for li in toc.find(XHTML + "ol").findall(XHTML + "li")]
            self.assertEqual(top, ["Articles", "Reviews", "Cheats", "Game Tips", "Next issue"])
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

    @unittest.skipUnless(shutil.which("java") and os.path.exists("/usr/share/java/epubcheck.jar"), "no epubcheck")
    def test_demo_passes_epubcheck(self):
        out, _ = self.export(VELTMOOR, DEMO_MAGAZINE, "epub", "demo.epub", 0)
        books, _ = self.export(LEAFMERE, DEMO_BOOKS, "epub", "demo-books", 0)
        for path in [out] + [os.path.join(books, b) for b in sorted(os.listdir(books)) if b.endswith(".epub")]:
            r = subprocess.run(["java", "-jar", "/usr/share/java/epubcheck.jar", path], capture_output=True,
                               text=True, timeout=300)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertIn("0 fatals / 0 errors", r.stdout + r.stderr)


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
            links = set(m.decode() for m in re.findall(rb"/Dest \(([^)]*)\)", f.read()))
        self.assertTrue({"article-markers", "article-cafe"} <= links, links)
        self.assertTrue(links <= self.dests(out), (links, self.dests(out)))

    def test_books(self):
        out, _ = self.export(LEAFMERE, self.books, "pdf", "books-pdf", 0)
        pdf = os.path.join(out, "book-001.pdf")
        pages = self.pages(pdf)
        self.assertEqual(len(pages), 4)  # cover, contents, two chapters
        self.assertIn("Rivers", pages[0])
        self.assertTrue(pages[2].lstrip().startswith("Source"))
        self.assertIn("The spring", pages[2])
        self.assertEqual(self.outline(pdf), ["Contents", "Source", "Mouth"])


if __name__ == "__main__":
    unittest.main(verbosity=2)

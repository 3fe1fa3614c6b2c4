// The EPUB 3 export through libzip: the mimetype stored first, then the
// container, the pages, the navigation document, the package and a cover.
#include <zip.h>

#include <cairo.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <set>

#include "export/writers.h"

namespace exporter {

namespace {

using xhtml::Escape;

// An archive built in memory: the writer hands back its bytes, so the file
// is written like every other file of the export (platform/host/staged_output.h).
// libzip rather than libarchive: libarchive's ZIP writer gives every entry
// extra fields (UT, ux), and the EPUB rules forbid them on the mimetype.
class Zip {
 public:
  Zip() {
    zip_error_t e;
    zip_error_init(&e);
    source_ = zip_source_buffer_create(nullptr, 0, 0, &e);
    if (source_) {
      zip_source_keep(source_);  // the bytes are read from it after the close
      zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &e);
    }
    // The constructor does not throw: the message is kept, and Put and Finish return it. The text
    // has to be copied before zip_error_fini releases it.
    if (!zip_) error_ = std::string("EPUB: ") + zip_error_strerror(&e);
    zip_error_fini(&e);
  }
  ~Zip() {
    // An archive still open here was never finished, or its close failed; it is dropped without
    // being written. After a successful Finish zip_ is null.
    if (zip_) zip_discard(zip_);
    if (source_) zip_source_free(source_);
  }
  // A copy would share the raw handles and release them a second time.
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  // Entry times are the export's date as UTC: libzip turns them into DOS
  // times by the local time zone, so the zone is taken out first.
  void SetDate(std::time_t date) {
    std::tm utc{};
    gmtime_r(&date, &utc);
    // With -1 mktime finds out by itself whether summer time applies. For example, 12:00 UTC in a
    // zone two hours ahead becomes the instant whose local time is 12:00, so the entry shows 12:00
    // everywhere. SetDate has to run before the first Put, which stamps each entry with mtime_.
    utc.tm_isdst = -1;
    mtime_ = std::mktime(&utc);
  }

  std::string Put(const std::string& name, std::string bytes, bool compress = true) {
    if (!zip_) return error_;
    // libzip reads the data when the archive is closed; keep it until then.
    held_.push_back(std::make_unique<std::string>(std::move(bytes)));
    // The strings are held through pointers because held_ may grow: a short string keeps its
    // characters inside the object, and moving it would leave libzip with a stale address.
    const std::string& data = *held_.back();
    // The last argument 0 leaves the buffer in our hands, so libzip does not free it.
    zip_source_t* src = zip_source_buffer(zip_, data.data(), data.size(), 0);
    if (!src) return name + ": " + zip_strerror(zip_);
    zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // The archive takes over the source only when the entry is added; after a failure it is
      // still ours to free.
      zip_source_free(src);
      return name + ": " + zip_strerror(zip_);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(zip_, at, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_mtime(zip_, at, mtime_, 0);
    return {};
  }

  // The finished archive's bytes into file.
  std::string Finish(std::string& file) {
    if (!zip_) return error_;
    if (zip_close(zip_) != 0) return std::string("EPUB: ") + zip_strerror(zip_);
    // A successful close has already freed the archive, so the destructor must not discard it.
    zip_ = nullptr;
    // Only now may the entries' data go, as the close was what read them.
    held_.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(source_, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source_) != 0)
      return "EPUB: the archive cannot be read back";
    file.resize(static_cast<size_t>(st.size));
    zip_int64_t got = zip_source_read(source_, file.data(), st.size);
    zip_source_close(source_);
    // A short read counts as a failure too, so a truncated archive is not reported as finished.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return "EPUB: the archive cannot be read back";
    return {};
  }

 private:
  zip_source_t* source_ = nullptr;
  zip_t* zip_ = nullptr;
  std::time_t mtime_ = 0;
  std::string error_;
  std::vector<std::unique_ptr<std::string>> held_;
};

// A stable identifier from the content (FNV-1a), shaped as a UUID.
std::string Identifier(const std::string& seed) {
  // Two running hashes over the same bytes supply the digits. Nothing random or timed goes in, so
  // an equal seed gives an equal identifier on each export.
  uint64_t a = 1469598103934665603ull, b = 1099511628211ull ^ 0x9e3779b97f4a7c15ull;
  for (unsigned char c : seed) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull + 0x9e37;
  }
  char t[64];
  // The fixed 4 and 8 stand where a UUID has its version and variant. The groups have 8, 4, 4, 4
  // and 12 digits: the first three come from a, the last two from the top 12 and the low 48 bits
  // of b.
  std::snprintf(t, sizeof t, "%08x-%04x-4%03x-8%03x-%012llx", unsigned(a >> 32), unsigned(a >> 16) & 0xffff,
                unsigned(a) & 0xfff, unsigned(b >> 52) & 0xfff, static_cast<unsigned long long>(b & 0xffffffffffffull));
  return std::string("urn:uuid:") + t;
}

// The cover picture: the title on a white panel on the desktop's grey.
std::string CoverPng(const std::string& program, const std::string& title) {
  const int w = 600, h = 800;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0xc4 / 255.0, 0xc4 / 255.0, 0xc4 / 255.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 40, 160, w - 80, 400);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0x54 / 255.0, 0x54 / 255.0, 0x54 / 255.0);
  cairo_set_line_width(cr, 4);
  cairo_rectangle(cr, 40, 160, w - 80, 400);
  cairo_stroke(cr);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  // Writes one line centred on the picture, with y as its baseline. Text wider than 480 pixels is
  // made smaller one step at a time and measured again, down to size 8. A line exactly 480 wide
  // starts at (600 - 480) / 2 = 60, which is 20 pixels inside the panel.
  auto centred = [&](const std::string& text, double size, double y) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    while (ext.x_advance > w - 120 && size > 8) {
      size -= 1;
      cairo_set_font_size(cr, size);
      cairo_text_extents(cr, text.c_str(), &ext);
    }
    cairo_move_to(cr, (w - ext.x_advance) / 2, y);
    cairo_show_text(cr, text.c_str());
  };
  cairo_set_source_rgb(cr, 0, 0, 0);
  centred(Visible(program), 44, 300);
  cairo_set_source_rgb(cr, 0xfc / 255.0, 0x54 / 255.0, 0x54 / 255.0);
  centred(Visible(title), 26, 400);
  // The drawing context goes first; the surface has its own reference and lives until the PNG is
  // written.
  cairo_destroy(cr);
  std::string out;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int n) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(surface);
  return out;
}

// One line of the package's manifest, with href relative to the EPUB folder. Items with spine set
// are also part of the reading order, which is their order in the vector.
struct Item {
  std::string id, href, type, properties;
  bool spine = false;
};

// Writes the common frame around the pages: mimetype, container, package,
// cover, stylesheet. pages are already added to items.
std::string Package(Zip& zip, std::vector<Item> items, const std::string& title, const std::string& identity,
                    const Look& look, const std::string& seed) {
  // Expects the mimetype, the container and the files behind the given items to be in the archive
  // already. It adds the cover, the stylesheet and the package document.
  const std::string& program = look.program;
  std::string error;
  auto put = [&](const std::string& name, std::string bytes, bool compress = true) {
    // The first error stays and turns later calls into nothing, so the steps below need no checks
    // of their own.
    if (error.empty()) error = zip.Put(name, std::move(bytes), compress);
  };
  std::string cover = xhtml::Open(title, "style.css", true);
  cover += "<section class=\"cover\" epub:type=\"cover\">\n<img src=\"cover.png\" alt=\"Cover: " + Escape(title) +
           "\"/>\n</section>\n" + xhtml::Close();
  put("EPUB/cover.xhtml", std::move(cover));
  // PNG data is compressed already, so it is stored as it is.
  put("EPUB/cover.png", CoverPng(program, identity), false);
  put("EPUB/style.css", xhtml::Stylesheet());
  // Placed in front, so the cover opens the reading order before the navigation page.
  items.insert(items.begin(), {"cover", "cover.xhtml", "application/xhtml+xml", "", true});
  items.push_back({"cover-image", "cover.png", "image/png", "cover-image", false});
  items.push_back({"style", "style.css", "text/css", "", false});

  std::string opf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\" xml:lang=\"en\">\n"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  opf += "<dc:identifier id=\"id\">" + Identifier(seed) + "</dc:identifier>\n";
  opf += "<dc:title>" + Escape(title) + "</dc:title>\n<dc:language>en</dc:language>\n";
  opf += "<dc:publisher>" + Escape(program) + "</dc:publisher>\n";
  opf += "<meta property=\"dcterms:modified\">" + IsoDate(look.date) + "</meta>\n</metadata>\n<manifest>\n";
  // Every file is listed in the manifest, while the spine below takes only the pages; pictures and
  // the stylesheet stay out of it.
  for (const Item& i : items) {
    opf += "<item id=\"" + i.id + "\" href=\"" + i.href + "\" media-type=\"" + i.type + "\"";
    if (!i.properties.empty()) opf += " properties=\"" + i.properties + "\"";
    opf += "/>\n";
  }
  opf += "</manifest>\n<spine>\n";
  for (const Item& i : items)
    if (i.spine) opf += "<itemref idref=\"" + i.id + "\"/>\n";
  opf += "</spine>\n</package>\n";
  // Written after the items are complete, since the manifest has to name them all.
  put("EPUB/package.opf", std::move(opf));
  return error;
}

// Tells a reader where the package document is; the path must match the name under which Package
// stores it.
std::string Container() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "<rootfiles>\n<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "</rootfiles>\n</container>\n";
}

// list is inserted as markup, so the caller has to escape the texts in it. Its links are relative
// to the EPUB folder, where this page is stored.
std::string NavPage(const std::string& title, const std::string& list) {
  std::string t = xhtml::Open(title, "style.css", true);
  t += "<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n" + list + "</nav>\n" + xhtml::Close();
  return t;
}

std::string Start(Zip& zip) {
  // The mimetype comes first and is stored, so readers can tell the kind.
  std::string e = zip.Put("mimetype", "application/epub+zip", false);
  if (e.empty()) e = zip.Put("META-INF/container.xml", Container());
  return e;
}

}  // namespace

// The reading order follows the contents: every section has a page of its
// own, followed by the documents of its entries. An article listed again
// in a later place is a second document there, and a missing entry is a
// short document saying so: the navigation then links every entry in
// reading order, and an empty section links its own page.
std::string WriteIssueEpub(const Issue& issue, const Look& look, std::string& file) {
  Zip zip;
  zip.SetDate(look.date);
  std::string error = Start(zip);
  auto put = [&](const std::string& name, std::string bytes, bool compress = true) {
    if (error.empty()) error = zip.Put(name, std::move(bytes), compress);
  };
  std::vector<Item> items;
  std::vector<Item> documents;
  std::string title = issue.identity.empty() ? look.program : issue.identity;
  auto page = [&](const std::string& heading, const std::string& main) {
    return xhtml::Open(heading, "style.css", true) + "<main>\n" + main + "</main>\n" + xhtml::Close();
  };

  // Counts how often each article has been placed so far, by its index in the issue.
  std::vector<int> copies(issue.articles.size(), 0);
  std::set<std::string> pictures;
  std::string list = "<ol>\n";
  for (size_t s = 0; s < issue.sections.size(); ++s) {
    const Section& sec = issue.sections[s];
    const std::string number = std::to_string(s + 1);
    const std::string sectionPage = "section." + number + ".xhtml";
    std::string entries, shown;
    // Held back until the section's own page has been added, so that page comes before its entries
    // in the reading order.
    std::vector<Item> placed;
    for (size_t k = 0; k < sec.entries.size(); ++k) {
      const Entry& e = sec.entries[k];
      std::string name, text = Escape(e.text);
      // A negative index marks an entry without an article. The third entry of section 2 becomes
      // missing.2-3.xhtml with the id m-2-3.
      if (e.article < 0) {
        name = "missing." + number + "-" + std::to_string(k + 1);
        text += " (missing: " + Escape(e.file) + ")";
        put("EPUB/" + name + ".xhtml",
            page(e.text, "<article>\n<h1>" + Escape(e.text) + "</h1>\n<p class=\"missing\">" + Escape(e.file) +
                             " is not in the issue, or could not be read.</p>\n</article>\n"));
        placed.push_back(
            {"m-" + number + "-" + std::to_string(k + 1), name + ".xhtml", "application/xhtml+xml", "", true});
      } else {
        const Article& a = issue.articles[size_t(e.article)];
        const int copy = ++copies[size_t(e.article)];
        // The first place uses the plain slug and later ones add a number, so an article listed
        // twice gives slug.xhtml and slug.2.xhtml.
        name = copy == 1 ? a.slug : a.slug + "." + std::to_string(copy);
        put("EPUB/" + name + ".xhtml", page(a.caption.empty() ? a.file : a.caption, ArticleMain(a, 1)));
        placed.push_back({"a-" + name, name + ".xhtml", "application/xhtml+xml", "", true});
        for (const Picture& p : a.pictures) {
          // An article's second copy links the same picture files, and a name already in the set
          // is not stored or listed again.
          if (!pictures.insert(p.fileName).second) continue;
          std::string png = EncodePng(p);
          // Set before the put below, which then does nothing, so no empty picture gets into the
          // archive.
          if (png.empty() && error.empty()) error = "cannot encode " + p.fileName;
          put("EPUB/pictures/" + p.fileName, std::move(png), false);
          items.push_back(
              {"p-" + p.fileName.substr(0, p.fileName.size() - 4), "pictures/" + p.fileName, "image/png", "", false});
        }
      }
      // The same list items serve the section's own page and the navigation document, so both link
      // the same files.
      entries += "<li><a href=\"" + name + ".xhtml\">" + text + "</a></li>\n";
    }
    std::string main = "<section>\n<h1>" + Escape(sec.label) + "</h1>\n";
    main +=
        entries.empty() ? "<p class=\"missing\">No entries.</p>\n" : "<ul class=\"entries\">\n" + entries + "</ul>\n";
    put("EPUB/" + sectionPage, page(sec.label, main + "</section>\n"));
    documents.push_back({"s-" + number, sectionPage, "application/xhtml+xml", "", true});
    documents.insert(documents.end(), placed.begin(), placed.end());
    list += "<li><a href=\"" + sectionPage + "\">" + Escape(sec.label) + "</a>\n";
    if (!entries.empty()) list += "<ol>\n" + entries + "</ol>\n";
    list += "</li>\n";
  }
  if (!issue.closing.empty()) {
    put("EPUB/next.xhtml", page("Next issue", ClosingMain(issue)));
    documents.push_back({"next", "next.xhtml", "application/xhtml+xml", "", true});
    list += "<li><a href=\"next.xhtml\">Next issue</a></li>\n";
  }
  list += "</ol>\n";
  put("EPUB/nav.xhtml", NavPage(title, list));
  items.insert(items.begin(), {"nav", "nav.xhtml", "application/xhtml+xml", "nav", true});
  // The navigation page keeps index 0, then come the sections with their documents, and the
  // pictures move behind them.
  items.insert(items.begin() + 1, documents.begin(), documents.end());

  // The identifier follows the title and each article's file, caption and number of lines. A
  // change in any of these gives a new one, while an edit that keeps them all does not.
  std::string seed = title;
  for (const Article& a : issue.articles) seed += "|" + a.file + "|" + a.caption + "|" + std::to_string(a.lines.size());
  if (error.empty()) error = Package(zip, items, title, title, look, seed);
  // The package has to be in the archive before Finish closes it.
  if (error.empty()) error = zip.Finish(file);
  return error;
}

// Makes one page for each chapter, in the order of the book, and returns an empty string on
// success or the first error. file is filled only by Finish, after all the other steps have
// worked.
std::string WriteBookEpub(const Book& book, const Look& look, std::string& file) {
  Zip zip;
  zip.SetDate(look.date);
  std::string error = Start(zip);
  auto put = [&](const std::string& name, std::string bytes) {
    if (error.empty()) error = zip.Put(name, std::move(bytes));
  };
  std::vector<Item> items;
  std::string title = book.title.empty() ? book.file : book.title;
  std::string list = "<ol>\n";
  for (size_t c = 0; c < book.chapters.size(); ++c)
    list += "<li><a href=\"chapter-" + std::to_string(c + 1) + ".xhtml\">" +
            Escape(book.chapters[c].heading.empty() ? "Chapter " + std::to_string(c + 1) : book.chapters[c].heading) +
            "</a></li>\n";
  // A book without chapters links its cover, so that the contents list has an entry.
  if (book.chapters.empty()) list += "<li><a href=\"cover.xhtml\">" + Escape(title) + "</a></li>\n";
  list += "</ol>\n";
  put("EPUB/nav.xhtml", NavPage(title, list));
  items.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "nav", true});
  for (size_t c = 0; c < book.chapters.size(); ++c) {
    const Chapter& ch = book.chapters[c];
    // One name serves as file name, manifest id and section id, and it must match the links built
    // above: the first chapter is chapter-1.
    std::string name = "chapter-" + std::to_string(c + 1);
    std::string page = xhtml::Open(ch.heading.empty() ? title : ch.heading, "style.css", true);
    page += "<main>\n<section id=\"" + name + "\">\n<h1>" + Escape(ch.heading) + "</h1>\n" + xhtml::Body(ch.lines) +
            "</section>\n</main>\n" + xhtml::Close();
    put("EPUB/" + name + ".xhtml", std::move(page));
    items.push_back({name, name + ".xhtml", "application/xhtml+xml", "", true});
  }
  // The identifier depends on the title, the file name and the number of chapters, not on the text
  // of the chapters.
  std::string seed = title + "|" + book.file + "|" + std::to_string(book.chapters.size());
  if (error.empty()) error = Package(zip, items, title, title, look, seed);
  if (error.empty()) error = zip.Finish(file);
  return error;
}

}  // namespace exporter

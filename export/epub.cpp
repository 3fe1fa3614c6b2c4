// The EPUB 3 export through libzip: the mimetype stored first, then the
// container, the package, the navigation document, a cover and the pages.
#include <zip.h>

#include <cairo.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <set>

#include "export/writers.h"

namespace exporter {

namespace {

using xhtml::Escape;

class ZipTarget final : public Target {
 public:
  explicit ZipTarget(const std::string& file) {
    int err = 0;
    zip_ = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!zip_) {
      zip_error_t e;
      zip_error_init_with_code(&e, err);
      error_ = file + ": " + zip_error_strerror(&e);
      zip_error_fini(&e);
    }
  }
  ~ZipTarget() override {
    if (zip_) zip_discard(zip_);
  }
  std::string Put(const std::string& name, std::string bytes, bool compress = true) override {
    if (!zip_) return error_;
    // libzip reads the data when the archive is closed; keep it until then.
    held_.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& data = *held_.back();
    zip_source_t* src = zip_source_buffer(zip_, data.data(), data.size(), 0);
    if (!src) return name + ": " + zip_strerror(zip_);
    zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return name + ": " + zip_strerror(zip_);
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    // Fixed times keep the archive the same for the same data.
    zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), 315532800 + 86400 * 366 * 15, 0);
    return {};
  }
  std::string Finish() {
    if (!zip_) return error_;
    int r = zip_close(zip_);
    std::string e = r != 0 ? std::string(zip_strerror(zip_)) : std::string();
    if (r != 0) zip_discard(zip_);
    zip_ = nullptr;
    return e;
  }

 private:
  zip_t* zip_ = nullptr;
  std::string error_;
  std::vector<std::unique_ptr<std::string>> held_;
};

// A stable identifier from the content (FNV-1a), shaped as a UUID.
std::string Identifier(const std::string& seed) {
  uint64_t a = 1469598103934665603ull, b = 1099511628211ull ^ 0x9e3779b97f4a7c15ull;
  for (unsigned char c : seed) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull + 0x9e37;
  }
  char t[64];
  std::snprintf(t, sizeof t, "%08x-%04x-4%03x-8%03x-%012llx", unsigned(a >> 32), unsigned(a >> 16) & 0xffff,
                unsigned(a) & 0xfff, unsigned(b >> 52) & 0xfff, static_cast<unsigned long long>(b & 0xffffffffffffull));
  return std::string("urn:uuid:") + t;
}

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char s[32];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return s;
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
  centred(program, 44, 300);
  cairo_set_source_rgb(cr, 0xfc / 255.0, 0x54 / 255.0, 0x54 / 255.0);
  centred(title, 26, 400);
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

struct Item {
  std::string id, href, type, properties;
  bool spine = false;
};

// Writes the common frame around the pages: mimetype, container, package,
// cover, stylesheet. pages are already added to items.
std::string Package(ZipTarget& zip, std::vector<Item> items, const std::string& title, const std::string& identity,
                    const std::string& program, const std::string& seed) {
  std::string error;
  auto put = [&](const std::string& name, std::string bytes, bool compress = true) {
    if (error.empty()) error = zip.Put(name, std::move(bytes), compress);
  };
  std::string cover = xhtml::Open(title, "style.css", true);
  cover += "<section class=\"cover\" epub:type=\"cover\">\n<img src=\"cover.png\" alt=\"Cover: " + Escape(title) +
           "\"/>\n</section>\n" + xhtml::Close();
  put("EPUB/cover.xhtml", std::move(cover));
  put("EPUB/cover.png", CoverPng(program, identity), false);
  put("EPUB/style.css", xhtml::Stylesheet());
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
  opf += "<meta property=\"dcterms:modified\">" + Now() + "</meta>\n</metadata>\n<manifest>\n";
  for (const Item& i : items) {
    opf += "<item id=\"" + i.id + "\" href=\"" + i.href + "\" media-type=\"" + i.type + "\"";
    if (!i.properties.empty()) opf += " properties=\"" + i.properties + "\"";
    opf += "/>\n";
  }
  opf += "</manifest>\n<spine>\n";
  for (const Item& i : items)
    if (i.spine) opf += "<itemref idref=\"" + i.id + "\"/>\n";
  opf += "</spine>\n</package>\n";
  put("EPUB/package.opf", std::move(opf));
  return error;
}

std::string Container() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "<rootfiles>\n<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "</rootfiles>\n</container>\n";
}

std::string NavPage(const std::string& title, const std::string& list) {
  std::string t = xhtml::Open(title, "style.css", true);
  t += "<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n" + list + "</nav>\n" + xhtml::Close();
  return t;
}

std::string Start(ZipTarget& zip) {
  // The mimetype comes first and is stored, so readers can tell the kind.
  std::string e = zip.Put("mimetype", "application/epub+zip", false);
  if (e.empty()) e = zip.Put("META-INF/container.xml", Container());
  return e;
}

}  // namespace

std::string WriteIssueEpub(const Issue& issue, const Look& look, const std::string& file) {
  ZipTarget zip(file);
  std::string error = Start(zip);
  auto put = [&](const std::string& name, std::string bytes, bool compress = true) {
    if (error.empty()) error = zip.Put(name, std::move(bytes), compress);
  };
  std::vector<Item> items;
  std::string title = issue.identity.empty() ? look.program : issue.identity;

  std::string list = "<ol>\n";
  for (const Section& sec : issue.sections) {
    list += "<li><span>" + Escape(sec.label) + "</span>\n";
    if (sec.entries.empty()) {
      list += "</li>\n";
      continue;
    }
    list += "<ol>\n";
    for (const Entry& e : sec.entries) {
      if (e.article < 0)
        list += "<li><span class=\"missing\">" + Escape(e.text) + " (missing: " + Escape(e.dosFile) + ")</span></li>\n";
      else
        list +=
            "<li><a href=\"" + issue.articles[size_t(e.article)].slug + ".xhtml\">" + Escape(e.text) + "</a></li>\n";
    }
    list += "</ol>\n</li>\n";
  }
  if (!issue.closing.empty()) list += "<li><a href=\"next.xhtml\">Next issue</a></li>\n";
  list += "</ol>\n";
  put("EPUB/nav.xhtml", NavPage(title, list));
  items.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "nav", true});

  std::set<std::string> written;
  for (const Article& a : issue.articles) {
    std::string page = xhtml::Open(a.caption.empty() ? a.dosFile : a.caption, "style.css", true);
    page += "<main>\n" + ArticleMain(a, 1) + "</main>\n" + xhtml::Close();
    put("EPUB/" + a.slug + ".xhtml", std::move(page));
    items.push_back({"a-" + a.slug, a.slug + ".xhtml", "application/xhtml+xml", "", true});
    for (const Picture& p : a.pictures) {
      if (!written.insert(p.fileName).second) continue;
      std::string png = EncodePng(p);
      if (png.empty() && error.empty()) error = "cannot encode " + p.fileName;
      put("EPUB/pictures/" + p.fileName, std::move(png), false);
      items.push_back(
          {"p-" + p.fileName.substr(0, p.fileName.size() - 4), "pictures/" + p.fileName, "image/png", "", false});
    }
  }
  if (!issue.closing.empty()) {
    put("EPUB/next.xhtml",
        xhtml::Open("Next issue", "style.css", true) + "<main>\n" + ClosingMain(issue) + "</main>\n" + xhtml::Close());
    items.push_back({"next", "next.xhtml", "application/xhtml+xml", "", true});
  }
  std::string seed = title;
  for (const Article& a : issue.articles)
    seed += "|" + a.dosFile + "|" + a.caption + "|" + std::to_string(a.lines.size());
  if (error.empty())
    error = Package(zip, items, title, issue.identity.empty() ? look.program : issue.identity, look.program, seed);
  if (error.empty()) error = zip.Finish();
  return error;
}

std::string WriteBookEpub(const Book& book, const Look& look, const std::string& file) {
  ZipTarget zip(file);
  std::string error = Start(zip);
  auto put = [&](const std::string& name, std::string bytes) {
    if (error.empty()) error = zip.Put(name, std::move(bytes));
  };
  std::vector<Item> items;
  std::string title = book.title.empty() ? book.dosFile : book.title;
  std::string list = "<ol>\n";
  for (size_t c = 0; c < book.chapters.size(); ++c)
    list += "<li><a href=\"chapter-" + std::to_string(c + 1) + ".xhtml\">" +
            Escape(book.chapters[c].heading.empty() ? "Chapter " + std::to_string(c + 1) : book.chapters[c].heading) +
            "</a></li>\n";
  if (book.chapters.empty()) list += "<li><a href=\"cover.xhtml\">" + Escape(title) + "</a></li>\n";
  list += "</ol>\n";
  put("EPUB/nav.xhtml", NavPage(title, list));
  items.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "nav", true});
  for (size_t c = 0; c < book.chapters.size(); ++c) {
    const Chapter& ch = book.chapters[c];
    std::string name = "chapter-" + std::to_string(c + 1);
    std::string page = xhtml::Open(ch.heading.empty() ? title : ch.heading, "style.css", true);
    page += "<main>\n<section id=\"" + name + "\">\n<h1>" + Escape(ch.heading) + "</h1>\n" + xhtml::Body(ch.lines) +
            "</section>\n</main>\n" + xhtml::Close();
    put("EPUB/" + name + ".xhtml", std::move(page));
    items.push_back({name, name + ".xhtml", "application/xhtml+xml", "", true});
  }
  std::string seed = title + "|" + book.dosFile + "|" + std::to_string(book.chapters.size());
  if (error.empty()) error = Package(zip, items, title, title, look.program, seed);
  if (error.empty()) error = zip.Finish();
  return error;
}

}  // namespace exporter

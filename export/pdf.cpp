// The PDF export through cairo: a cover, a table of contents with links
// and outline entries, the articles or chapters with their screen shots, in
// the printer's monospaced font with a text layer.
#include <cairo-pdf.h>
#include <cairo.h>

#include <ctime>
#include <functional>

#include "export/writers.h"

namespace exporter {

namespace {

// Lays out an issue or a book as an A4 PDF in memory. Both writers hand Write a callback that
// draws the cover, the contents and then the text through one Document, which keeps the current
// height on the page and breaks pages as needed. Links and outline entries find their targets by
// name, so the contents can point to pages drawn later. The bytes are complete only after Finish,
// whose error text the writers return; empty means success.
constexpr double kPageW = 595.28, kPageH = 841.89;  // A4 in points
constexpr double kMargin = 56, kBody = 10;
constexpr const char* kFont = "DejaVu Sans Mono";

struct Rgb {
  double r, g, b;
};
// Cairo takes channels from 0 to 1, hence the division: 0x38 is 56, and 56 / 255 is about 0.22.
constexpr Rgb kText{0x38 / 255.0, 0x38 / 255.0, 0x38 / 255.0};
constexpr Rgb kHighlight{0xfc / 255.0, 0x54 / 255.0, 0x54 / 255.0};
constexpr Rgb kLink{0, 0, 0xa8 / 255.0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{0xc4 / 255.0, 0xc4 / 255.0, 0xc4 / 255.0};

// The document is made in memory and written by the caller: cairo never
// sees a failing write (after one, cairo 1.16 leaks the outline).
cairo_status_t ToBytes(void* closure, const unsigned char* data, unsigned int n) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), n);
  return CAIRO_STATUS_SUCCESS;
}

// Quotes a value for cairo's tag attributes.
std::string Quoted(const std::string& s) {
  std::string t = "'";
  for (char c : s) {
    // Escaped so that a quote in the value does not end the attribute early: it's becomes 'it\'s'.
    if (c == '\'' || c == '\\') t += '\\';
    t += c;
  }
  return t + "'";
}

// Flowing text down pages.
class Document {
 public:
  // Keeps the address of bytes as the stream's closure, so the string must outlive this object.
  // Failures are not reported here: cairo records them in its objects, and Finish reads them.
  Document(std::string& bytes, const std::string& title, std::time_t date) {
    surface_ = cairo_pdf_surface_create_for_stream(ToBytes, &bytes, kPageW, kPageH);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, Visible(title).c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "export");
    // The only part that changes from run to run: from SOURCE_DATE_EPOCH
    // when that is set, the same file for the same data.
    const std::string iso = IsoDate(date);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, iso.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, iso.c_str());
    cr_ = cairo_create(surface_);
    y_ = kMargin;
  }
  // Releases what is left, also when the body throws before Finish; after Finish only the surface
  // remains.
  ~Document() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  // Call once, after all drawing, since the context is gone afterwards. The context's status is
  // read before it is destroyed, and an error found there wins over the surface's. Finishing the
  // surface sends the remaining bytes to ToBytes.
  std::string Finish() {
    cairo_status_t drawn = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    cairo_status_t s = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(surface_);
    return s == CAIRO_STATUS_SUCCESS ? std::string() : std::string("PDF: ") + cairo_status_to_string(s);
  }

  void NewPage() {
    // A page still untouched is reused, so a break asked for right after an automatic one leaves
    // no blank page.
    if (y_ == kMargin && !drawn_) return;
    cairo_show_page(cr_);
    y_ = kMargin;
    drawn_ = false;
  }
  void Need(double height) {
    // The limit is 841.89 - 56 = 785.89. Body lines advance 13.5 points, so 54 fit on a page: the
    // 54th ends at 785, the 55th would end at 798.5. An item taller than a page is not split.
    if (y_ + height > kPageH - kMargin) NewPage();
  }
  void Space(double h) { y_ += h; }

  // One line of text; dest names a link target at it, link a target to go to.
  void Text(const std::string& text, double size, Rgb colour, bool bold = false, const std::string& dest = {},
            const std::string& link = {}, double indent = 0) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    double lead = size * 1.35;
    // The break must come before the tags open and y_ is used, so that text, link and target land
    // on the same page.
    Need(lead);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    if (!dest.empty()) cairo_tag_begin(cr_, CAIRO_TAG_DEST, ("name=" + Quoted(dest)).c_str());
    if (!link.empty()) cairo_tag_begin(cr_, CAIRO_TAG_LINK, ("dest=" + Quoted(link)).c_str());
    cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
    // Lines longer than the page are cut at the right margin's width in
    // characters; the monospaced advance is 0.602 em.
    size_t most = static_cast<size_t>((kPageW - 2 * kMargin - indent) / (size * 0.602));
    // Cut after Visible, so that the limit counts the characters drawn. At size 10 it is 483.28 /
    // 6.02, so 80 characters; an indent of 12 leaves 78.
    std::string shown = CutUtf8(Visible(text), most);
    // Cairo places text by its baseline while y_ is the top of the line, so the ascent is added.
    cairo_move_to(cr_, kMargin + indent, y_ + fe.ascent);
    cairo_show_text(cr_, shown.c_str());
    // Tags must nest, so the link, opened last, closes first.
    if (!link.empty()) cairo_tag_end(cr_, CAIRO_TAG_LINK);
    if (!dest.empty()) cairo_tag_end(cr_, CAIRO_TAG_DEST);
    y_ += lead;
    drawn_ = true;
  }

  // A dest with nothing to show, at the current place.
  void Mark(const std::string& dest) {
    cairo_tag_begin(cr_, CAIRO_TAG_DEST, ("name=" + Quoted(dest)).c_str());
    cairo_tag_end(cr_, CAIRO_TAG_DEST);
  }

  void Shot(const Picture& p) {
    double w = kPageW - 2 * kMargin;
    double h = w * 3 / 4;  // both kinds are shown at 4:3
    // The height is 362.46; the 20 extra points cover the gap of 4 and the caption's 10.8, so the
    // caption stays under its picture.
    Need(h + 20);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    // The stride is in bytes and may exceed width * 4, so rows are found through it. Pixels are
    // copied unchanged, so p.rgb must already have the RGB24 layout: red in bits 16 to 23, green
    // in 8 to 15, blue in 0 to 7.
    int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride))[x] =
            p.rgb[size_t(y) * size_t(p.width) + size_t(x)];
    // Cairo must be told of pixels changed behind its back, or it may use stale contents.
    cairo_surface_mark_dirty(image);
    cairo_save(cr_);
    cairo_translate(cr_, kMargin, y_);
    // The axes scale separately: a 320x200 picture grows by about 1.51 across and 1.81 down. The
    // save and restore keep this from the text that follows.
    cairo_scale(cr_, w / p.width, h / p.height);
    cairo_set_source_surface(cr_, image, 0, 0);
    // The filter belongs to the current source pattern, so it is set after the source; nearest
    // keeps pixel edges sharp.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(image);
    y_ += h + 4;
    drawn_ = true;
    Text(p.name, 8, kText);
    Space(6);
  }

  // Paints over the whole page, so it must come before the page's text. It leaves y_ alone; drawn_
  // makes the next NewPage really turn the page.
  void Background(Rgb c) {
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_paint(cr_);
    drawn_ = true;
  }

  // An outline entry; returns its id for children.
  int Outline(int parent, const std::string& title, const std::string& dest) {
    return cairo_pdf_surface_add_outline(surface_, parent, Visible(title).c_str(), ("dest=" + Quoted(dest)).c_str(),
                                         static_cast<cairo_pdf_outline_flags_t>(0));
  }

  double y() const { return y_; }
  void SetY(double y) { y_ = y; }

  // Keeps at most most characters without splitting one. Continuation bytes (10xxxxxx) are not
  // counted, and the loop stops at the first byte of the character after the limit: "aéb" with
  // most 2 stops at byte 3 and gives "aé".
  static std::string CutUtf8(const std::string& s, size_t most) {
    size_t count = 0, i = 0;
    for (; i < s.size(); ++i) {
      if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
      if (count++ == most) break;
    }
    return s.substr(0, i);
  }

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double y_;
  bool drawn_ = false;
};

// Draws the lines, with the viewer's end note before lines[markAfter]: 25 puts it between the 25th
// and 26th lines. Zero means no note, and a value at or past the number of lines shows none
// either.
void Lines(Document& d, const std::vector<Line>& lines, size_t markAfter = 0) {
  for (size_t n = 0; n < lines.size(); ++n) {
    if (n == markAfter && markAfter > 0) {
      d.Space(4);
      d.Text(ViewerEndNote(markAfter), 8, kHighlight, true);
      d.Space(4);
    }
    const Line& l = lines[n];
    d.Text(l.text, kBody, l.highlight ? kHighlight : kText, l.highlight);
  }
}

void Cover(Document& d, const std::string& program, const std::string& title) {
  d.Background(kGrey);
  d.SetY(kPageH / 3);
  d.Text(program, 28, kBlack, true);
  d.Space(10);
  d.Text(title, 16, kHighlight, true);
  d.NewPage();
}

// Replaces the contents of file. After an error it may hold part of a PDF, so use it only when the
// result is empty.
std::string Write(std::string& file, const std::string& title, std::time_t date,
                  const std::function<void(Document&)>& body) {
  file.clear();
  Document d(file, title, date);
  body(d);
  return d.Finish();
}

}  // namespace

// Outlines sections at the top level with their articles below. Contents links and article
// headings both build their target from the article's slug, so the two spellings must stay alike.
std::string WriteIssuePdf(const Issue& issue, const Look& look, std::string& file) {
  std::string title = issue.identity.empty() ? look.program : issue.identity;
  return Write(file, title, look.date, [&](Document& d) {
    Cover(d, look.program, issue.identity);
    d.Outline(CAIRO_PDF_OUTLINE_ROOT, "Contents", "contents");
    d.Text("Contents", 16, kBlack, true, "contents");
    d.Space(6);
    for (size_t s = 0; s < issue.sections.size(); ++s) {
      const Section& sec = issue.sections[s];
      d.Space(4);
      std::string dest = "section-" + std::to_string(s + 1);
      d.Text(sec.label, 12, kBlack, true, dest);
      int parent = d.Outline(CAIRO_PDF_OUTLINE_ROOT, sec.label, dest);
      for (const Entry& e : sec.entries) {
        // A negative index means the entry has no article: it is listed with its file name,
        // without a link or outline entry that would lead nowhere.
        if (e.article < 0) {
          d.Text(e.text + " (missing: " + e.file + ")", kBody, kText, false, {}, {}, 12);
          continue;
        }
        std::string to = "article-" + issue.articles[size_t(e.article)].slug;
        d.Text(e.text, kBody, kLink, false, {}, to, 12);
        d.Outline(parent, e.text, to);
      }
    }
    // Goes through the articles rather than the entries, so one that no entry names is still
    // printed.
    for (const Article& a : issue.articles) {
      d.NewPage();
      d.Text(a.caption.empty() ? a.file : a.caption, 14, kBlack, true, "article-" + a.slug);
      d.Space(6);
      Lines(d, a.lines, a.viewerEnd);
      for (const Picture& p : a.pictures) d.Shot(p);
    }
    if (!issue.closing.empty()) {
      d.NewPage();
      d.Text("Next issue", 14, kBlack, true, "next");
      d.Outline(CAIRO_PDF_OUTLINE_ROOT, "Next issue", "next");
      d.Space(6);
      // The small size makes room for wide lines: 483.28 / (6.2 * 0.602) gives 129 characters.
      for (const std::string& line : issue.closing) d.Text(line, 6.2, kText);
    }
  });
}

// The outline is flat here, one entry per chapter. Targets are numbered from 1 by position, the
// same way in both loops, so chapters without a heading or with equal headings stay distinct.
std::string WriteBookPdf(const Book& book, const Look& look, std::string& file) {
  std::string title = book.title.empty() ? book.file : book.title;
  return Write(file, title, look.date, [&](Document& d) {
    Cover(d, look.program, title);
    d.Outline(CAIRO_PDF_OUTLINE_ROOT, "Contents", "contents");
    d.Text("Contents", 16, kBlack, true, "contents");
    d.Space(6);
    for (size_t c = 0; c < book.chapters.size(); ++c) {
      std::string to = "chapter-" + std::to_string(c + 1);
      const std::string& h = book.chapters[c].heading;
      d.Text(h.empty() ? "Chapter " + std::to_string(c + 1) : h, kBody, kLink, false, {}, to, 12);
      d.Outline(CAIRO_PDF_OUTLINE_ROOT, h.empty() ? "Chapter " + std::to_string(c + 1) : h, to);
    }
    for (size_t c = 0; c < book.chapters.size(); ++c) {
      d.NewPage();
      d.Text(book.chapters[c].heading, 14, kBlack, true, "chapter-" + std::to_string(c + 1));
      d.Space(6);
      Lines(d, book.chapters[c].lines);
    }
  });
}

}  // namespace exporter

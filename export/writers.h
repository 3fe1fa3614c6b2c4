// The three writers. A folder format puts its files into a Target; a one-file
// format hands back the file's bytes. Each returns an error text, or empty
// when everything was written.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "export/model.h"

namespace exporter {

// Which program's data and when: the look of the pages, the words on them,
// and the date PDF and EPUB record (SOURCE_DATE_EPOCH when it is set).
struct Look {
  std::string program;  // "Veltmoor", "Leafmere"
  std::time_t date = 0;
};

// A place pages go: a folder of files.
class Target {
 public:
  virtual ~Target() = default;
  // name is relative, with "/" between folders; returns an error or empty.
  virtual std::string Put(const std::string& name, std::string bytes, bool compress = true) = 0;
};

std::string WriteIssueHtml(const Issue& issue, const Look& look, Target& folder);
std::string WriteBooksHtml(const BookSet& books, const Look& look, Target& folder);
std::string WriteIssuePdf(const Issue& issue, const Look& look, std::string& file);
std::string WriteBookPdf(const Book& book, const Look& look, std::string& file);
std::string WriteIssueEpub(const Issue& issue, const Look& look, std::string& file);
std::string WriteBookEpub(const Book& book, const Look& look, std::string& file);

// --- Shared pieces -------------------------------------------------------------
// PNG of a picture; empty on failure.
std::string EncodePng(const Picture& picture);
// Ogg Vorbis of a tune's samples; empty on failure.
std::string EncodeOgg(const Tune& tune);
// The main parts of the pages, shared by HTML and EPUB.
std::string ArticleMain(const Article& a, int headingLevel);
std::string ClosingMain(const Issue& issue);
// Title, and with links the table of contents and every chapter.
std::string BookMain(const Book& b, bool links);
// What stands where the viewer stops showing a long article.
std::string ViewerEndNote(size_t lines);
// The date as ISO 8601 in UTC ("2024-01-31T12:00:00Z").
std::string IsoDate(std::time_t date);

// Text fit for XML 1.0, HTML and PDF: valid UTF-8 (a broken sequence becomes
// U+FFFD), control characters shown as their pictures (U+2400...), the
// other characters XML forbids or HTML reports replaced by U+FFFD.
std::string Visible(std::string_view text);

namespace xhtml {
// Visible text with &, <, > and " escaped.
std::string Escape(std::string_view text);
// The lines of an article or chapter: paragraphs at blank lines, highlighted
// lines in the highlight class, fixed-pitch lines in a monospaced block; a
// note after line markAfter (0: none).
std::string Body(const std::vector<Line>& lines, size_t markAfter = 0);
// A page up to and including <body>; epub pages are XML documents.
std::string Open(const std::string& title, const std::string& css, bool epub);
std::string Close();
// The shared stylesheet, in the programs' colours.
std::string Stylesheet();
// The figure of one screen shot.
std::string Figure(const Picture& p, const std::string& folder);
}  // namespace xhtml

}  // namespace exporter

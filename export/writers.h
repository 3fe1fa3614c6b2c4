// The three writers. Each writes into a path that is not yet the final
// output (the caller renames it into place) and returns an error text, or
// empty when everything was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/model.h"
#include "export/progress.h"

namespace exporter {

// Which program's data: the look of the pages and the words on them.
struct Look {
  std::string program;  // "Veltmoor", "Leafmere"
};

// A place pages go: a folder (HTML) or an archive (EPUB).
class Target {
 public:
  virtual ~Target() = default;
  // name is relative, with "/" between folders; returns an error or empty.
  virtual std::string Put(const std::string& name, std::string bytes, bool compress = true) = 0;
};

std::string WriteIssueHtml(const Issue& issue, const Look& look, const std::string& folder);
std::string WriteBooksHtml(const BookSet& books, const Look& look, const std::string& folder);
std::string WriteIssuePdf(const Issue& issue, const Look& look, const std::string& file);
std::string WriteBookPdf(const Book& book, const Look& look, const std::string& file);
std::string WriteIssueEpub(const Issue& issue, const Look& look, const std::string& file);
std::string WriteBookEpub(const Book& book, const Look& look, const std::string& file);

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

namespace xhtml {
std::string Escape(std::string_view text);
// The lines of an article or chapter: paragraphs at blank lines, highlighted
// lines in the highlight class, fixed-pitch lines in a monospaced block.
std::string Body(const std::vector<Line>& lines);
// A page up to and including <body>; epub pages are XML documents.
std::string Open(const std::string& title, const std::string& css, bool epub);
std::string Close();
// The shared stylesheet, in the programs' colours.
std::string Stylesheet();
// The figure of one screen shot.
std::string Figure(const Picture& p, const std::string& folder);
}  // namespace xhtml

}  // namespace exporter

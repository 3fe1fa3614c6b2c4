// The HTML export: a folder of pages, one shared stylesheet, the pictures
// as PNG and the tunes as modules and Ogg Vorbis.
#include <set>

#include "export/writers.h"

namespace exporter {

namespace {

using xhtml::Escape;

// Falls back to the program's name when the identity is empty, as it is when VELTMOOR.CFG cannot
// be read or its first line is blank. The result is not escaped yet; the index page's heading
// passes it through Escape.
std::string IssueTitle(const Issue& issue, const Look& look) {
  return issue.identity.empty() ? look.program : issue.identity;
}

// A negative article index means there is no page to link to, so the entry stays in the list as
// plain text with the file name it asked for.
std::string EntryItem(const Entry& e, const Issue& issue, const std::string& ext) {
  if (e.article < 0)
    return "<li class=\"missing\"><span>" + Escape(e.text) + "</span> <em>(missing: " + Escape(e.file) +
           ")</em></li>\n";
  // The slug needs no escaping because Names::Unique leaves only a-z, 0-9, "-" and "_" in it. The
  // index is used unchecked, so it must point into issue.articles; several entries may share one
  // article and then link to the same page.
  return "<li><a href=\"" + issue.articles[size_t(e.article)].slug + ext + "\">" + Escape(e.text) + "</a></li>\n";
}

// Neighbours follow the order of issue.articles, so the chain runs on across section borders. With
// three articles, page 0 has only a next link, page 1 has both and page 2 only a previous one.
std::string ArticleNav(const Issue& issue, size_t i) {
  std::string t = "<header>\n<nav aria-label=\"Issue\">\n<ul>\n<li><a href=\"index.html\">Contents</a></li>\n";
  if (i > 0) t += "<li><a rel=\"prev\" href=\"" + issue.articles[i - 1].slug + ".html\">Previous article</a></li>\n";
  if (i + 1 < issue.articles.size())
    t += "<li><a rel=\"next\" href=\"" + issue.articles[i + 1].slug + ".html\">Next article</a></li>\n";
  return t + "</ul>\n</nav>\n</header>\n";
}

}  // namespace

// The article itself, shared with the EPUB: heading, text, screen shots.
std::string ArticleMain(const Article& a, int headingLevel) {
  // The shots heading sits one level below the caption: level 1 gives h1 and h2. HTML stops at h6,
  // so the level must be 1 to 5.
  std::string h = "h" + std::to_string(headingLevel), h2 = "h" + std::to_string(headingLevel + 1);
  std::string t = "<article>\n<" + h + ">" + Escape(a.caption.empty() ? a.file : a.caption) + "</" + h + ">\n";
  t += xhtml::Body(a.lines, a.viewerEnd);
  if (!a.pictures.empty()) {
    t += "<section class=\"shots\">\n<" + h2 + ">Screen shots</" + h2 + ">\n";
    // The folder must match the one WriteIssueHtml puts the PNG files in.
    for (const Picture& p : a.pictures) t += xhtml::Figure(p, "pictures/");
    t += "</section>\n";
  }
  return t + "</article>\n";
}

// Line feeds go between rows, not after the last, and the pre element keeps them. The caller
// supplies the surrounding main element.
std::string ClosingMain(const Issue& issue) {
  std::string t = "<h1>Next issue</h1>\n<pre class=\"fixed\">";
  for (size_t i = 0; i < issue.closing.size(); ++i) t += (i ? "\n" : "") + Escape(issue.closing[i]);
  return t + "</pre>\n";
}

std::string WriteIssueHtml(const Issue& issue, const Look& look, Target& out) {
  std::string error;
  // Keeps the first error: once it is set, later calls write nothing, though the pages are still
  // built, and that first message is what the function returns.
  auto put = [&](const std::string& name, std::string bytes) {
    if (error.empty()) error = out.Put(name, std::move(bytes));
  };
  put("style.css", xhtml::Stylesheet());

  std::string t = xhtml::Open(IssueTitle(issue, look), "style.css", false);
  t += "<header>\n<h1>" + Escape(IssueTitle(issue, look)) + "</h1>\n";
  t += "<nav aria-label=\"Sections\">\n<ul>\n";
  // Anchors count from 1, so sections[0] is "#section-1"; the loop that writes the section ids
  // must number them the same way.
  for (size_t s = 0; s < issue.sections.size(); ++s)
    t += "<li><a href=\"#section-" + std::to_string(s + 1) + "\">" + Escape(issue.sections[s].label) + "</a></li>\n";
  if (!issue.tunes.empty()) t += "<li><a href=\"#music\">Music</a></li>\n";
  if (!issue.closing.empty()) t += "<li><a href=\"next.html\">Next issue</a></li>\n";
  t += "</ul>\n</nav>\n</header>\n<main>\n";
  for (size_t s = 0; s < issue.sections.size(); ++s) {
    const Section& sec = issue.sections[s];
    t += "<section id=\"section-" + std::to_string(s + 1) + "\">\n<h2>" + Escape(sec.label) + "</h2>\n";
    if (sec.entries.empty()) {
      t += "<p class=\"missing\">No entries.</p>\n";
    } else {
      t += "<ul class=\"entries\">\n";
      for (const Entry& e : sec.entries) t += EntryItem(e, issue, ".html");
      t += "</ul>\n";
    }
    t += "</section>\n";
  }
  if (!issue.tunes.empty()) {
    t += "<section id=\"music\">\n<h2>Music</h2>\n<ul>\n";
    for (const Tune& tune : issue.tunes) {
      t += "<li>\n<p><a href=\"music/" + tune.slug + ".mod\">" + Escape(tune.name) + "</a></p>\n";
      // The same test decides below whether an .ogg file is written; if the two differed, the
      // player would point at a missing file.
      if (!tune.samples.empty())
        t += "<audio controls=\"controls\" preload=\"none\" src=\"music/" + tune.slug + ".ogg\">" + Escape(tune.name) +
             "</audio>\n";
      t += "</li>\n";
    }
    t += "</ul>\n</section>\n";
  }
  t += "</main>\n" + xhtml::Close();
  put("index.html", std::move(t));

  // Articles that show the same picture share one fileName, so the set lets the first of them
  // encode and write it and the others skip both steps.
  std::set<std::string> written;
  for (size_t i = 0; i < issue.articles.size(); ++i) {
    const Article& a = issue.articles[i];
    std::string page = xhtml::Open(a.caption.empty() ? a.file : a.caption, "style.css", false);
    page += ArticleNav(issue, i) + "<main>\n" + ArticleMain(a, 1) + "</main>\n" + xhtml::Close();
    // LoadIssue reserves "index" and "next" before it names articles, so INDEX.TXT becomes
    // "index-2.html" and cannot overwrite the contents page.
    put(a.slug + ".html", std::move(page));
    for (const Picture& p : a.pictures) {
      if (!written.insert(p.fileName).second) continue;
      std::string png = EncodePng(p);
      // An empty result means encoding failed. Setting the error before the call makes put skip
      // the file, so no empty PNG is written.
      if (png.empty() && error.empty()) error = "cannot encode " + p.fileName;
      put("pictures/" + p.fileName, std::move(png));
    }
  }
  for (const Tune& tune : issue.tunes) {
    // The string serves as a byte buffer here: the module goes out unchanged, zero bytes included.
    put("music/" + tune.slug + ".mod", std::string(tune.module.begin(), tune.module.end()));
    if (tune.samples.empty()) continue;
    std::string ogg = EncodeOgg(tune);
    if (ogg.empty() && error.empty()) error = "cannot encode " + tune.slug + ".ogg";
    put("music/" + tune.slug + ".ogg", std::move(ogg));
  }
  // Must stay the same condition as the index page's "Next issue" link.
  if (!issue.closing.empty()) {
    std::string page = xhtml::Open("Next issue", "style.css", false);
    page +=
        "<header>\n<nav aria-label=\"Issue\">\n<ul>\n<li><a href=\"index.html\">Contents</a></li>\n</ul>\n</nav>\n</header>\n";
    page += "<main>\n" + ClosingMain(issue) + "</main>\n" + xhtml::Close();
    put("next.html", std::move(page));
  }
  return error;
}

// Without links only the title heading is returned, with neither the contents list nor the chapter
// text.
std::string BookMain(const Book& b, bool links) {
  std::string t = "<h1>" + Escape(b.title.empty() ? b.file : b.title) + "</h1>\n";
  if (links) {
    t += "<nav aria-label=\"Chapters\" class=\"toc\">\n<h2>Contents</h2>\n<ol>\n";
    for (size_t c = 0; c < b.chapters.size(); ++c)
      t += "<li><a href=\"#chapter-" + std::to_string(c + 1) + "\">" + Escape(b.chapters[c].heading) + "</a></li>\n";
    t += "</ol>\n</nav>\n";
    // Repeats the numbering of the list above, so chapters[0] gets the id "chapter-1" that its
    // link names.
    for (size_t c = 0; c < b.chapters.size(); ++c)
      t += "<section id=\"chapter-" + std::to_string(c + 1) + "\">\n<h2>" + Escape(b.chapters[c].heading) + "</h2>\n" +
           xhtml::Body(b.chapters[c].lines) + "</section>\n";
  }
  return t;
}

std::string WriteBooksHtml(const BookSet& books, const Look& look, Target& out) {
  std::string error;
  // As in WriteIssueHtml, the first failure stops all later writes and is returned; an empty
  // string means success.
  auto put = [&](const std::string& name, std::string bytes) {
    if (error.empty()) error = out.Put(name, std::move(bytes));
  };
  put("style.css", xhtml::Stylesheet());
  std::string t = xhtml::Open(look.program + " books", "style.css", false);
  t += "<header>\n<p>" + Escape(look.program) + "</p>\n<h1>Books</h1>\n</header>\n<main>\n";
  // An empty set still produces a stylesheet and an index page that says so.
  if (books.books.empty()) {
    t += "<p class=\"missing\">No books.</p>\n";
  } else {
    t += "<ul class=\"entries\">\n";
    for (const Book& b : books.books)
      t += "<li><a href=\"" + b.slug + ".html\">" + Escape(b.title.empty() ? b.file : b.title) + "</a></li>\n";
    t += "</ul>\n";
  }
  t += "</main>\n" + xhtml::Close();
  put("index.html", std::move(t));
  for (const Book& b : books.books) {
    std::string page = xhtml::Open(b.title.empty() ? b.file : b.title, "style.css", false);
    page +=
        "<header>\n<nav aria-label=\"Books\">\n<ul>\n<li><a href=\"index.html\">All books</a></li>\n</ul>\n</nav>\n</header>\n";
    page += "<main>\n" + BookMain(b, true) + "</main>\n" + xhtml::Close();
    // LoadBooks starts each slug with "book-", which keeps these pages apart from index.html.
    put(b.slug + ".html", std::move(page));
  }
  return error;
}

}  // namespace exporter

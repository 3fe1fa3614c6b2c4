// Pieces shared by the HTML pages and the EPUB documents.
#include "platform/host/png.h"

#include <ctime>

#include "export/load.h"
#include "export/writers.h"
#include "platform/cp437.h"

namespace exporter {

namespace {

// The next code point of s from i, or U+FFFD for a byte that starts none.
char32_t Decode(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  // The lead byte gives the number of continuation bytes. 0x80 to 0xBF are continuation bytes
  // themselves, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass
  // U+10FFFF, so these give -1.
  const int more = b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
  if (more < 0) return U'\uFFFD';
  // The mask keeps the lead byte's payload bits. For E2 82 AC, more is 2 and the mask 0x0F, so u
  // starts as 2, becomes 0x82 and ends as 0x20AC.
  char32_t u = b & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    // The offending byte is not consumed: i stays on it and the next call decodes it afresh. C3
    // followed by "A" therefore gives U+FFFD and then "A", and no valid character is swallowed.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return U'\uFFFD';
    u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  // The least value each length may encode, indexed by the number of continuation bytes. E0 80 80
  // decodes to 0, below 0x800, and is refused as overlong. Here the whole sequence is already
  // consumed, so it yields a single U+FFFD.
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (u < kLeast[more] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return U'\uFFFD';
  return u;
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t u = Decode(text, i);
    // Tab and line feed count as control characters too: 0x0A becomes U+240A. Text must be split
    // into lines before it comes here. The last test below masks off the plane, so it catches the
    // final two code points of every plane, such as U+1FFFF.
    if (u < 0x20)
      u = 0x2400 + u;  // the control pictures: NUL as a visible symbol
    else if (u == 0x7F)
      u = 0x2421;
    else if ((u >= 0x80 && u <= 0x9F) || (u >= 0xFDD0 && u <= 0xFDEF) || (u & 0xFFFE) == 0xFFFE)
      u = 0xFFFD;
    platform::AppendUtf8(out, u);
  }
  return out;
}

std::string IsoDate(std::time_t date) {
  std::tm tm{};
  // Converts to UTC, which the literal Z in the format promises, and fills the local tm instead of
  // the static one gmtime shares.
  gmtime_r(&date, &tm);
  char s[32];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return s;
}

std::string ViewerEndNote(size_t lines) {
  return "The viewer shows the article up to here (" + std::to_string(lines) + " lines); the rest of the file follows.";
}

namespace xhtml {

std::string Escape(std::string_view text) {
  // Visible runs first, so the loop sees valid UTF-8 and can go byte by byte: the bytes of a
  // multi-byte character are all 0x80 or above and never match a case. The apostrophe is left
  // alone, so an attribute holding this text must use double quotes.
  std::string visible = Visible(text), out;
  out.reserve(visible.size());
  for (char c : visible) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Walks the lines with at most one block open, a paragraph or a fixed-pitch block. Whatever cannot
// continue the open block closes it first, which keeps the tags balanced.
std::string Body(const std::vector<Line>& lines, size_t markAfter) {
  std::string out;
  enum class Block { None, Para, Fixed } open = Block::None;
  bool paraHighlight = false;
  auto close = [&] {
    if (open == Block::Para) out += "</p>\n";
    if (open == Block::Fixed) out += "</pre>\n";
    open = Block::None;
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    // n counts from 0, so the note lands after markAfter lines and before the next one. With
    // markAfter 3 it precedes lines[3]; an article of exactly 3 lines gets no note, as nothing
    // follows. The open block is closed first because a paragraph cannot stand inside another or
    // inside pre.
    if (n == markAfter && markAfter > 0) {
      close();
      out += "<p class=\"viewer-end\" id=\"viewer-end\"><em>" + Escape(ViewerEndNote(markAfter)) + "</em></p>\n";
    }
    // Only a line of length zero separates blocks; one made of spaces is text. Several empty lines
    // in a row act like one, since close does nothing when no block is open.
    if (line.text.empty()) {
      close();
      continue;
    }
    std::string text = Escape(line.text);
    if (line.fixed) {
      if (open != Block::Fixed) {
        close();
        out += "<pre class=\"fixed\">";
        open = Block::Fixed;
      } else {
        // The line break goes before each further line, not after each line, so the block does not
        // end in an empty row.
        out += "\n";
      }
      out += line.highlight ? "<span class=\"hl\">" + text + "</span>" : text;
    } else {
      // Each stored line keeps its own element: one line on a wide screen,
      // flowing into the paragraph on a narrow one. A change between plain
      // and highlighted lines starts a new paragraph.
      if (open != Block::Para || paraHighlight != line.highlight) {
        close();
        out += line.highlight ? "<p class=\"hl\">" : "<p>";
        open = Block::Para;
        paraHighlight = line.highlight;
      } else {
        out += "\n";
      }
      out += "<span class=\"line\">" + text + "</span>";
    }
  }
  // The last line leaves its block open unless it was empty.
  close();
  return out;
}

std::string Open(const std::string& title, const std::string& css, bool epub) {
  std::string t;
  // An XML declaration is only allowed at the very start of a document, so it comes before the
  // doctype.
  if (epub) t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  t += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  if (epub) t += " xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"en\"";
  t += " lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n";
  if (!epub) t += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  t += "<title>" + Escape(title) + "</title>\n";
  // Unlike the title, css is written as it stands and must already be fit for a quoted attribute.
  t += "<link rel=\"stylesheet\" href=\"" + css + "\"/>\n</head>\n<body>\n";
  return t;
}

std::string Close() { return "</body>\n</html>\n"; }

// The minimum widths in the resolution queries are 640 and 320 CSS pixels divided by the density
// and rounded up: 640 / 1.5 gives 427 and 320 / 1.5 gives 214. Change them together with the base
// widths.
std::string Stylesheet() {
  // The desktop's grey, the white page, the dark grey text and the light
  // red of highlighted lines.
  return R"(body {
  margin: 0;
  background: #c4c4c4;
  color: #000;
  font-family: "DejaVu Sans", sans-serif;
  line-height: 1.45;
}
header, main, footer {
  box-sizing: border-box;
  max-width: 48rem;
  margin: 0 auto;
  padding: 0.5rem 1rem;
}
main {
  background: #fff;
  color: #383838;
  border: 2px solid;
  border-color: #fff #545454 #545454 #fff;
}
h1, h2, h3 { color: #000; line-height: 1.2; }
h1 { font-size: 1.5rem; }
h2 { font-size: 1.2rem; border-bottom: 1px solid #c4c4c4; }
a { color: #0000a8; }
.hl { color: #fc5454; font-weight: bold; }
pre, .fixed, code {
  font-family: "DejaVu Sans Mono", monospace;
}
/* Fixed-pitch blocks keep their lines on a narrow screen: they scroll
   sideways rather than wrap. */
pre.fixed {
  margin: 1em 0;
  white-space: pre;
  overflow-x: auto;
}
.viewer-end {
  border-top: 1px dashed #545454;
  border-bottom: 1px dashed #545454;
  color: #545454;
  padding: 0.25rem 0;
}
.missing { color: #545454; }
.missing em { font-size: 0.9em; }
nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.25rem 1rem; }
ul.entries { padding-left: 1.2rem; columns: 18rem auto; }
@media (min-width: 36rem) {
  p > .line { display: block; }
}
/* Screen shots are drawn pixel for pixel: enlarged without smoothing, and
   never narrower than their own pixels on the device (scaled down they blur
   or lose lines), so on a narrow low-density screen they scroll sideways. */
figure { margin: 1rem 0; overflow-x: auto; }
figure img {
  display: block;
  width: 640px;
  max-width: 100%;
  height: auto;
  image-rendering: crisp-edges;
  image-rendering: pixelated;
}
figure img.full { min-width: 640px; }
figure img.wide { aspect-ratio: 4 / 3; min-width: 320px; }
@media (min-resolution: 1.25dppx) {
  figure img.full { min-width: 512px; }
  figure img.wide { min-width: 256px; }
}
@media (min-resolution: 1.5dppx) {
  figure img.full { min-width: 427px; }
  figure img.wide { min-width: 214px; }
}
@media (min-resolution: 2dppx) {
  figure img.full { min-width: 320px; }
  figure img.wide { min-width: 160px; }
}
figcaption { font-size: 0.9em; color: #545454; }
audio { width: 100%; max-width: 24rem; display: block; }
.cover { text-align: center; }
.cover img { max-width: 100%; height: auto; }
)";
}

std::string Figure(const Picture& p, const std::string& folder) {
  std::string name = Escape(p.name);
  // A wide picture is declared as 640 by 480 whatever its stored size, matching the 4 / 3 ratio of
  // the wide class; others declare their own size. Only the name is escaped; folder and fileName
  // go in unchanged.
  std::string t = "<figure>\n<img src=\"" + folder + p.fileName + "\" alt=\"Screen shot " + name + "\" width=\"" +
                  std::to_string(p.wide ? 640 : p.width) + "\" height=\"" + std::to_string(p.wide ? 480 : p.height) +
                  "\" class=\"" + (p.wide ? "wide" : "full") + "\"/>\n";
  t += "<figcaption>" + name + "</figcaption>\n</figure>\n";
  return t;
}

}  // namespace xhtml

std::string EncodePng(const Picture& picture) {
  // rgb has one element per pixel, and a short buffer would make the encoder read past its end.
  // The factors are widened before multiplying so that the product is not computed in int.
  if (picture.rgb.size() < size_t(picture.width) * size_t(picture.height)) return {};
  std::string out;
  bool ok =
      platform::EncodePng(picture.rgb.data(), picture.width, picture.height, [&out](const uint8_t* data, size_t n) {
        out.append(reinterpret_cast<const char*>(data), n);
        return true;
      });
  // Bytes may already have been collected when encoding fails; they are dropped so that the caller
  // never gets a partial image.
  return ok ? out : std::string();
}

}  // namespace exporter

// Pieces shared by the HTML pages and the EPUB documents.
#include "platform/host/png.h"

#include "export/writers.h"

namespace exporter {

namespace xhtml {

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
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

std::string Body(const std::vector<Line>& lines) {
  std::string out;
  enum class Block { None, Para, Fixed } open = Block::None;
  bool paraHighlight = false;
  auto close = [&] {
    if (open == Block::Para) out += "</p>\n";
    if (open == Block::Fixed) out += "</pre>\n";
    open = Block::None;
  };
  for (const Line& line : lines) {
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
  close();
  return out;
}

std::string Open(const std::string& title, const std::string& css, bool epub) {
  std::string t;
  if (epub) t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  t += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  if (epub) t += " xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"en\"";
  t += " lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n";
  if (!epub) t += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  t += "<title>" + Escape(title) + "</title>\n";
  t += "<link rel=\"stylesheet\" href=\"" + css + "\"/>\n</head>\n<body>\n";
  return t;
}

std::string Close() { return "</body>\n</html>\n"; }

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
  white-space: pre-wrap;
  overflow-wrap: anywhere;
}
pre.fixed { margin: 1em 0; }
.missing { color: #545454; }
.missing em { font-size: 0.9em; }
nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.25rem 1rem; }
ul.entries { padding-left: 1.2rem; columns: 18rem auto; }
@media (min-width: 36rem) {
  p > .line { display: block; }
}
figure { margin: 1rem 0; }
figure img {
  display: block;
  width: 640px;
  max-width: 100%;
  height: auto;
  image-rendering: pixelated;
}
figure img.wide { aspect-ratio: 4 / 3; }
figcaption { font-size: 0.9em; color: #545454; }
audio { width: 100%; max-width: 24rem; display: block; }
.cover { text-align: center; }
.cover img { max-width: 100%; height: auto; }
)";
}

std::string Figure(const Picture& p, const std::string& folder) {
  std::string name = Escape(p.dosName);
  std::string t = "<figure>\n<img src=\"" + folder + p.fileName + "\" alt=\"Screen shot " + name + "\" width=\"" +
                  std::to_string(p.wide ? 640 : p.width) + "\" height=\"" + std::to_string(p.wide ? 480 : p.height) +
                  "\"" + (p.wide ? " class=\"wide\"" : "") + "/>\n";
  t += "<figcaption>" + name + "</figcaption>\n</figure>\n";
  return t;
}

}  // namespace xhtml

std::string EncodePng(const Picture& picture) {
  if (picture.rgb.size() < size_t(picture.width) * size_t(picture.height)) return {};
  std::string out;
  bool ok =
      platform::EncodePng(picture.rgb.data(), picture.width, picture.height, [&out](const uint8_t* data, size_t n) {
        out.append(reinterpret_cast<const char*>(data), n);
        return true;
      });
  return ok ? out : std::string();
}

}  // namespace exporter

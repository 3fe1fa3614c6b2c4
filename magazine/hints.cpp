// What the magazine tells the host: the window title, the copyable text and
// the article open.
#include "platform/hints.h"
#include "magazine/magazine.h"
#include "toolkit/toolkit.h"

namespace magazine {

Text IssueName(std::string_view identity) {
  // "Veltmoor Issue 7 - Winter 1995" names the issue "Issue 7".
  constexpr std::string_view kProgram = "VELTMOOR ";
  if (toolkit::UpperCase(identity.substr(0, kProgram.size())) == kProgram) identity.remove_prefix(kProgram.size());
  if (size_t dash = identity.find(" - "); dash != std::string_view::npos) identity = identity.substr(0, dash);
  return toolkit::TrimRight(identity);
}

void HintTitle(std::string_view article) {
  Text title = "Veltmoor";
  if (Text issue = IssueName(S().IdentityLine); !issue.empty()) title += " - " + issue;
  if (!article.empty()) title += " - " + Text(article);
  platform::host::SetTitleHint(title);
}

Text ArticleEntry(std::string_view fileName) {
  constexpr std::string_view kSuffix = ".TXT";
  if (fileName.size() > kSuffix.size() &&
      toolkit::UpperCase(fileName.substr(fileName.size() - kSuffix.size())) == kSuffix)
    return Text(fileName.substr(0, fileName.size() - kSuffix.size()));
  return {};
}

std::vector<Text> ArticleCopyLines() {
  std::vector<Text> lines;
  for (int i = 1; i <= S().LineCount; ++i) lines.push_back(PrintedLine(Line(i).View()));
  return lines;
}

std::vector<Text> ContentsText() {
  // Columns 1-30 are what the list shows; 31-38 name the file.
  std::vector<Text> lines;
  for (int k = 1; k <= S().IndexCount; ++k) {
    std::string_view entry = Entry(k).View();
    lines.push_back(toolkit::TrimRight(entry.substr(0, std::min<size_t>(30, entry.size()))));
  }
  return lines;
}

}  // namespace magazine

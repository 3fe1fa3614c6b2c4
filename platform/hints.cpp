// The copy source and title hint, recorded on the current machine.
#include "platform/hints.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/machine.h"

namespace platform::host {

CopyScope::CopyScope(std::string what, CopyLines lines)
    : CopyScope([what = std::move(what)] { return what; }, std::move(lines)) {}

CopyScope::CopyScope(std::function<std::string()> what, CopyLines lines) {
  if (!HaveMachine()) return;
  saved_ = std::exchange(M().hints.copy, CopySource{std::move(what), std::move(lines)});
  ++M().hints.copyGeneration;
}

CopyScope::~CopyScope() {
  if (!HaveMachine()) return;
  M().hints.copy = std::move(saved_);
  ++M().hints.copyGeneration;
}

void SetTitleHint(std::string_view title) {
  if (!HaveMachine()) return;
  Hints& h = M().hints;
  std::string utf8 = Cp437ToUtf8(title);
  if (utf8 == h.title) return;
  h.title = std::move(utf8);
  ++h.titleGeneration;
}

std::string CopyText(const CopySource& source) {
  if (!source.lines) return {};
  std::string out;
  for (const std::string& line : source.lines()) {
    size_t end = line.find_last_not_of(' ');
    out += Cp437ToUtf8(std::string_view(line).substr(0, end == std::string::npos ? 0 : end + 1));
    out += '\n';
  }
  return out;
}

}  // namespace platform::host

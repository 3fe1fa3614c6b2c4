// The copy source, the title hint and the entry, recorded on the current machine.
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

namespace {

// Printable ASCII only: what a command line and an address both carry as
// they are, and what --open matches its names with.
std::string Passable(std::string_view entry) {
  for (char c : entry)
    if (c < ' ' || c > '~') return {};
  return std::string(entry);
}

void PutEntry(std::string entry) {
  Hints& h = M().hints;
  if (entry == h.entry) return;
  h.entry = std::move(entry);
  ++h.entryGeneration;
}

}  // namespace

EntryScope::EntryScope(std::string_view entry) {
  if (!HaveMachine()) return;
  saved_ = M().hints.entry;
  PutEntry(Passable(entry));
}

EntryScope::~EntryScope() {
  if (!HaveMachine()) return;
  PutEntry(std::move(saved_));
}

void SetEntryHint(std::string_view entry) {
  if (HaveMachine()) PutEntry(Passable(entry));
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

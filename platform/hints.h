// The program's hints to the host about what it shows: the text the desktop's
// copy command takes, a hint for the window title and the entry open. The program's screens
// never change for it; a backend reads these when the user asks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hints_state.h"

namespace platform::host {

// What is copyable while a screen is shown: the previous source comes back
// when the scope ends, so a list's source returns when an article closes.
class CopyScope {
 public:
  CopyScope(std::string what, CopyLines lines);
  // For a source whose name changes while it is shown (the chapter).
  CopyScope(std::function<std::string()> what, CopyLines lines);
  ~CopyScope();
  CopyScope(const CopyScope&) = delete;
  CopyScope& operator=(const CopyScope&) = delete;

 private:
  CopySource saved_;
};

// What is open, as the --open entry that reaches it ("BRICKCOD", "001:3"),
// for an address that can be shared: the previous entry comes back when the
// scope ends, so the contents screen's none returns when an article closes.
// An entry --open could not be given (other than printable ASCII) is none.
class EntryScope {
 public:
  explicit EntryScope(std::string_view entry);
  ~EntryScope();
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;

 private:
  std::string saved_;
};

// The entry changes while its screen stays (another chapter shown).
void SetEntryHint(std::string_view entry);

// The window title hint, in code page 437 ("Veltmoor - Issue 7 - Amber Keys").
void SetTitleHint(std::string_view title);

// The copy source's text as the desktop expects it: UTF-8, one LF after
// every line, trailing blanks of each line dropped. Empty when nothing is
// copyable.
std::string CopyText(const CopySource& source);

}  // namespace platform::host

// The desktop's clipboard and window title, fed from the program's hints.
#include "platform/cp437.h"
#include "platform/hints.h"
#include "platform/sdl/backend.h"

namespace platform::sdl {

std::string Backend::CopyToClipboard(Machine& m) {
  const host::CopySource& source = m.hints.copy;
  // The hint may come without a describing function, so it is tested before the call; the message
  // then names nothing.
  std::string what = source.what ? Cp437ToUtf8(source.what()) : std::string();
  std::string text = host::CopyText(source);
  if (text.empty()) {
    m.Tell("Nothing to copy here");
    return {};
  }
  // SDL returns 0 on success. Both failure paths tell the user themselves and return an empty
  // string, so a caller cannot tell them apart by the result.
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    m.Tell(std::string("Could not copy to the clipboard: ") + SDL_GetError());
    return {};
  }
  // Counts line ends: "a\nb\n" gives 2 and "2 lines)", "a\n" gives "1 line)".
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  m.Tell("Copied " + what + " to the clipboard (" + std::to_string(lines) + (lines == 1 ? " line)" : " lines)"));
  return text;
}

void Backend::UpdateTitle(Machine& m) {
  shownTitleGeneration_ = m.hints.titleGeneration;
  if (!window_) return;
  // An empty hint brings back the window's base title.
  SDL_SetWindowTitle(window_, m.hints.title.empty() ? baseTitle_.c_str() : m.hints.title.c_str());
}

}  // namespace platform::sdl

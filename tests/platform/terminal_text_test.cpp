// Lines for the host terminal: whatever the data holds, no byte the
// terminal acts on reaches it raw.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cwchar>

#include "platform/machine.h"

namespace {

// Valid UTF-8 (so no raw C1 byte) without a C0, DEL or C1 character, as
// the C library's UTF-8 decoder reads it.
bool Inert(const std::string& s) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8) return false;
  locale_t old = uselocale(utf8);
  std::mbstate_t state{};
  bool ok = true;
  for (size_t i = 0; ok && i < s.size();) {
    wchar_t c = 0;
    const size_t n = std::mbrtowc(&c, s.data() + i, s.size() - i, &state);
    ok = n != 0 && n <= s.size() - i && !(c < 0x20 || (c >= 0x7F && c <= 0x9F));
    i += n;
  }
  uselocale(old);
  freelocale(utf8);
  return ok;
}

TEST(TerminalText, ControlCharactersShowAsVisibleEscapes) {
  struct Case {
    const char* label;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain", "issue.zip: refused 1 entry", "issue.zip: refused 1 entry"},
      {"UTF-8 letters", "K\xc3\xa4se \xe2\x86\x92 \xf0\x9f\x93\x96", "K\xc3\xa4se \xe2\x86\x92 \xf0\x9f\x93\x96"},
      {"ESC clearing the screen", "a\x1b[2Jb", "a\\e[2Jb"},
      {"OSC title ended by BEL", "\x1b]0;owned\x07", "\\e]0;owned\\a"},
      {"OSC 52 clipboard ended by ST", "\x1b]52;c;cm0gLXJm\x1b\\", "\\e]52;c;cm0gLXJm\\e\\"},
      {"CR over the line", "x.txt\rPrinted to /home/you/ok.pdf", "x.txt\\rPrinted to /home/you/ok.pdf"},
      {"LF and TAB", "a\nb\tc", "a\\nb\\tc"},
      {"backspace and NUL", std::string("a\bb\0c", 5), "a\\bb\\x00c"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 CSI in UTF-8",
       "a\xc2\x9b"
       "2Jb",
       "a\\u009b2Jb"},
      {"C1 NEL in UTF-8", "a\xc2\x85", "a\\u0085"},
      {"C1 CSI as a raw byte",
       "a\x9b"
       "2J",
       "a\\x9b2J"},
      {"C1 OSC as a raw byte",
       "\x9d"
       "0;t\x9c",
       "\\x9d0;t\\x9c"},
      {"right-to-left override", "exe.\xe2\x80\xaetxt", "exe.\\u202etxt"},
      {"a cut UTF-8 sequence", "a\xe2\x86", "a\\xe2\\x86"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string got = platform::VisibleControls(c.in);
    EXPECT_EQ(got, c.out);
    EXPECT_TRUE(Inert(got));
  }
}

// Every line told to the terminal goes through it.
TEST(TerminalText, TheMachinesLinesAreEscaped) {
  platform::Machine m(platform::HostSettings{}, nullptr);
  m.Tell("x\x1b]52;c;aGk=\x07y");
  EXPECT_EQ(m.terminal, "x\\e]52;c;aGk=\\ay\n");
}

}  // namespace

// What the book reader tells the host: the copyable chapter or book list
// and the title hint.
#include "platform/hints.h"
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

std::string Copied(Session& s) { return platform::host::CopyText(s.machine().hints.copy); }
// The description may be unset, so it is tested before the call. An empty string then makes the
// comparison fail in the ordinary way.
std::string What(Session& s) {
  const auto& copy = s.machine().hints.copy;
  return copy.what ? copy.what() : std::string();
}

TEST(HostHints, TheShownChapterCopiesAsPrintedInUnicode) {
  BookDir dir;
  dir.Book("BOOK.001", {"Alpha Book", "@First", "one", "@Second", "Line A", "~Marked \x9C", "", "$hidden", "end \xC4"});
  auto s = Start(dir, {"001"});
  EXPECT_EQ(s->machine().hints.title, "Leafmere - Alpha Book");
  EXPECT_EQ(What(*s), "the chapter \"First\"");
  EXPECT_EQ(Copied(*s), "one\n");
  ClickHeading(*s, 2);
  EXPECT_EQ(What(*s), "the chapter \"Second\"");
  // The "~" is dropped, while the blank line and the "$" line each copy as an empty line. The DOS
  // bytes 9C and C4 come out as UTF-8 for the pound sign and the horizontal box line.
  EXPECT_EQ(Copied(*s), "Line A\nMarked \xC2\xA3\n\n\nend \xE2\x94\x80\n");
}

TEST(HostHints, TheBookSelectionCopiesItsList) {
  BookDir dir;
  dir.Book("BOOK.001", {"Zebra Book", "@One", "x"});
  dir.Book("BOOK.002", {"Alpha Book", "@One", "y"});
  auto s = Start(dir);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_EQ(What(*s), "the book list");
  // The order is by title, not by file name: BOOK.002 comes first.
  EXPECT_EQ(Copied(*s), "Alpha Book\nZebra Book\n");
}

}  // namespace
}  // namespace leaftest

// What the magazine tells the host: the copyable text and the title hint.
#include <gtest/gtest.h>

#include "fixture.h"
#include "magazine/magazine.h"
#include "platform/hints.h"

namespace magtest {
namespace {

std::string Copied(Session& s) { return platform::host::CopyText(s.machine().hints.copy); }
std::string What(Session& s) {
  const auto& copy = s.machine().hints.copy;
  return copy.what ? copy.what() : std::string();
}

TEST(HostHints, TheArticleCopiesAsPrintedInUnicodeAndTheListComesBack) {
  Issue issue;
  // Every marker, screen-shot lines and code page 437 letters and box lines.
  issue.Article("ART",
                {"~`Amber Keys", "2", "A.PCX", "B.PCX", "~`A \x82\x90\xC9\xCD\xBB", "`~B", "~~C", "plain \x9C  "});
  auto s = Start(issue);
  EXPECT_EQ(s->machine().hints.title, "Veltmoor - Issue 7");
  EXPECT_EQ(What(*s), "the contents list");
  EXPECT_EQ(Copied(*s), "The article\n");  // the list's one entry, as shown

  Click(*s, ListRow(1));
  Click(*s, kViewIcon);
  EXPECT_EQ(s->machine().hints.title, "Veltmoor - Issue 7 - Amber Keys");
  EXPECT_EQ(What(*s), "the article \"Amber Keys\"");
  EXPECT_EQ(Copied(*s),
            "Amber Keys\n"
            "\n"
            "A \xC3\xA9\xC3\x89\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n"  // A éÉ╔═╗
            "~B\n"
            "~C\n"
            "plain \xC2\xA3\n");  // plain £, trailing blanks dropped

  Click(*s, kGoBack);
  EXPECT_EQ(s->machine().hints.title, "Veltmoor - Issue 7");
  EXPECT_EQ(What(*s), "the contents list");
}

TEST(HostHints, IssueNameFromTheIdentityLine) {
  struct Case {
    const char* identity;
    const char* name;
  };
  const Case cases[] = {
      {"Veltmoor Issue 7 - Winter 1995", "Issue 7"},
      {"VELTMOOR Issue 12", "Issue 12"},
      {"Spring Special", "Spring Special"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(magazine::IssueName(c.identity), c.name) << c.identity;
}

}  // namespace
}  // namespace magtest

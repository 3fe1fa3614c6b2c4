// The desktop launcher's choice: which program fits what a folder, an
// archive or a disc image holds, and where in it.
#include "launcher/choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/archive/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using archivewriter::Entry;
using launcher::Program;

constexpr Program M = Program::Magazine, B = Program::Books;

// Each test or table case gets a folder of its own, removed at the end. mkdtemp fills in the X's
// in place, hence the string it can write to; if it fails, root stays empty.
struct Fixture {
  fs::path root;
  Fixture() {
    std::string t = (fs::temp_directory_path() / "ors-launch-XXXXXX").string();
    if (mkdtemp(t.data())) root = t;
  }
  ~Fixture() { fs::remove_all(root); }
};

// The folder goes straight before the names, so it must be empty or end in a slash. The contents
// are one-word fillers: an issue has to be recognised here without real data in it.
std::vector<Entry> Issue(const std::string& folder) {
  return {{Entry::File, folder + "ARTICLES.VMX", "index"},
          {Entry::File, folder + "REVIEWS.VMX", "index"},
          {Entry::File, folder + "NEXT.TXT", "next"},
          {Entry::File, folder + "TUNE.MOD", "mod"}};
}
// One name is in lower case and one in upper, so both spellings occur in each set of books.
std::vector<Entry> Books(const std::string& folder) {
  return {{Entry::File, folder + "book.001", "@One"}, {Entry::File, folder + "BOOK.002", "@Two"}};
}
// Joins sets for the table below: Issue("") + Books("") gives 4 + 2 = 6 entries side by side in
// one folder.
std::vector<Entry> operator+(std::vector<Entry> a, const std::vector<Entry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A folder on the host holding the entries.
void MakeFolder(const fs::path& dir, const std::vector<Entry>& entries) {
  fs::create_directories(dir);
  for (const Entry& e : entries) {
    // Names such as "ISSUE2/TUNE.MOD" need their folder first, because std::ofstream creates none
    // and would fail without a word.
    fs::create_directories((dir / e.name).parent_path());
    std::ofstream(dir / e.name, std::ios::binary) << e.data;
  }
}

TEST(LauncherChoice, FoldersAndArchives) {
  struct Case {
    const char* what;
    const char* form;  // "folder", or an archive format
    const char* name;  // of the folder or archive made
    std::vector<Entry> entries;
    // The data sets expected, in order; the folder is relative to what was inspected, and empty
    // for its top.
    std::vector<std::pair<Program, std::string>> found;
  };
  const std::vector<Entry> readme = {{Entry::File, "README.TXT", "hello"}};
  // Order is part of what is expected. "issue1" comes before "ISSUE2", which a plain byte
  // comparison would reverse, since 'I' sorts before 'i': letter case does not count. An issue at
  // the top comes before one further down.
  const Case cases[] = {
      {"a magazine issue", "folder", "issue", Issue(""), {{M, ""}}},
      {"books", "folder", "books", Books(""), {{B, ""}}},
      {"both in one folder: the magazine first", "folder", "both", Issue("") + Books(""), {{M, ""}, {B, ""}}},
      {"neither", "folder", "other", readme, {}},
      {"index files without NEXT.TXT are no issue",
       "folder",
       "half",
       {{Entry::File, "ARTICLES.VMX", "index"}, {Entry::File, "TUNE.MOD", "mod"}},
       {}},
      {"a copied disc: two issues in folders of their own, in name order",
       "folder",
       "disc",
       Issue("ISSUE2/") + Issue("issue1/") + readme,
       {{M, "issue1"}, {M, "ISSUE2"}}},
      {"a ZIP of an issue, names in lower case",
       "zip",
       "issue.zip",
       {{Entry::File, "articles.vmx", "index"}, {Entry::File, "next.txt", "next"}},
       {{M, ""}}},
      {"an upper-case suffix", "zip", "ISSUE7.ZIP", Issue("veltmoor7/"), {{M, "veltmoor7"}}},
      {"a ZIP of books", "zip", "books.zip", Books("library/"), {{B, "library"}}},
      {"a ZIP of both", "zip", "both.zip", Issue("mag/") + Books("shelf/"), {{M, "mag"}, {B, "shelf"}}},
      {"a ZIP of two issues", "zip", "two.zip", Issue("b/") + Issue("A/"), {{M, "A"}, {M, "b"}}},
      {"an issue at the top wins over one below", "zip", "top.zip", Issue("") + Issue("old/"), {{M, ""}, {M, "old"}}},
      {"a ZIP of neither", "zip", "other.zip", readme, {}},
      {"a disc image of books", "iso", "books.iso", Books("disc/books/"), {{B, "disc/books"}}},
      {"a tar of an issue", "tar", "issue.tar", Issue("issue/"), {{M, "issue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const fs::path at = f.root / c.name;
    // The form is a char pointer, so == needs the std::string to compare the letters and not the
    // addresses.
    if (std::string(c.form) == "folder")
      MakeFolder(at, c.entries);
    else
      ASSERT_EQ(archivewriter::Write(at.string(), c.form, c.entries), "");
    launcher::Inspection in = launcher::Inspect(at.string());
    EXPECT_EQ(in.error, "");
    // Links in the path are resolved, so the expected side must be canonical too; the temporary
    // directory may itself be reached through one.
    EXPECT_EQ(in.location, fs::canonical(at).string());
    std::vector<std::pair<Program, std::string>> found;
    for (const launcher::DataSet& s : in.found) found.emplace_back(s.program, s.folder);
    EXPECT_EQ(found, c.found);
  }
}

TEST(LauncherChoice, WhatTheProgramIsToldAndWhatIsRefused) {
  Fixture f;
  MakeFolder(f.root / "disc", Issue("ISSUE1/"));
  ASSERT_EQ(archivewriter::Write((f.root / "two.zip").string(), "zip", Issue("a/") + Issue("b/")), "");
  MakeFolder(f.root / "issue", Issue(""));
  const std::string root = fs::canonical(f.root).string();

  launcher::Inspection disc = launcher::Inspect((f.root / "disc").string());
  ASSERT_EQ(disc.found.size(), 1u);
  // For a folder on the host the argument names the set's own folder, even when it is the only one
  // found.
  EXPECT_EQ(launcher::DataArgument(disc, disc.found[0]), root + "/disc/ISSUE1");
  launcher::Inspection two = launcher::Inspect((f.root / "two.zip").string());
  ASSERT_EQ(two.found.size(), 2u);
  EXPECT_TRUE(two.archive);
  // The first is what the program picks by itself; the other is named.
  EXPECT_EQ(launcher::DataArgument(two, two.found[0]), root + "/two.zip");
  EXPECT_EQ(launcher::DataArgument(two, two.found[1]), root + "/two.zip/b");
  // An index folder without NEXT.TXT sorts first, so the program would pick
  // it: the issue is named.
  ASSERT_EQ(archivewriter::Write((f.root / "half.zip").string(), "zip",
                                 std::vector<Entry>{{Entry::File, "a/ARTICLES.VMX", "index"}} + Issue("b/")),
            "");
  launcher::Inspection half = launcher::Inspect((f.root / "half.zip").string());
  ASSERT_EQ(half.found.size(), 1u);
  // Only b was found, so being first in the list is not enough for the short form: the folder a in
  // front of it counts as well.
  EXPECT_EQ(launcher::DataArgument(half, half.found[0]), root + "/half.zip/b");
  // An index file chosen in a file manager stands for its folder.
  launcher::Inspection file = launcher::Inspect((f.root / "issue" / "ARTICLES.VMX").string());
  EXPECT_EQ(file.location, root + "/issue");
  ASSERT_EQ(file.found.size(), 1u);
  EXPECT_EQ(launcher::DataArgument(file, file.found[0]), root + "/issue");
  EXPECT_STREQ(launcher::ProgramName(file.found[0].program), "veltmoor");

  // Not there, and not an archive though named like one: one line each.
  EXPECT_NE(launcher::Inspect((f.root / "missing.zip").string()).error.find("missing.zip"), std::string::npos);
  std::ofstream(f.root / "broken.zip") << "this is no archive";
  launcher::Inspection broken = launcher::Inspect((f.root / "broken.zip").string());
  EXPECT_NE(broken.error.find("cannot read it as an archive"), std::string::npos) << broken.error;
  EXPECT_TRUE(broken.found.empty());
}

}  // namespace

// What --print writes, read back by a shell as the one argument it was: a
// folder named to run a command, quotes, control characters.
TEST(ShellQuoted, EachArgumentReadsBackUnchanged) {
  Fixture f;
  struct Case {
    const char* what;
    std::string argument;
    bool plain;  // written as it is
  };
  // A hex escape takes in every hex digit after it, so the literal is split after \x07 and \x7f to
  // keep the "de" of "del" and the 1 out of them. The empty argument must be quoted, as written
  // bare it would vanish from the command line.
  const std::vector<Case> cases = {
      {"a plain path", "--dir=/home/u/issue-7/mags.zip", true},
      {"a command in the name", "--dir=/tmp/a b;rm -rf ~\nx", false},
      {"quotes", "--dir=it's \"here\" `now` $HOME", false},
      {"a backslash and a quote with a newline", "a\\'\n\\", false},
      {"control characters",
       "tab\tbell\x07"
       "del\x7f"
       "1esc\x1b[1m",
       false},
      {"a glob and a tilde", "~/*.zip", false},
      {"empty", "", false},
      {"UTF-8", "--dir=/home/u/Zeitschrift \xc3\xa4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string quoted = launcher::ShellQuoted(c.argument);
    // Checked both ways: a plain argument must stay as it is, and one not marked plain must
    // change.
    EXPECT_EQ(quoted == c.argument, c.plain) << quoted;
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << "not one line: " << quoted;
    const fs::path script = f.root / "read-back.sh";
    // printf ends each argument with a NUL, which no argument can contain, so a lost or added
    // newline at the end shows up in the comparison. Were the text read as two arguments, printf
    // would use its format again and a second NUL would appear.
    std::ofstream(script) << "printf '%s\\0' " << quoted << "\n";
    for (const char* shell : {"bash", "sh"}) {
      // sh need not read $'...'; what has no control character is plain POSIX.
      if (std::string(shell) == "sh" && quoted.compare(0, 2, "$'") == 0) continue;
      std::FILE* p = popen((std::string(shell) + " " + script.string()).c_str(), "r");
      ASSERT_NE(p, nullptr);
      std::string got;
      char buf[256];
      // Appends by count, because the output holds a NUL, at which a C string would stop.
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) got.append(buf, n);
      EXPECT_EQ(pclose(p), 0) << shell;
      // The char '\0' adds a real NUL byte; the string literal "\0" would add nothing.
      EXPECT_EQ(got, c.argument + '\0') << shell << " read back " << quoted;
    }
  }
}

// The committed demo issue is exactly what the generator makes, and its
// files are what the magazine reader expects of them.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "tools/demoissue/issue.h"
#include "tools/imgconv/saved_image.h"

namespace {

namespace fs = std::filesystem;
// Issue() builds the generator's output once in memory, and the tests below take it as the
// reference. Differences compares a folder on disk with that set in both directions; it is run on
// a freshly written scratch folder, on the committed demo folder and on scratch folders changed on
// purpose. The other tests leave the disk alone and check the files in memory for DOS names, index
// columns, article markers, picture headers, arrow images and playable modules.
const fs::path kDemo = fs::path(ORS_SOURCE_DIR) / "demo" / "magazine";

// Binary mode keeps each CR LF as it is, so the comparison is byte for byte. A file that cannot be
// opened gives an empty vector, which is why Differences asks whether it exists first.
std::vector<uint8_t> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Splits at LF and drops one CR before it. Empty lines stay, so an index counts real lines:
// "a\r\n\r\nb\r\n" gives "a", "" and "b", with no extra line after the last break.
std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end()), line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Made on the first call and kept until the program ends, so tests may hold references into it.
const demoissue::Files& Issue() {
  static const demoissue::Files files = demoissue::MakeIssue();
  return files;
}

// State files a run of the programs on a writable folder leaves beside the
// data: the magazine's running marker and sound setting, the desktop
// colours, the swap files when drive C: is pointed there. They are no part
// of the issue (.gitignore knows them), so the comparison passes over them,
// in any case, as the programs match names. Any other file the generator
// does not write is a stale one and counts.
bool IsStateFile(std::string name) {
  // The cast matters where char is signed: toupper is undefined for a negative value other than
  // EOF.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name == "VMRUN.INI" || name == "VM.INI" || name == "GUI.INI" || name == "VMCDTMP.TMP" ||
         name == "VMCDTMP2.TMP";
}

// How folder differs from the generator's files, a line each.
std::vector<std::string> Differences(const fs::path& folder, const demoissue::Files& files) {
  // The first pass goes from the generator's files to the folder. The else keeps it to one line a
  // file, so a missing file is not also reported as different.
  std::vector<std::string> out;
  for (const auto& [name, bytes] : files) {
    if (!fs::exists(folder / name))
      out.push_back(name + " is missing");
    else if (Read(folder / name) != bytes)
      out.push_back(name + " differs");
  }
  // The second pass goes from the folder to the generator's files. This lookup minds case, unlike
  // the one for state files, and a subfolder counts as a foreign entry too.
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (!files.count(name) && !IsStateFile(name)) out.push_back(name + " is not the generator's");
  }
  return out;
}

struct ScratchDir {
  // The process number keeps parallel test runs apart. Within one process the path is the same
  // each time, so two ScratchDir objects must not live at once: the second would delete the first
  // one's files. The folder is only named here, and WriteIssue has to create it.
  fs::path path =
      fs::temp_directory_path() / ("demoissue-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + std::to_string(getpid()));
  ScratchDir() { fs::remove_all(path); }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(DemoIssue, CommittedFilesAreWhatTheGeneratorWrites) {
  ScratchDir dir;
  // A new MakeIssue call rather than the kept Issue(), so the next check also fails if two
  // generations in one process differ.
  ASSERT_TRUE(demoissue::WriteIssue(demoissue::MakeIssue(), dir.path.string()));
  EXPECT_EQ(Differences(dir.path, Issue()), std::vector<std::string>{});
  EXPECT_EQ(Differences(kDemo, Issue()), std::vector<std::string>{})
      << "run demoissue demo/magazine and commit the result";
}

// What a run may leave never counts; a stale, missing or changed file does.
TEST(DemoIssue, TheComparisonPassesOverStateFilesOnly) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::vector<std::string> differences;
  };
  auto put = [](const char* name, const char* text) {
    // Captures by value because the lambda outlives put's parameters. The temporary stream closes
    // at the end of the statement, so the bytes are on disk before the folder is compared.
    return [=](const fs::path& d) { std::ofstream(d / name, std::ios::binary) << text; };
  };
  const Case cases[] = {
      {"a killed run's marker", put("VMRUN.INI", ""), {}},
      {"the sound setting", put("VM.INI", "18000\r\n"), {}},
      {"the desktop colours in lower case", put("gui.ini", "1\r\n"), {}},
      {"the swap files",
       [](const fs::path& d) {
         std::ofstream(d / "VMCDTMP.TMP") << "x";
         std::ofstream(d / "VMCDTMP2.TMP") << "x";
       },
       {}},
      {"a stale article", put("OLDNEWS.TXT", "Old news\r\n"), {"OLDNEWS.TXT is not the generator's"}},
      {"a changed file", put("NEXT.TXT", "changed\r\n"), {"NEXT.TXT differs"}},
      {"a missing file", [](const fs::path& d) { fs::remove(d / "SCRLWIN.VGA"); }, {"SCRLWIN.VGA is missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, removed at the end of the round, so one change cannot show up in
    // the next case.
    ScratchDir dir;
    ASSERT_TRUE(demoissue::WriteIssue(Issue(), dir.path.string()));
    c.change(dir.path);
    EXPECT_EQ(Differences(dir.path, Issue()), c.differences);
  }
}

TEST(DemoIssue, FileNamesAreDosNamesInUpperCase) {
  for (const auto& [name, bytes] : Issue()) {
    // For VELTMOOR.CFG the dot is at 8, and 12 - 8 - 1 leaves 3 characters of extension.
    size_t dot = name.find('.');
    ASSERT_NE(dot, std::string::npos) << name;
    EXPECT_LE(dot, 8u) << name;
    EXPECT_LE(name.size() - dot - 1, 3u) << name;
    for (char c : name) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << name;
  }
}

TEST(DemoIssue, IndexesAreSortedFixedColumnsNamingExistingArticles) {
  for (const char* index : {"ARTICLES.VMX", "REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"}) {
    SCOPED_TRACE(index);
    std::vector<std::string> lines = Lines(Issue().at(index));
    EXPECT_GE(lines.size(), 20u);
    EXPECT_LE(lines.size(), 150u);
    std::string previous;
    for (const std::string& line : lines) {
      // Columns 0 to 28 hold the title, 29 a blank and 30 to 37 the file name. At least 31
      // characters means the name has one or more, and the fixed positions below exist.
      ASSERT_GE(line.size(), 31u) << line;
      std::string title = line.substr(0, 29);
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(title[0]))) << line;
      EXPECT_EQ(line[29], ' ');
      // Compares the padded titles byte by byte; two equal titles in a row are accepted.
      EXPECT_GE(title, previous) << "not in alphabetical order: " << line;
      previous = title;
      // A name shorter than 8 is padded with blanks, which go before the lookup: "NEWS    "
      // becomes NEWS.TXT.
      std::string file = line.substr(30, 8);
      while (!file.empty() && file.back() == ' ') file.pop_back();
      EXPECT_TRUE(Issue().count(file + ".TXT")) << file;
    }
  }
}

TEST(DemoIssue, ArticlesUseEveryMarkerAndScreenShotsOfBothKinds) {
  // These gather over all articles and are checked after the loop, so one article showing a
  // feature is enough.
  bool highlight = false, fixed = false, longArticle = false, overLimit = false;
  std::set<std::string> shots;
  for (const auto& [name, bytes] : Issue()) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".TXT" || name == "NEXT.TXT") continue;
    std::vector<std::string> lines = Lines(bytes);
    ASSERT_GE(lines.size(), 2u) << name;
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), 70u) << name << ": " << l;
      highlight |= !l.empty() && l[0] == '~';
      fixed |= !l.empty() && l[0] == '`';
    }
    longArticle |= lines.size() > 33;
    overLimit |= lines.size() > 2000;
    const std::string& second = lines[1];
    // A second line made of digits alone is the number of screen shots, with one name a line after
    // it: "2" makes lines[2] and lines[3] names. The empty check comes first because all_of is
    // true for an empty line, and stoi would then throw.
    if (!second.empty() && std::all_of(second.begin(), second.end(), ::isdigit)) {
      int n = std::stoi(second);
      ASSERT_LE(n, 15) << name;
      for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(Issue().count(lines[2 + i])) << name << " names " << lines[2 + i];
        shots.insert(lines[2 + i]);
      }
    }
  }
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(fixed);
  EXPECT_TRUE(longArticle);
  EXPECT_TRUE(overLimit);
  EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const std::string& s) { return s[0] == '!'; }));
  EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const std::string& s) { return s[0] != '!'; }));
}

TEST(DemoIssue, ScreenShotsHaveTheLayoutOfTheirKind) {
  for (const auto& [name, bytes] : Issue()) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".PCX") continue;
    SCOPED_TRACE(name);
    // A PCX header takes 128 bytes and a 256-colour palette at the end 769, a marker byte and 256
    // times 3. The check keeps the indexes below inside the file.
    ASSERT_GT(bytes.size(), 128u + 769u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 5);
    if (name[0] == '!') {
      // Four planes of 80 bytes a line, which is 640 pixels at one bit each.
      EXPECT_EQ(bytes[65], 4);
      EXPECT_EQ(bytes[66], 80);
    } else {
      EXPECT_EQ(bytes[bytes.size() - 769], 0x0C);
      EXPECT_EQ(bytes[65], 1);
      // The line length is a little-endian word: 64 + (1 << 8) = 320.
      EXPECT_EQ(bytes[66] | (bytes[67] << 8), 320);
    }
  }
}

TEST(DemoIssue, ArrowFileHoldsTheFourArrowsInItsOrder) {
  const std::vector<uint8_t>& file = Issue().at("SCRLWIN.VGA");
  // Each 15x15 image takes 4 header bytes, 15 rows of 4 planes of 2 bytes, and 2 bytes of padding:
  // 126, and four times that is 504.
  ASSERT_EQ(file.size(), 504u);
  for (int i = 0; i < 4; ++i) {
    imgconv::Pixels p = imgconv::Unpack(file.data() + 126 * i, 126);
    EXPECT_EQ(p.width, 15);
    EXPECT_EQ(p.height, 15);
    // The order is up pressed, up raised, down pressed, down raised; the corner pixel tells dark
    // edge from light.
    bool pressed = i % 2 == 0;
    EXPECT_EQ(p.at(0, 0), pressed ? 8 : 15) << i;
    std::vector<int> rows;  // black pixels of each row that has any
    for (int y = 0; y < 15; ++y) {
      int n = 0;
      for (int x = 0; x < 15; ++x) n += p.at(x, y) == 0;
      if (n) rows.push_back(n);
    }
    ASSERT_GE(rows.size(), 5u);
    bool up = i < 2;  // an up arrow starts with its point and ends with its stem
    EXPECT_EQ(rows.front() < rows.back(), up) << i;
  }
}

TEST(DemoIssue, TunesAreFourChannelModulesOfAMinuteOrTwo) {
  int fifteen = 0, thirtyOne = 0;
  for (const auto& [name, bytes] : Issue()) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".MOD") continue;
    SCOPED_TRACE(name);
    // The tag follows a 20-byte title, 31 instruments of 30 bytes, 2 bytes and 128 orders: 1080.
    // The size is tested first so the range stays inside the file.
    bool mk = bytes.size() > 1084 && std::string(bytes.begin() + 1080, bytes.begin() + 1084) == "M.K.";
    (mk ? thirtyOne : fifteen)++;
    // The song length as the music panel reads it.
    int songLength = bytes[950] ? bytes[950] : bytes[470];
    openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(openmpt_module_get_num_channels(m), 4);
    // With 15 instruments the length is at 20 + 15 * 30 = 470, and byte 950 lies in the first
    // pattern. That byte has to be zero for the fallback above to be taken.
    EXPECT_EQ(openmpt_module_get_num_orders(m), songLength);
    double seconds = openmpt_module_get_duration_seconds(m);
    EXPECT_GT(seconds, 60.0);
    EXPECT_LT(seconds, 150.0);
    // It makes sound.
    std::vector<int16_t> buffer(48000);
    // 48000 frames at 48000 Hz are the first second of the tune.
    size_t frames = openmpt_module_read_mono(m, 48000, buffer.size(), buffer.data());
    EXPECT_EQ(frames, buffer.size());
    int loud = 0;
    for (int16_t s : buffer) loud += std::abs(s) > 1000;
    EXPECT_GT(loud, 1000);
    // The checks since the module was created are EXPECTs, so a failed one still reaches this
    // release.
    openmpt_module_destroy(m);
  }
  EXPECT_GE(fifteen, 1);
  EXPECT_GE(thirtyOne, 2);
}

TEST(DemoIssue, IdentityAndClosingText) {
  std::vector<std::string> cfg = Lines(Issue().at("VELTMOOR.CFG"));
  // An ASSERT, since cfg[0] below needs a line to be there.
  ASSERT_EQ(cfg.size(), 1u);
  EXPECT_EQ(cfg[0], "Veltmoor Issue 7 - Winter 1995");
  std::vector<std::string> next = Lines(Issue().at("NEXT.TXT"));
  EXPECT_LT(next.size(), 25u);
  for (const std::string& l : next) EXPECT_LT(l.size(), 78u);
}

}  // namespace

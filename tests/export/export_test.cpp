// The export on small fixture issues and books: what it reads, the
// pictures against the screen-shot viewer's screen, bad input, and the
// rules for the output path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>
#include <ostream>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bookreader/book.h"
#include "bookreader/bookreader.h"
#include "export/export.h"
#include "export/load.h"
#include "export/writers.h"
#include "magazine/pictures.h"
#include "platform/headless/harness.h"
#include "platform/host/start.h"
#include "platform/input.h"
#include "tests/magazine/fixture.h"
#include "toolkit/toolkit.h"
#include "tools/pcx/pcx_writer.h"

namespace {

namespace fs = std::filesystem;
using magtest::IndexLine;
using magtest::Issue;

// A folder for one test, made empty on construction and deleted with its contents on destruction.
// Pass path() on and not the object: a copy would hold the same path, and the first of the two to
// go would delete the folder under the other.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the objects
    // within one program: the second one in process 4711 gets export-test-4711-1.
    path_ = fs::temp_directory_path() / ("export-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder left by a killed run may have this very name. Its
    // files would upset the tests that compare whole folder listings.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // With the error code a failed removal is dropped instead of thrown; an exception leaving a
    // destructor would end the whole test program.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The picture writers return byte vectors, and the fixture is given its file contents as strings.
// Building from the range keeps NUL bytes, where a C string would end at the first.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A file that cannot be opened reads as an empty string, with no error. A check that some text is
// absent therefore passes for a missing page too, so pair it with one that some text is present.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The settings an export is started with. The tests call the loaders and Run directly, so the data
// location has to be opened here, after dir is set; OpenHostDataLocation answers with an empty
// string when that worked. Fields not set here keep their defaults, and a caller may still change
// them, as the dated exports do with the environment.
platform::HostSettings Settings(const fs::path& dir, const std::string& format, const fs::path& output,
                                bool force = false) {
  platform::HostSettings s;
  s.dir = dir.string();
  s.exportFormat = format;
  s.output = output.string();
  s.force = force;
  // As the host start leaves them: the data location open.
  EXPECT_EQ(platform::OpenHostDataLocation(s, "export"), "");
  return s;
}

// A 256-colour picture with a diagonal pattern and a palette of its own.
std::vector<uint8_t> Picture256() {
  std::vector<uint8_t> pixels(320 * 200);
  // The index goes up by 1 to the right and by 3 downwards and wraps at 256: the pixel at x 10, y
  // 100 is 310 & 255 = 54. A row of 320 pixels runs through all 256 indices, and a picture shifted
  // by a pixel or a row no longer matches.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels[size_t(y) * 320 + size_t(x)] = static_cast<uint8_t>((x + 3 * y) & 0xFF);
  std::array<uint8_t, 768> palette{};
  // Red is the index itself, so no two entries are alike and a mixed-up palette shows. Entry 100
  // is 100, 155 and 700 & 255 = 188.
  for (int i = 0; i < 256; ++i) {
    palette[3 * size_t(i)] = static_cast<uint8_t>(i);
    palette[3 * size_t(i) + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * size_t(i) + 2] = static_cast<uint8_t>((i * 7) & 0xFF);
  }
  return pcx::Write256(pixels, palette);
}

std::vector<uint8_t> Picture16() {
  std::vector<uint8_t> indices(640 * 480);
  // Blocks of 40 by 30 pixels, 16 across and 16 down, each row of blocks one colour further on
  // than the row above. The pixel at x 620, y 460 lies in block 15, 15 and gets 30 % 16 = 14.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) indices[size_t(y) * 640 + size_t(x)] = static_cast<uint8_t>((x / 40 + y / 30) % 16);
  return pcx::Write16(indices, pcx::StandardPalette16());
}

// A decoded picture, three bytes a pixel. A width and height of 0 mean that it could not be read.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Reads with libpng's simplified interface: the begin call fills in the size from the header, the
// finish call decodes into the buffer. Either failure returns a picture of size 0, so a caller
// must check the size before it indexes the pixels.
Png ReadPng(const fs::path& path) {
  Png out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  // The format has to be set before this, as PNG_IMAGE_SIZE works the bytes out from it and the
  // size just read: 320 x 200 in RGB takes 192000.
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which is what lets pixel i be found at byte
  // 3 * i.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// What the screen-shot viewer shows for one picture, as 0xRRGGBB.
std::vector<uint32_t> ViewerScreen(const fs::path& dir, const std::string& name, int& width, int& height) {
  // Runs the magazine's own viewer in a headless session and renders the screen it leaves, so the
  // export is measured against the program itself and not against a second decoder.
  platform::headless::Options o;
  o.dir = dir;
  std::array<std::string, 15> names;
  names[0] = name;
  platform::headless::Session s(o, [names] {
    toolkit::StartDesktop();
    magazine::ShowScreenShots(names);
    // Polling for ever keeps the program from ending should the viewer return, so the session is
    // still alive when its screen is read; the quit request below ends it.
    for (;;) platform::KeyPressed();
  });
  // The frame may be rendered only once the program has come to rest, or it could show a picture
  // half drawn.
  EXPECT_TRUE(s.WaitIdle());
  // A leading "!" in the name stands for a 640 x 480 picture in 16 colours, any other name here
  // for 320 x 200 in 256. The size worked out from the name is then checked against the frame.
  const bool wide = name[0] != '!';
  width = wide ? 320 : 640;
  height = wide ? 200 : 480;
  platform::Frame frame;
  platform::RenderFrame(s.machine().video, frame);
  EXPECT_EQ(frame.width, width);
  EXPECT_EQ(frame.height, height);
  s.RequestQuit();
  return frame.pixels;
}

TEST(ExportModel, ArticleLinesAreTheViewersStoredLinesWhole) {
  Issue issue;
  // Nine lines: the caption, the count of shots, two shot names and five lines of text, the last
  // of them empty. Without the two names seven are left, so the fifth line of the file is
  // a.lines[2].
  std::vector<std::string> lines = {"~`The Caption",
                                    "2",
                                    "SHOT.PCX",
                                    "!SHOT.PCX",
                                    "~Highlighted",
                                    "`fixed  pitch",
                                    std::string(75, 'x'),
                                    std::string(69, 'W') + "i",
                                    ""};
  issue.Article("ART", lines);
  exporter::Progress progress(exporter::Program::Magazine, stderr, true);
  exporter::Issue model = exporter::LoadIssue(Settings(issue.dir(), "html", "unused"), progress, false);
  ASSERT_EQ(model.sections[0].entries.size(), 1u);
  // An entry without an article has index -1, which the cast to size_t below would turn into a
  // huge index; so this has to stop the test.
  ASSERT_GE(model.sections[0].entries[0].article, 0);
  const exporter::Article& a = model.articles[size_t(model.sections[0].entries[0].article)];
  EXPECT_EQ(a.caption, "The Caption");
  // Line 2 counted the shots and shows empty; the names are not text.
  ASSERT_EQ(a.lines.size(), 7u);
  // The marks are taken off the text and become flags: "~" is highlight, "`" is fixed pitch, and a
  // line may carry both.
  EXPECT_TRUE(a.lines[0].highlight && a.lines[0].fixed);
  EXPECT_EQ(a.lines[0].text, "The Caption");
  EXPECT_EQ(a.lines[1].text, "");
  EXPECT_TRUE(a.lines[2].highlight);
  EXPECT_FALSE(a.lines[2].fixed);
  EXPECT_EQ(a.lines[2].text, "Highlighted");
  EXPECT_TRUE(a.lines[3].fixed);
  EXPECT_EQ(a.lines[3].text, "fixed  pitch");
  // The reader stores 70 characters of a line; the viewer's page cuts a
  // proportional line at 440 pixels, the export keeps it whole.
  ASSERT_GT(platform::graph::TextWidthIn(platform::graph::SmallFont, 4, std::string(69, 'W') + "i"), 440);
  EXPECT_EQ(a.lines[4].text, std::string(70, 'x'));
  // 69 W and an i are exactly 70 characters, so the store's limit takes nothing away; the i would
  // be the first to go if the export cut by width as well.
  EXPECT_EQ(a.lines[5].text, std::string(69, 'W') + "i");
  // 0 says that the viewer shows the article to its end; otherwise this is the number of lines it
  // shows, as the next test has it.
  EXPECT_EQ(a.viewerEnd, 0u);
  // The screen shots were missing: reported, not exported.
  EXPECT_TRUE(a.pictures.empty());
  // One problem for each of the two missing shots.
  EXPECT_EQ(progress.problems().size(), 2u);
}

TEST(ExportModel, TheWholeArticleWithAMarkWhereTheViewerStops) {
  Issue issue;
  std::vector<std::string> lines = {"Long"};
  for (int i = 2; i <= 2100; ++i) lines.push_back("Line " + std::to_string(i));
  issue.WriteLines("LONG.TXT", lines);
  // Two entries name the same file and one a file that does not exist: the first two must share
  // one article, the other must stay in the list without one.
  issue.WriteLines("REVIEWS.VMX",
                   {IndexLine("Long one", "LONG"), IndexLine("Gone", "GONE"), IndexLine("Again", "LONG")});
  exporter::Progress progress(exporter::Program::Magazine, stderr, true);
  exporter::Issue model = exporter::LoadIssue(Settings(issue.dir(), "html", "unused"), progress, false);
  ASSERT_EQ(model.sections.size(), 4u);
  EXPECT_EQ(model.sections[0].label, "Articles");
  EXPECT_EQ(model.sections[3].label, "Game Tips");
  const auto& reviews = model.sections[1].entries;
  ASSERT_EQ(reviews.size(), 3u);
  EXPECT_EQ(reviews[1].article, -1);
  EXPECT_EQ(reviews[0].article, reviews[2].article);
  const exporter::Article& a = model.articles[size_t(reviews[0].article)];
  ASSERT_EQ(a.lines.size(), 2100u);
  EXPECT_EQ(a.lines[1999].text, "Line 2000");
  EXPECT_EQ(a.lines.back().text, "Line 2100");
  EXPECT_EQ(a.viewerEnd, 2000u);
  // This test writes neither the identity line nor the closing page; both come from the files the
  // fixture makes.
  EXPECT_EQ(model.identity, "Veltmoor Issue 7");
  ASSERT_EQ(model.closing.size(), 1u);
  EXPECT_EQ(model.closing[0], "See you next issue.");

  // Every format holds the end, and the note between line 2000 and 2001.
  TempDir out;
  // Run answers 0 for an export without problems, 1 for one that met problems and 2 for one
  // refused before anything is written. Here the entry GONE has no file, so it is 1 although the
  // pages are there.
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "html"), exporter::Program::Magazine, "veltmoor"),
            1);
  std::string page = ReadFile(out.path() / "html" / "long.html");
  // The "<" of the tag that follows the text ends the number, so a longer number that begins the
  // same way cannot match.
  size_t last = page.find("Line 2000<"), note = page.find("class=\"viewer-end\""), next = page.find("Line 2001<");
  ASSERT_NE(note, std::string::npos);
  EXPECT_LT(last, note);
  EXPECT_LT(note, next);
  EXPECT_NE(page.find("Line 2100<"), std::string::npos);
  // Searching on from just behind the first mark shows that the page has no second one.
  EXPECT_EQ(page.find("class=\"viewer-end\"", note + 1), std::string::npos);
}

// The export reads with the programs' readers, so it stops where they do.
TEST(ExportModel, TheProgramsLimitsAreTheExports) {
  Issue issue;
  // Each input goes beyond its limit: 160 entries for 150, 30 closing rows of 100 characters for
  // 25 of 77, an identity of 300 for 255, an entry text of 40 for 29, an article line of 100 for
  // 70. The counts must then be met exactly, so a limit set too low fails as well as one too high.
  issue.Index("ARTICLES.VMX", 160, [](int k) { return "Entry " + std::to_string(k); });
  std::vector<std::string> rows;
  for (int r = 1; r <= 30; ++r) rows.push_back(std::string(100, static_cast<char>('a' + r % 26)));
  issue.WriteLines("NEXT.TXT", rows);
  issue.WriteLines("VELTMOOR.CFG", {std::string(300, 'I')});
  issue.WriteLines("WIDE.TXT", {"Wide", std::string(100, 'w')});
  issue.WriteLines("CHEATS.VMX", {IndexLine(std::string(40, 'T'), "WIDE")});
  exporter::Progress progress(exporter::Program::Magazine, stderr, true);
  exporter::Issue model = exporter::LoadIssue(Settings(issue.dir(), "html", "unused"), progress, false);
  const exporter::Section& cheats = model.sections[2];
  ASSERT_EQ(cheats.entries.size(), 1u);
  const exporter::Article& wide = model.articles[size_t(cheats.entries[0].article)];
  // What is counted, then the count found and the count wanted.
  const std::pair<const char*, std::pair<size_t, size_t>> cases[] = {
      {"index entries (the table's 150)", {model.sections[0].entries.size(), 150}},
      {"an entry's listed text (29 columns)", {cheats.entries[0].text.size(), 29}},
      {"closing rows (the screen's 25)", {model.closing.size(), 25}},
      {"closing columns (the screen's 77)", {model.closing[0].size(), 77}},
      {"identity line (255 characters)", {model.identity.size(), 255}},
      {"article line (the store's 70)", {wide.lines[1].text.size(), 70}},
  };
  for (const auto& [what, counts] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(counts.first, counts.second);
  }
}

TEST(ExportHtml, PicturesArePixelForPixelWhatTheViewerShows) {
  Issue issue;
  issue.Write("WIDE.PCX", Bytes(Picture256()));
  issue.Write("!PLANES.PCX", Bytes(Picture16()));
  issue.Article("ART", {"Shots", "2", "WIDE.PCX", "!PLANES.PCX", "Text"});
  TempDir out;
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "html"), exporter::Program::Magazine, "veltmoor"),
            0);
  // The name in the data and the file made from it: in small letters, with "!" turned into "_" and
  // the extension replaced.
  const std::pair<std::string, std::string> pictures[] = {{"WIDE.PCX", "wide.png"}, {"!PLANES.PCX", "_planes.png"}};
  for (const auto& [dosName, file] : pictures) {
    SCOPED_TRACE(dosName);
    Png png = ReadPng(out.path() / "html" / "pictures" / file);
    int w = 0, h = 0;
    std::vector<uint32_t> screen = ViewerScreen(issue.dir(), dosName, w, h);
    // The loop below indexes the PNG by the screen's pixel count, so a wrong size, or the 0 of an
    // unreadable file, must stop the test here.
    ASSERT_EQ(png.width, w);
    ASSERT_EQ(png.height, h);
    // Differing pixels are counted and reported once; a check for each pixel could print 307200
    // failures for the larger picture.
    size_t differ = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
      // Packs the three bytes into 0xRRGGBB, the form the rendered frame has.
      uint32_t p = uint32_t(png.rgb[3 * i]) << 16 | uint32_t(png.rgb[3 * i + 1]) << 8 | png.rgb[3 * i + 2];
      if (p != screen[i]) ++differ;
    }
    EXPECT_EQ(differ, 0u);
    // Not a blank screen either.
    EXPECT_GT(std::set<uint32_t>(screen.begin(), screen.end()).size(), 8u);
  }
  std::string page = ReadFile(out.path() / "html" / "art.html");
  EXPECT_NE(page.find("alt=\"Screen shot WIDE.PCX\""), std::string::npos);
  EXPECT_NE(page.find("class=\"wide\""), std::string::npos);
  EXPECT_NE(page.find("alt=\"Screen shot !PLANES.PCX\""), std::string::npos);
}

TEST(ExportHtml, BadFilesAreReportedSkippedAndNeverLeaveTheOutput) {
  Issue issue;
  issue.Write("BROKEN.PCX", std::string(300, '\x0A'));   // no palette trailer
  issue.Write("SHORT.PCX", std::string("\x0A\x05", 2));  // a header cut short
  issue.Write("!ODD&NAME.PCX", Bytes(Picture16()));
  std::string old = Bytes(Picture256());
  old[1] = 4;  // a PCX version the viewer leaves blank
  issue.Write("OLD.PCX", old);
  // The count of 5 takes in all the names, the bad ones too, so "Body" is the first line of text.
  // A name skipped as unusable must not shift what follows it.
  issue.WriteLines("ART.TXT", {"Pictures", "5", "BROKEN.PCX", "..\\..\\ETC\\PASSWD", "SHORT.PCX", "!ODD&NAME.PCX",
                               "OLD.PCX", "Body"});
  // Beside a good entry, one whose file is missing, one that climbs out of the folder and one with
  // an absolute path. The last two are eight characters long, as much as a DOS base name holds.
  issue.WriteLines("ARTICLES.VMX", {IndexLine("Pictures", "ART"), IndexLine("Missing one", "NOTHERE"),
                                    IndexLine("Leaving", "../../EV"), IndexLine("Absolute", "/ETC/PAS")});
  // The names in the data folder before the export, to be compared with those after it.
  auto before = std::set<std::string>();
  for (const auto& e : fs::directory_iterator(issue.dir())) before.insert(e.path().filename().string());
  TempDir out;
  fs::path html = out.path() / "html";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html), exporter::Program::Magazine, "veltmoor"), 1);

  // The rest is there; the bad ones are marked or left out.
  std::string index = ReadFile(html / "index.html");
  EXPECT_NE(index.find("<a href=\"art.html\">Pictures</a>"), std::string::npos);
  EXPECT_NE(index.find("(missing: NOTHERE.TXT)"), std::string::npos);
  // The path is shown as plain words in the place of a link, with the extension added, like that
  // of any missing article.
  EXPECT_NE(index.find("(missing: ../../EV.TXT)"), std::string::npos);
  std::string page = ReadFile(html / "art.html");
  EXPECT_EQ(page.find("BROKEN.PCX"), std::string::npos);
  EXPECT_EQ(page.find("SHORT.PCX"), std::string::npos);
  EXPECT_EQ(page.find("OLD.PCX"), std::string::npos);
  // This picture is good and only its name is odd: "!" and "&" each become "_". Finding it also
  // proves that the page was read, which the three checks for absence above cannot tell.
  EXPECT_NE(page.find("pictures/_odd_name.png"), std::string::npos);

  // Every file is inside the output with a plain name; nothing beside it,
  // nothing new in the data.
  std::regex plain("[a-z0-9_.-]+");
  for (const auto& e : fs::recursive_directory_iterator(out.path())) {
    std::string rel = fs::relative(e.path(), out.path()).string();
    EXPECT_EQ(rel.rfind("html", 0), 0u) << rel;
    EXPECT_TRUE(std::regex_match(e.path().filename().string(), plain)) << rel;
  }
  auto after = std::set<std::string>();
  for (const auto& e : fs::directory_iterator(issue.dir())) after.insert(e.path().filename().string());
  EXPECT_EQ(before, after);
}

TEST(ExportOutput, NeverReplacesWithoutForceNorWritesIntoTheData) {
  Issue issue;
  TempDir out;
  const auto magazine = exporter::Program::Magazine;
  fs::path pdf = out.path() / "issue.pdf";
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "pdf", pdf), magazine, "veltmoor"), 0);
  ASSERT_TRUE(fs::is_regular_file(pdf));
  // rfind from position 0 can match only at the very start, so this asks whether the file begins
  // with %PDF.
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u);

  // The stream is a temporary, closed at the end of the statement, so the text is on the disk
  // before the export looks at the file.
  std::ofstream(out.path() / "mine.pdf") << "keep me";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "pdf", out.path() / "mine.pdf"), magazine, "veltmoor"), 2);
  EXPECT_EQ(ReadFile(out.path() / "mine.pdf"), "keep me");
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "pdf", out.path() / "mine.pdf", true), magazine, "veltmoor"), 0);
  EXPECT_EQ(ReadFile(out.path() / "mine.pdf").rfind("%PDF", 0), 0u);

  // A folder is replaced only when an earlier export made it and it holds
  // nothing the export did not write.
  fs::path html = out.path() / "html";
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", html), magazine, "veltmoor"), 0);
  // Without force even an unchanged export of the same issue is not replaced.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html, true), magazine, "veltmoor"), 0);
  EXPECT_TRUE(fs::exists(html / "index.html"));
  // One foreign file is enough to protect the folder. Once it is removed below the same call
  // succeeds, so it was this file that caused the refusal.
  std::ofstream(html / "notes.txt") << "mine";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html, true), magazine, "veltmoor"), 2);
  EXPECT_EQ(ReadFile(html / "notes.txt"), "mine");
  fs::remove(html / "notes.txt");
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html, true), magazine, "veltmoor"), 0);
  fs::create_directories(out.path() / "photos");
  std::ofstream(out.path() / "photos" / "cat.jpg") << "cat";
  // A folder that no export made stays, force or not.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "photos", true), magazine, "veltmoor"), 2);
  EXPECT_TRUE(fs::exists(out.path() / "photos" / "cat.jpg"));
  // A file where a folder goes is not replaced either.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", pdf, true), magazine, "veltmoor"), 2);

  // Usage errors write nothing.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", issue.dir() / "inside"), magazine, "veltmoor"), 2);
  // Force does not lift the rule about the data: the folder being read is refused as an output.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", issue.dir(), true), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", ""), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "", out.path() / "x"), magazine, "veltmoor"), 2);
  // A folder that is not there is no usage error: the output cannot be made.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "no" / "such"), magazine, "veltmoor"), 1);
  EXPECT_FALSE(fs::exists(issue.dir() / "inside"));

  // No temporary siblings are left behind.
  for (const auto& e : fs::directory_iterator(out.path())) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// What --force may replace: a regular file, or a folder an earlier export
// made (its stamp lists every file in it); nothing else, whatever it is.
TEST(ExportOutput, ForceReplacesOnlyARegularFileOrAnEarlierExport) {
  Issue issue;
  TempDir out;
  const auto magazine = exporter::Program::Magazine;
  fs::path earlier = out.path() / "earlier";
  // One real export serves as the pattern: some cases copy it whole, one borrows just its stamp.
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", earlier), magazine, "veltmoor"), 0);
  struct Case {
    const char* what;
    std::string format;
    std::function<fs::path(const fs::path&)> make;  // makes the thing in a folder of its own
    int status;
  };
  // Makes a folder with a photo and the given text as its stamp. The photo is what a refused
  // export must leave as it was.
  auto folderWith = [](const fs::path& dir, const std::string& stamp) {
    fs::create_directories(dir / "f");
    std::ofstream(dir / "f" / "photo.jpg") << "photo";
    std::ofstream(dir / "f" / ".export") << stamp;
    return dir / "f";
  };
  const Case cases[] = {
      {"a FIFO", "pdf",
       [](const fs::path& d) {
         mkfifo((d / "f").c_str(), 0644);
         return d / "f";
       },
       2},
      {"a socket", "pdf",
       [](const fs::path& d) {
         // Binding a socket to a path creates an entry in the folder, and closing the descriptor
         // does not remove it, so the entry is still there for the export to meet.
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (d / "f").c_str());
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         close(fd);
         return d / "f";
       },
       2},
      {"a character device", "pdf", [](const fs::path&) { return fs::path("/dev/null"); }, 2},
      {"a symbolic link", "pdf",
       [](const fs::path& d) {
         std::ofstream(d / "target") << "keep";
         fs::create_symlink(d / "target", d / "f");
         return d / "f";
       },
       2},
      {"a folder holding an empty .export", "html", [&](const fs::path& d) { return folderWith(d, ""); }, 2},
      {"a folder with a stamp of another kind", "html", [&](const fs::path& d) { return folderWith(d, "html\n"); }, 2},
      {"a folder whose stamp does not list its files", "html",
       [&](const fs::path& d) { return folderWith(d, ReadFile(earlier / ".export")); }, 2},
      {"an earlier export with a file changed", "html",
       [&](const fs::path& d) {
         // The copy has the very files its stamp lists. Only the contents of index.html then
         // differ, so comparing names alone would not be enough to refuse it.
         fs::copy(earlier, d / "f", fs::copy_options::recursive);
         std::ofstream(d / "f" / "index.html", std::ios::app) << "<!-- mine -->";
         return d / "f";
       },
       2},
      {"a regular file", "pdf",
       [](const fs::path& d) {
         std::ofstream(d / "f") << "old";
         return d / "f";
       },
       0},
      {"an earlier export", "html",
       [&](const fs::path& d) {
         fs::copy(earlier, d / "f", fs::copy_options::recursive);
         return d / "f";
       },
       0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = out.path() / ("case" + std::to_string(n++));
    fs::create_directories(dir);
    fs::path target = c.make(dir);
    struct stat before {};
    // lstat looks at the link itself where stat would follow it, so in the link case it is the
    // link whose kind and inode are compared.
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    EXPECT_EQ(exporter::Run(Settings(issue.dir(), c.format, target, true), magazine, "veltmoor"), c.status);
    struct stat after {};
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    if (c.status != 0) {
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
      // The same kind and the same inode mean that the old thing is still there, not another one
      // put under its name.
      EXPECT_EQ(after.st_ino, before.st_ino);
      if (fs::is_directory(target) && fs::exists(target / "photo.jpg")) {
        EXPECT_EQ(ReadFile(target / "photo.jpg"), "photo");
      }
      if (fs::is_symlink(target)) {
        EXPECT_EQ(ReadFile(dir / "target"), "keep");
      }
    } else {
      // A new inode shows that a new file or folder took over the name, and that the old one was
      // not written into.
      EXPECT_NE(after.st_ino, before.st_ino);
      EXPECT_TRUE(c.format != "pdf" || ReadFile(target).rfind("%PDF", 0) == 0);
    }
    if (target.parent_path() == dir) {
      for (const auto& e : fs::directory_iterator(dir)) {
        // The hidden name an output has while it is being made: a dot, the output's name and
        // ".part-". It must be gone after a refusal as well as after a success.
        EXPECT_NE(e.path().filename().string().rfind(".f.part-", 0), 0u) << e.path();
      }
    }
  }
}

// An export removes the hidden outputs a killed one left beside the same
// name, never one another export still holds, nor a name not its own.
TEST(ExportOutput, StaleHiddenOutputsOfItsOwnAreRemoved) {
  Issue issue;
  TempDir out;
  const fs::path& d = out.path();
  // What a killed HTML export leaves: a folder with a page half written and a stamp that has its
  // heading but does not list files yet.
  auto stamped = [](const fs::path& dir) {
    fs::create_directories(dir / "pictures");
    std::ofstream(dir / ".export") << "export stamp 1\nprogram veltmoor\nformat html\n";
    std::ofstream(dir / "index.html") << "half";
  };
  // These three match the pattern of hidden outputs and carry a stamp. The first two must go, also
  // the one with ".old" behind it; the third is kept only because it is locked.
  stamped(d / ".html.part-Ab12Cd");
  stamped(d / ".html.part-Ef34Gh.old");
  stamped(d / ".html.part-Held01");
  // The name fits the pattern, but there is no stamp to show that an export made it, so it has to
  // stay.
  fs::create_directories(d / ".html.part-NoStmp");
  std::ofstream(d / ".html.part-NoStmp" / "mine.txt") << "mine";
  std::ofstream(d / ".html.part-notes") << "not of the pattern";
  std::ofstream(d / ".other.part-Ab12Cd") << "another output's";
  // A flock lock belongs to the open file and not to the process, so the export meets it as it
  // would meet another program's, although both run in this process.
  int held = open((d / ".html.part-Held01").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", d / "html"), exporter::Program::Magazine, "veltmoor"), 0);
  // Closing the descriptor gives up the lock, so it must stay open until the export has returned.
  close(held);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(d)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"html", ".html.part-Held01", ".html.part-NoStmp", ".html.part-notes",
                                         ".other.part-Ab12Cd"}));

  // A hidden PDF is a single file with no room for a stamp beside it; this one begins as a PDF
  // does, and it has to go.
  std::ofstream(d / ".issue.pdf.part-Zz99Yy") << "%PDF-1.5 half";
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "pdf", d / "issue.pdf"), exporter::Program::Magazine, "veltmoor"), 0);
  EXPECT_FALSE(fs::exists(d / ".issue.pdf.part-Zz99Yy"));
}

// For the same data and SOURCE_DATE_EPOCH the PDF and the EPUB are the same
// bytes, in any time zone; the date is the one given, taken from the start's
// environment (not the process's: the export has no other source of it).
TEST(ExportOutput, TheSameDataAndDateGiveTheSameFiles) {
  Issue issue;
  issue.Write("WIDE.PCX", Bytes(Picture256()));
  issue.Article("ART", {"Shots", "1", "WIDE.PCX", "Text"});
  TempDir out;
  const auto magazine = exporter::Program::Magazine;
  // Exports with the given date in the settings' own environment, which is set after Settings has
  // built the rest.
  auto dated = [&](const std::string& format, const fs::path& to, const char* epoch) {
    platform::HostSettings s = Settings(issue.dir(), format, to);
    s.environment["SOURCE_DATE_EPOCH"] = epoch;
    return exporter::Run(s, magazine, "veltmoor");
  };
  // This value differs from both dates passed below. An export that read it would give the same
  // bytes for all three files and would lack the date looked for in the PDF.
  setenv("SOURCE_DATE_EPOCH", "1600000000", 1);  // the process's own: never read
  for (const std::string format : {"pdf", "epub"}) {
    SCOPED_TRACE(format);
    setenv("TZ", "UTC", 1);
    // The C library takes over a changed TZ for certain only with this call.
    tzset();
    fs::path a = out.path() / ("a." + format), b = out.path() / ("b." + format), c = out.path() / ("c." + format);
    ASSERT_EQ(dated(format, a, "1700000000"), 0);
    // Tokyo is nine hours ahead of UTC. A date written in local time would be 07:13:20 on the 15th
    // instead of 22:13:20 on the 14th, and the two files would differ.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    ASSERT_EQ(dated(format, b, "1700000000"), 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    // One day later, 86400 seconds. The files must now differ, or the equality above would also
    // hold for an export that leaves the date out.
    ASSERT_EQ(dated(format, c, "1700086400"), 0);
    EXPECT_NE(ReadFile(a), ReadFile(c));
  }
  // The date itself, in the package (as text) and in the PDF's information.
  std::string pdf = ReadFile(out.path() / "a.pdf");
  // 1700000000 seconds are 22:13:20 UTC on 14 November 2023.
  EXPECT_NE(pdf.find("20231114221320Z"), std::string::npos);
  // A date in exponent form is not accepted: the export is refused and makes no file, and does not
  // fall back on another date.
  EXPECT_EQ(dated("pdf", out.path() / "bad.pdf", "17e8"), 2);
  EXPECT_FALSE(fs::exists(out.path() / "bad.pdf"));
  // The environment is shared by the whole test program, so the date and the time zone are taken
  // out again for the tests that follow.
  unsetenv("SOURCE_DATE_EPOCH");
  unsetenv("TZ");
  tzset();
}

// A write that fails part way (a full disk, here a file size limit) fails
// the export whole: nothing under any name. The demo issue fails past cairo's
// first pages: a PDF stream failing there leaked cairo's outline (960 bytes,
// which the sanitizer build reports).
TEST(ExportOutput, AFullDiskFailsTheWholeExport) {
  platform::HostSettings demo;
  demo.dir = std::string(ORS_SOURCE_DIR) + "/demo/magazine";
  TempDir out;
  struct sigaction ignore {
  }, before{};
  // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write itself fails, as it does on a full disk, and the export gets to
  // handle it.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  for (const std::string format : {"pdf", "epub", "html"}) {
    SCOPED_TRACE(format);
    platform::HostSettings s = Settings(demo.dir, format, out.path() / ("issue." + format));
    // Only the soft limit is lowered. A process without privileges can raise that again up to the
    // hard limit, but could not bring back a lowered hard limit.
    rlimit small = saved;
    small.rlim_cur = 100000;  // a third of the PDF; less than a tune's Ogg file
    setrlimit(RLIMIT_FSIZE, &small);
    int status = exporter::Run(s, exporter::Program::Magazine, "veltmoor");
    // The limit goes back before any check, as it holds for every file this process writes, a test
    // report among them.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(status, 1);
  }
  sigaction(SIGXFSZ, &before, nullptr);
  // Empty means that hidden, half-made outputs are gone as well, not just the final names.
  EXPECT_TRUE(fs::is_empty(out.path()));
}

// Text from the data reaches the pages as text XML and HTML accept: control
// characters as their pictures, broken UTF-8 and what XML forbids as U+FFFD.
TEST(ExportText, VisibleAndEscaped) {
  // Each input with the text wanted for it. A control picture stands at U+2400 plus the
  // character's code, so ESC, 0x1B, gives U+241B; DEL has a place of its own, U+2421. A sequence
  // cut short gives one U+FFFD, while bytes that cannot begin a sequence give one each.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("a\0b", 3), "a\u2400b"},
      {"\x1b]0;title\x07", "\u241b]0;title\u2407"},
      {"\x7f", "\u2421"},
      {"\r\n\t", "\u240d\u240a\u2409"},
      {"\xc2\x85", "\ufffd"},        // C1 control NEL
      {"\xef\xbf\xbe", "\ufffd"},    // U+FFFE
      {"\xff\xfe", "\ufffd\ufffd"},  // no UTF-8 at all
      {"\xe2\x82", "\ufffd"},        // cut short
      {"\xc0\xaf", "\ufffd\ufffd"},  // overlong "/"
      {"\xed\xa0\x80", "\ufffd"},    // a surrogate
      {"Caf\xc3\xa9 \xe2\x98\xba \xf0\x9f\x98\x80", "Caf\xc3\xa9 \xe2\x98\xba \xf0\x9f\x98\x80"},
      {"<a href=\"x\">&amp;</a>", "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(exporter::xhtml::Escape(in), out);
  }
}

// Names in an index entry's file columns that no page may hold raw.
TEST(ExportText, HostileNamesReachNoPageRaw) {
  Issue issue;
  // The name holds a NUL, so its length has to be given: seven bytes, and the Q makes it the eight
  // of a DOS base name.
  const std::string hostile = std::string("N\0\x1b<\"&\xff", 7) + "Q";
  issue.WriteLines("ARTICLES.VMX", {IndexLine(std::string("Text\x01\x1b[2J", 8), hostile), IndexLine("Plain", "ART1")});
  TempDir out;
  const auto magazine = exporter::Program::Magazine;
  // No file goes with the hostile name, so the entry is reported as missing and the status is 1;
  // the page is written all the same and shows the name.
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "html"), magazine, "veltmoor"), 1);
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "epub", out.path() / "issue.epub"), magazine, "veltmoor"), 1);
  // The pages to look through, each with its bytes: the HTML index here, then every .xhtml file in
  // the EPUB, which is a zip archive.
  std::vector<std::pair<std::string, std::string>> pages = {
      {"index.html", ReadFile(out.path() / "html" / "index.html")}};
  int error = 0;
  zip_t* z = zip_open((out.path() / "issue.epub").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr);
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    std::string name = zip_get_name(z, zip_uint64_t(i), 0);
    // The length is tested first, as size() - 6 would wrap round for a shorter name and make
    // substr throw.
    if (name.size() < 6 || name.substr(name.size() - 6) != ".xhtml") continue;
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    // The size in the entry's data is the unpacked one, so the buffer takes the whole page.
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    ASSERT_EQ(zip_fread(f, bytes.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    pages.emplace_back(name, bytes);
  }
  zip_close(z);
  bool shown = false;
  for (const auto& [name, bytes] : pages) {
    SCOPED_TRACE(name);
    for (size_t i = 0; i < bytes.size(); ++i) {
      auto c = static_cast<unsigned char>(bytes[i]);
      // Line feed is the one control character a page may hold; a tab or carriage return would
      // fail here too.
      ASSERT_TRUE(c >= 0x20 || c == '\n') << "byte " << int(c) << " at " << i;
      // UTF-8 by hand: a lead byte and the continuation bytes it asks for.
      if (c < 0x80) continue;
      // The lead byte tells how many bytes follow: 3 from 0xF0, 2 from 0xE0, 1 from 0xC2. What is
      // left, a stray continuation byte or an overlong 0xC0 or 0xC1, gives -1 and fails. The left
      // arrow, E2 86 90, asks for 2.
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
      ASSERT_GT(more, 0) << "byte " << int(c) << " at " << i;
      // A sequence broken off at the end of the page meets the NUL that closes the string. That is
      // no continuation byte, so the test stops before it reads any further.
      for (int k = 1; k <= more; ++k)
        ASSERT_EQ(static_cast<unsigned char>(bytes[i + size_t(k)]) & 0xC0, 0x80) << "at " << i;
      // Steps over the continuation bytes; the loop's own step then moves on from the lead byte.
      i += size_t(more);
    }
    EXPECT_EQ(bytes.find("<\"&"), std::string::npos);
    // In code page 437 the byte 0x1B is the left arrow and 0xFF the no-break space. One page
    // showing the name this way is enough.
    shown = shown || bytes.find("N \u2190&lt;&quot;&amp;\u00a0Q.TXT") != std::string::npos;
  }
  // The name is shown as the screen would: NUL as a blank, the other bytes
  // as the code page's glyphs.
  EXPECT_TRUE(shown);
}

TEST(ExportProgress, TheClosingLineIsInTheProgramsWords) {
  TempDir data, out;
  const std::pair<exporter::Program, std::string> cases[] = {
      {exporter::Program::Magazine, "Exported 0 articles, 0 pictures\n"},
      {exporter::Program::Books, "Exported 0 books, 0 chapters\n"},
  };
  int n = 0;
  for (const auto& [program, line] : cases) {
    SCOPED_TRACE(line);
    testing::internal::CaptureStderr();
    // A numbered output for each run, so that the second is not refused because of what the first
    // left. The status is not looked at: the folder holds no data at all, and only the closing
    // line matters here.
    exporter::Run(Settings(data.path(), "html", out.path() / std::to_string(n++)), program, "x");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
}

TEST(ExportBooks, ChaptersAndHighlightsOfEachBook) {
  TempDir data;
  // The first line is the title, "@" opens a chapter with its heading, "~" marks a bright line and
  // $$END$$ closes the book. Binary mode keeps the CR LF line ends as written.
  std::ofstream(data.path() / "BOOK.001", std::ios::binary)
      << "Second Title\r\n@Opening\r\nFirst line\r\n~Bright line\r\n\r\n@Closing\r\nLast line\r\n$$END$$\r\n";
  std::ofstream(data.path() / "BOOK.002", std::ios::binary) << "A First Title\r\n@Only\r\nText\r\n$$END$$\r\n";
  // This has the content of a book but no number as its extension, so it must not be taken for
  // one.
  std::ofstream(data.path() / "BOOK.BAK", std::ios::binary) << "Backup\r\n@X\r\n";
  exporter::Progress progress(exporter::Program::Books, stderr, true);
  exporter::BookSet set = exporter::LoadBooks(Settings(data.path(), "html", "unused"), progress);
  ASSERT_EQ(set.books.size(), 2u);
  // In the selection's order: by title.
  EXPECT_EQ(set.books[0].title, "A First Title");
  const exporter::Book& b = set.books[1];
  EXPECT_EQ(b.title, "Second Title");
  ASSERT_EQ(b.chapters.size(), 2u);
  EXPECT_EQ(b.chapters[0].heading, "Opening");
  // Two lines, although an empty one stands before the next heading: that one is not counted as
  // part of the chapter.
  ASSERT_EQ(b.chapters[0].lines.size(), 2u);
  EXPECT_EQ(b.chapters[0].lines[1].text, "Bright line");
  EXPECT_TRUE(b.chapters[0].lines[1].highlight);
  EXPECT_EQ(b.chapters[1].heading, "Closing");

  TempDir out;
  // For books the EPUB output is a folder with one file for each book, named after its number; for
  // the magazine it is a single file.
  ASSERT_EQ(exporter::Run(Settings(data.path(), "epub", out.path() / "books"), exporter::Program::Books, "leafmere"),
            0);
  EXPECT_TRUE(fs::exists(out.path() / "books" / "book-001.epub"));
  EXPECT_TRUE(fs::exists(out.path() / "books" / "book-002.epub"));
  EXPECT_FALSE(fs::exists(out.path() / "books" / "book-bak.epub"));
}

TEST(ExportNames, SanitisedAndUnique) {
  // One object for all the cases, as it remembers the names it has given out. Their order matters:
  // art.txt becomes art-2 because ART.TXT has already taken art, the two being equal in small
  // letters.
  exporter::Names names;
  const std::pair<std::string, std::string> cases[] = {
      {"ART.TXT", "art"},  {"art.txt", "art-2"}, {"!CHART.PCX", "_chart"}, {"..", "file_"},
      {"A/B\\C", "a_b_c"}, {"", "file"},         {"\x80X.PCX", "_x"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(names.Unique(in, ""), out);
  }
}

}  // namespace

namespace {

// A book file: its title, then one chapter per count, of that many lines.
std::string BookText(const std::string& title, const std::vector<int>& chapterLines) {
  // Counts of 3, 41 and 2 give Chapter 1 to Chapter 3 with so many lines, each numbered from 1. An
  // empty list gives a book without chapters.
  std::string t = title + "\r\n";
  for (size_t c = 0; c < chapterLines.size(); ++c) {
    t += "@Chapter " + std::to_string(c + 1) + "\r\n";
    for (int k = 1; k <= chapterLines[c]; ++k) t += "Line " + std::to_string(k) + "\r\n";
  }
  return t + "$$END$$\r\n";
}

void WriteBook(const fs::path& dir, int number, const std::string& title, const std::vector<int>& chapterLines) {
  char ext[8];
  // The number is padded to three digits, as the extension has it: 7 makes BOOK.007 and 51
  // BOOK.051.
  std::snprintf(ext, sizeof ext, "%03d", number);
  std::ofstream(dir / ("BOOK." + std::string(ext)), std::ios::binary) << BookText(title, chapterLines);
}

// A set of books to write and what the export has to say about it. The name also becomes part of
// the test's name, so it must be unique and made of letters, digits and underscores.
struct BookLimitCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  // One problem line per kind met, holding these words.
  std::vector<std::string> lines;
};

// It has no state of its own; it is there to hand a case to the parameterised test.
class ExportBookLimits : public ::testing::TestWithParam<BookLimitCase> {};
// Named by its case, not by its bytes.
void PrintTo(const BookLimitCase& c, std::ostream* os) { *os << c.name; }

// The reader cuts a chapter at 40 lines, a book at 100 chapters and the
// selection at 50 books, saying so in a box; the export takes what the
// reader shows and says what it left out, one line per kind.
TEST_P(ExportBookLimits, SaysWhatTheReadersLimitsLeaveOut) {
  const BookLimitCase& c = GetParam();
  TempDir data;
  c.make(data.path());
  exporter::Progress progress(exporter::Program::Books, stderr, true);
  exporter::BookSet set = exporter::LoadBooks(Settings(data.path(), "html", "unused"), progress);
  // The exact number shows that each kind of problem is reported once, however many books have it,
  // and makes the indexing below valid.
  ASSERT_EQ(progress.problems().size(), c.lines.size()) << ::testing::PrintToString(progress.problems());
  for (size_t i = 0; i < c.lines.size(); ++i)
    EXPECT_NE(progress.problems()[i].find(c.lines[i]), std::string::npos) << progress.problems()[i];
  // An empty set would pass all the checks of limits that follow.
  ASSERT_FALSE(set.books.empty());
  for (const exporter::Book& b : set.books) {
    EXPECT_LE(b.chapters.size(), size_t(bookreader::kMaxChapters)) << b.file;
    for (const exporter::Chapter& chapter : b.chapters) EXPECT_LE(chapter.lines.size(), size_t(40)) << b.file;
  }
  EXPECT_LE(set.books.size(), bookreader::kMaxBooks);

  // The same data once more, now through the whole export: the words must also reach the user, the
  // status must be 1 when anything was left out, and the books that are kept must still be
  // written.
  TempDir out;
  testing::internal::CaptureStderr();
  const int status =
      exporter::Run(Settings(data.path(), "html", out.path() / "books"), exporter::Program::Books, "leafmere");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, c.lines.empty() ? 0 : 1) << said;
  for (const std::string& words : c.lines) EXPECT_NE(said.find(words), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(out.path() / "books" / "index.html"));
}

// Three chapters exactly as long as the reader allows. It stands at namespace scope, so the
// lambdas below can use it without a capture.
const std::vector<int> kFull(3, 40);

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportBookLimits,
    ::testing::Values(BookLimitCase{"AtEveryLimit",
                                    [](const fs::path& d) {
                                      // 100 chapters here and 49 more books of 40-line chapters
                                      // make 50 books: all three limits are reached, none is
                                      // passed, and there must be no problem at all.
                                      WriteBook(d, 1, "Hundred", std::vector<int>(100, 2));
                                      for (int n = 2; n <= 50; ++n) WriteBook(d, n, "Book " + std::to_string(n), kFull);
                                    },
                                    {}},
                      BookLimitCase{"AChapterOf41Lines",
                                    [](const fs::path& d) {
                                      // Only the middle chapter, one line over the limit, is
                                      // counted.
                                      WriteBook(d, 1, "Long", {3, 41, 2});
                                    },
                                    {"1 chapter(s) of more than 40 lines"}},
                      BookLimitCase{"LongChaptersInTwoBooksAreOneLine",
                                    [](const fs::path& d) {
                                      WriteBook(d, 1, "First", {50});
                                      // The chapters of 50 and 90 lines are counted together
                                      // across the two books; the one of 2 lines is not.
                                      WriteBook(d, 2, "Second", {2, 90});
                                    },
                                    {"2 chapter(s) of more than 40 lines"}},
                      BookLimitCase{"ABookOf101Chapters",
                                    [](const fs::path& d) { WriteBook(d, 7, "Many", std::vector<int>(101, 1)); },
                                    {"1 book(s) of more than 100 chapters: only the first 100"}},
                      BookLimitCase{"FiftyOneBooks",
                                    [](const fs::path& d) {
                                      // One book too many, so the line must name the total, the
                                      // limit and the difference: 51, 50 and 1.
                                      for (int n = 1; n <= 51; ++n) WriteBook(d, n, "Book " + std::to_string(n), {1});
                                    },
                                    {"51 books: only the 50 the reader lists are exported; 1 left out"}},
                      BookLimitCase{"EveryKindAtOnce",
                                    [](const fs::path& d) {
                                      WriteBook(d, 1, "Long", {41});
                                      WriteBook(d, 2, "Many", std::vector<int>(120, 1));
                                      // Two books and 58 more make the 60 of the last line. The
                                      // expected words stand in the order of the reports: lines,
                                      // chapters, books.
                                      for (int n = 3; n <= 60; ++n) WriteBook(d, n, "Book " + std::to_string(n), {1});
                                    },
                                    {"of more than 40 lines", "of more than 100 chapters", "60 books:"}}),
    [](const ::testing::TestParamInfo<BookLimitCase>& p) { return p.param.name; });

// A zip archive of the given files (names with "/" for folders).
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, bytes] : files) {
    // libzip does not copy the bytes and reads them only when the archive is closed. The 0 leaves
    // them the caller's to free, so files must live until after zip_close.
    zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  // This is where the archive is written; before it a failure to write would not have shown.
  ASSERT_EQ(zip_close(z), 0);
}

// Each line ends in CR LF, as in DOS text files, the last one too.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& line : lines) t += line + "\r\n";
  return t;
}

// An issue in each of two folders of one archive: FOLDER picks one.
void WriteTwoIssues(const fs::path& zip) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string folder : {"a-first", "b-second"}) {
    files.push_back({folder + "/VELTMOOR.CFG", Crlf({"Issue " + folder})});
    files.push_back({folder + "/ARTICLES.VMX", Crlf({IndexLine("Only article", "ONLY")})});
    // The text names its folder, so the exported page tells which of the two issues was opened.
    files.push_back({folder + "/ONLY.TXT", Crlf({"Only", "Text of " + folder})});
    files.push_back({folder + "/NEXT.TXT", Crlf({"Next"})});
    // The other index files are there but empty, so the issue is complete and exports without a
    // problem.
    for (const char* empty : {"/REVIEWS.VMX", "/CHEATS.VMX", "/H&T.VMX"}) files.push_back({folder + empty, ""});
  }
  WriteZip(zip, files);
}

// ARCHIVE/FOLDER, the form the terminal proposes for an archive of several
// issues, exports the issue a run opens.
TEST(ExportOutput, AFolderOfAnArchiveExportsWhatARunOpens) {
  TempDir data, out;
  const fs::path zip = data.path() / "two.zip";
  WriteTwoIssues(zip);
  for (const std::string folder : {"a-first", "b-second"}) {
    SCOPED_TRACE(folder);
    const fs::path html = out.path() / folder;
    // The path goes on behind the archive's name, so it names nothing on the disk itself; opening
    // the data location has to split it into the archive and the folder inside.
    ASSERT_EQ(exporter::Run(Settings(zip / folder, "html", html), exporter::Program::Magazine, "veltmoor"), 0);
    EXPECT_NE(ReadFile(html / "only.html").find("Text of " + folder), std::string::npos);
  }
}

// One pair of data location and output that must be refused. The name becomes part of the test's
// name, and words is the piece of the message that tells the kinds of refusal apart.
struct InsideCase {
  const char* name;
  std::string data, output;  // relative to the case's folder
  std::string format;
  bool force;
  const char* words;  // how the refusal says it
};

class ExportInsideData : public ::testing::TestWithParam<InsideCase> {};
// Named by its case, not by its bytes.
void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.name; }

// The output never lies in the data location nor replaces it, whatever the
// path says: a link to it, a link inside it, the archive itself.
TEST_P(ExportInsideData, IsRefusedByWhateverPath) {
  const InsideCase& c = GetParam();
  TempDir root;
  const fs::path& r = root.path();
  Issue issue;
  fs::create_directories(r / "data");
  // The issue is copied into a folder under the case's own root, so that links and an archive can
  // stand beside it and the output can be named in relation to it.
  for (const auto& e : fs::directory_iterator(issue.dir())) fs::copy(e.path(), r / "data" / e.path().filename());
  fs::create_directories(r / "data" / "sub");
  // "link" leads to the data folder and "sublink" to a folder inside it. A path through either
  // looks as if it lay outside the data, so comparing the paths as written would not find the
  // overlap.
  fs::create_directory_symlink(r / "data", r / "link");
  fs::create_directory_symlink(r / "data" / "sub", r / "sublink");
  WriteTwoIssues(r / "two.zip");
  // The archive's bytes are kept, as one case names the archive itself as the output.
  const std::string zipBefore = ReadFile(r / "two.zip");
  std::set<std::string> before;
  for (const auto& e : fs::recursive_directory_iterator(r / "data")) before.insert(e.path().string());

  const platform::HostSettings settings = Settings(r / c.data, c.format, r / c.output, c.force);
  testing::internal::CaptureStderr();
  const int status = exporter::Run(settings, exporter::Program::Magazine, "veltmoor");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2) << said;
  EXPECT_NE(said.find(c.words), std::string::npos) << said;
  std::set<std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(r / "data")) after.insert(e.path().string());
  EXPECT_EQ(before, after);
  EXPECT_EQ(ReadFile(r / "two.zip"), zipBefore);
}

// Three cases put the output inside the data and three would replace the data, its archive or a
// folder around it. The last three set force, so that the refusal comes from the place and not
// from a file that already exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportInsideData,
    ::testing::Values(
        InsideCase{"IntoTheDataThroughALink", "data", "link/out", "html", false, "lies in the data location"},
        InsideCase{"TheDataThroughALinkToIt", "link", "data/out", "html", false, "lies in the data location"},
        InsideCase{"ThroughALinkToAFolderInside", "data", "sublink/out", "pdf", false, "lies in the data location"},
        InsideCase{"OverTheDataFolderItself", "link", "data", "html", true, "is the data location"},
        InsideCase{"OverTheArchiveItReads", "two.zip/b-second", "two.zip", "pdf", true, "is the data location"},
        InsideCase{"OverAFolderThatHoldsIt", "sublink", "data", "html", true, "holds the data location"}),
    [](const ::testing::TestParamInfo<InsideCase>& p) { return p.param.name; });

}  // namespace

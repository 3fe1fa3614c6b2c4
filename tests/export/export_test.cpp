// The export on small fixture issues and books: what it reads, the
// pictures against the screen-shot viewer's screen, bad input, and the
// rules for the output path.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/load.h"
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

class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("export-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels[size_t(y) * 320 + size_t(x)] = static_cast<uint8_t>((x + 3 * y) & 0xFF);
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[3 * size_t(i)] = static_cast<uint8_t>(i);
    palette[3 * size_t(i) + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * size_t(i) + 2] = static_cast<uint8_t>((i * 7) & 0xFF);
  }
  return pcx::Write256(pixels, palette);
}

std::vector<uint8_t> Picture16() {
  std::vector<uint8_t> indices(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) indices[size_t(y) * 640 + size_t(x)] = static_cast<uint8_t>((x / 40 + y / 30) % 16);
  return pcx::Write16(indices, pcx::StandardPalette16());
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Png ReadPng(const fs::path& path) {
  Png out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// What the screen-shot viewer shows for one picture, as 0xRRGGBB.
std::vector<uint32_t> ViewerScreen(const fs::path& dir, const std::string& name, int& width, int& height) {
  platform::headless::Options o;
  o.dir = dir;
  std::array<std::string, 15> names;
  names[0] = name;
  platform::headless::Session s(o, [names] {
    toolkit::StartDesktop();
    magazine::ShowScreenShots(names);
    for (;;) platform::KeyPressed();
  });
  EXPECT_TRUE(s.WaitIdle());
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

TEST(ExportModel, ArticleLinesAreWhatTheViewerLoads) {
  Issue issue;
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
  exporter::Progress progress(stderr, true);
  exporter::Issue model = exporter::LoadIssue(Settings(issue.dir(), "html", "unused"), progress, false);
  ASSERT_EQ(model.sections[0].entries.size(), 1u);
  ASSERT_GE(model.sections[0].entries[0].article, 0);
  const exporter::Article& a = model.articles[size_t(model.sections[0].entries[0].article)];
  EXPECT_EQ(a.caption, "The Caption");
  // Line 2 counted the shots and shows empty; the names are not text.
  ASSERT_EQ(a.lines.size(), 7u);
  EXPECT_TRUE(a.lines[0].highlight && a.lines[0].fixed);
  EXPECT_EQ(a.lines[0].text, "The Caption");
  EXPECT_EQ(a.lines[1].text, "");
  EXPECT_TRUE(a.lines[2].highlight);
  EXPECT_FALSE(a.lines[2].fixed);
  EXPECT_EQ(a.lines[2].text, "Highlighted");
  EXPECT_TRUE(a.lines[3].fixed);
  EXPECT_EQ(a.lines[3].text, "fixed  pitch");
  // Stored lines hold 70 characters; proportional lines are cut to the page's 440 pixels.
  std::string stored(70, 'x');
  std::string expected = stored;
  while (platform::graph::TextWidthIn(platform::graph::SmallFont, 4, expected) > 440) expected.pop_back();
  EXPECT_EQ(a.lines[4].text, expected);
  EXPECT_LE(a.lines[5].text.size(), 70u);
  // The screen shots were missing: reported, not exported.
  EXPECT_TRUE(a.pictures.empty());
  EXPECT_EQ(progress.problems().size(), 2u);
}

TEST(ExportModel, LongArticlesStopAt2000LinesAndSectionsKeepTheirEntries) {
  Issue issue;
  std::vector<std::string> lines = {"Long"};
  for (int i = 2; i <= 2100; ++i) lines.push_back("Line " + std::to_string(i));
  issue.WriteLines("LONG.TXT", lines);
  issue.WriteLines("REVIEWS.VMX",
                   {IndexLine("Long one", "LONG"), IndexLine("Gone", "GONE"), IndexLine("Again", "LONG")});
  exporter::Progress progress(stderr, true);
  exporter::Issue model = exporter::LoadIssue(Settings(issue.dir(), "html", "unused"), progress, false);
  ASSERT_EQ(model.sections.size(), 4u);
  EXPECT_EQ(model.sections[0].label, "Articles");
  EXPECT_EQ(model.sections[3].label, "Game Tips");
  const auto& reviews = model.sections[1].entries;
  ASSERT_EQ(reviews.size(), 3u);
  EXPECT_EQ(reviews[1].article, -1);
  EXPECT_EQ(reviews[0].article, reviews[2].article);
  const exporter::Article& a = model.articles[size_t(reviews[0].article)];
  EXPECT_EQ(a.lines.size(), 2000u);
  EXPECT_EQ(a.lines.back().text, "Line 2000");
  EXPECT_TRUE(a.truncated);
  EXPECT_EQ(model.identity, "Veltmoor Issue 7");
  ASSERT_EQ(model.closing.size(), 1u);
  EXPECT_EQ(model.closing[0], "See you next issue.");
}

TEST(ExportHtml, PicturesArePixelForPixelWhatTheViewerShows) {
  Issue issue;
  issue.Write("WIDE.PCX", Bytes(Picture256()));
  issue.Write("!PLANES.PCX", Bytes(Picture16()));
  issue.Article("ART", {"Shots", "2", "WIDE.PCX", "!PLANES.PCX", "Text"});
  TempDir out;
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "html"), exporter::Program::Magazine, "veltmoor"),
            0);
  const std::pair<std::string, std::string> pictures[] = {{"WIDE.PCX", "wide.png"}, {"!PLANES.PCX", "_planes.png"}};
  for (const auto& [dosName, file] : pictures) {
    SCOPED_TRACE(dosName);
    Png png = ReadPng(out.path() / "html" / "pictures" / file);
    int w = 0, h = 0;
    std::vector<uint32_t> screen = ViewerScreen(issue.dir(), dosName, w, h);
    ASSERT_EQ(png.width, w);
    ASSERT_EQ(png.height, h);
    size_t differ = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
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
  issue.WriteLines("ART.TXT",
                   {"Pictures", "4", "BROKEN.PCX", "..\\..\\ETC\\PASSWD", "SHORT.PCX", "!ODD&NAME.PCX", "Body"});
  issue.WriteLines("ARTICLES.VMX", {IndexLine("Pictures", "ART"), IndexLine("Missing one", "NOTHERE"),
                                    IndexLine("Leaving", "../../EV"), IndexLine("Absolute", "/ETC/PAS")});
  auto before = std::set<std::string>();
  for (const auto& e : fs::directory_iterator(issue.dir())) before.insert(e.path().filename().string());
  TempDir out;
  fs::path html = out.path() / "html";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html), exporter::Program::Magazine, "veltmoor"), 1);

  // The rest is there; the bad ones are marked or left out.
  std::string index = ReadFile(html / "index.html");
  EXPECT_NE(index.find("<a href=\"art.html\">Pictures</a>"), std::string::npos);
  EXPECT_NE(index.find("(missing: NOTHERE.TXT)"), std::string::npos);
  EXPECT_NE(index.find("(missing: ../../EV.TXT)"), std::string::npos);
  std::string page = ReadFile(html / "art.html");
  EXPECT_EQ(page.find("BROKEN.PCX"), std::string::npos);
  EXPECT_EQ(page.find("SHORT.PCX"), std::string::npos);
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
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u);

  std::ofstream(out.path() / "mine.pdf") << "keep me";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "pdf", out.path() / "mine.pdf"), magazine, "veltmoor"), 2);
  EXPECT_EQ(ReadFile(out.path() / "mine.pdf"), "keep me");
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "pdf", out.path() / "mine.pdf", true), magazine, "veltmoor"), 0);
  EXPECT_EQ(ReadFile(out.path() / "mine.pdf").rfind("%PDF", 0), 0u);

  // A folder is replaced only when an earlier export made it.
  fs::path html = out.path() / "html";
  ASSERT_EQ(exporter::Run(Settings(issue.dir(), "html", html), magazine, "veltmoor"), 0);
  std::ofstream(html / "stale.txt") << "old";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", html, true), magazine, "veltmoor"), 0);
  EXPECT_FALSE(fs::exists(html / "stale.txt"));
  EXPECT_TRUE(fs::exists(html / "index.html"));
  fs::create_directories(out.path() / "photos");
  std::ofstream(out.path() / "photos" / "cat.jpg") << "cat";
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "photos", true), magazine, "veltmoor"), 2);
  EXPECT_TRUE(fs::exists(out.path() / "photos" / "cat.jpg"));
  // A file where a folder goes is not replaced either.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", pdf, true), magazine, "veltmoor"), 2);

  // Usage errors write nothing.
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", issue.dir() / "inside"), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", issue.dir(), true), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", ""), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "", out.path() / "x"), magazine, "veltmoor"), 2);
  EXPECT_EQ(exporter::Run(Settings(issue.dir(), "html", out.path() / "no" / "such"), magazine, "veltmoor"), 2);
  EXPECT_FALSE(fs::exists(issue.dir() / "inside"));

  // No temporary siblings are left behind.
  for (const auto& e : fs::directory_iterator(out.path())) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(ExportBooks, ChaptersAndHighlightsOfEachBook) {
  TempDir data;
  std::ofstream(data.path() / "BOOK.001", std::ios::binary)
      << "Second Title\r\n@Opening\r\nFirst line\r\n~Bright line\r\n\r\n@Closing\r\nLast line\r\n$$END$$\r\n";
  std::ofstream(data.path() / "BOOK.002", std::ios::binary) << "A First Title\r\n@Only\r\nText\r\n$$END$$\r\n";
  std::ofstream(data.path() / "BOOK.BAK", std::ios::binary) << "Backup\r\n@X\r\n";
  exporter::Progress progress(stderr, true);
  exporter::BookSet set = exporter::LoadBooks(Settings(data.path(), "html", "unused"), progress);
  ASSERT_EQ(set.books.size(), 2u);
  // In the selection's order: by title.
  EXPECT_EQ(set.books[0].title, "A First Title");
  const exporter::Book& b = set.books[1];
  EXPECT_EQ(b.title, "Second Title");
  ASSERT_EQ(b.chapters.size(), 2u);
  EXPECT_EQ(b.chapters[0].heading, "Opening");
  ASSERT_EQ(b.chapters[0].lines.size(), 2u);
  EXPECT_EQ(b.chapters[0].lines[1].text, "Bright line");
  EXPECT_TRUE(b.chapters[0].lines[1].highlight);
  EXPECT_EQ(b.chapters[1].heading, "Closing");

  TempDir out;
  ASSERT_EQ(exporter::Run(Settings(data.path(), "epub", out.path() / "books"), exporter::Program::Books, "leafmere"),
            0);
  EXPECT_TRUE(fs::exists(out.path() / "books" / "book-001.epub"));
  EXPECT_TRUE(fs::exists(out.path() / "books" / "book-002.epub"));
  EXPECT_FALSE(fs::exists(out.path() / "books" / "book-bak.epub"));
}

TEST(ExportNames, SanitisedAndUnique) {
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

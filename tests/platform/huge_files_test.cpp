// Huge inputs: the rest of a long line is passed over, not read byte by
// byte; a file bigger than its kind can need reads as if it ended there; a
// quit request is honoured in the middle of a long read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dos.h"
#include "platform/host/start.h"
#include "platform/machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace dos;
using Clock = std::chrono::steady_clock;

constexpr int64_t kHuge = int64_t{2} << 30;

class HugeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ors-huge-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "c");
    settings_.dir = root_.string();
    settings_.driveC = (root_ / "c").string();
    settings_.printer = "none";
  }
  void TearDown() override { fs::remove_all(root_); }

  // head, then zero bytes (a hole) up to size.
  void Sparse(const std::string& name, const std::string& head, int64_t size = kHuge) {
    std::ofstream(root_ / name, std::ios::binary) << head;
    ASSERT_EQ(truncate((root_ / name).c_str(), size), 0);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  RunResult Run(const std::function<void(Machine&)>& body) {
    if (!settings_.data) {
      EXPECT_EQ(OpenHostDataLocation(settings_, "test"), "");
    }
    Machine m(settings_, nullptr);
    return RunProgram(m, [&] { body(m); });
  }

  fs::path root_;
  HostSettings settings_;
};

TEST_F(HugeFiles, TheRestOfAHugeLineIsPassedOverAtOnce) {
  // One line of 2 GB (the file system keeps it as a hole), and one of 3 MB
  // of real bytes whose end lies beyond the first block passed over.
  Sparse("ONELINE.TXT", "A huge article ");
  Put("DENSE.TXT", "head" + std::string(3 << 20, 'x') + "\r\nsecond\n" + std::string(5 << 20, 'y') + "\x1a" + "gone");
  auto start = Clock::now();
  std::vector<std::string> lines;
  Run([&](Machine&) {
    for (const char* name : {"ONELINE.TXT", "DENSE.TXT"}) {
      TextFile f;
      f.Assign(name);
      f.Reset();
      while (!f.Eof()) lines.push_back(f.ReadLine(10));
      f.Close();
    }
  });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(lines, (std::vector<std::string>{"A huge art", "headxxxxxx", "second", "yyyyyyyyyy"}));
}

TEST_F(HugeFiles, AFileBiggerThanItsKindReadsAsEndedThere) {
  struct Case {
    const char* name;
    int64_t limit;
  };
  for (const Case& c : {Case{"GUI.INI", 64 << 10}, Case{"VM.INI", 64 << 10}, Case{"ARTICLES.VMX", 64 << 20},
                        Case{"book.002", 64 << 20}, Case{"!chart.pcx", 16 << 20}}) {
    SCOPED_TRACE(c.name);
    // Lines of 16 bytes up to the limit, then one more that must never be seen.
    std::string lines;
    for (int64_t i = 0; i < std::min<int64_t>(c.limit, 64 << 10) / 16; ++i) lines += "line of sixteen\n";
    Sparse(c.name, "", c.limit - static_cast<int64_t>(lines.size()));
    {
      std::ofstream out(root_ / c.name, std::ios::binary | std::ios::app);
      out << lines << "beyond the limit\n";
    }
    ASSERT_EQ(fs::file_size(root_ / c.name), static_cast<uintmax_t>(c.limit) + 17);
    std::string last;
    int64_t size = -1, blockAfter = -1;
    Run([&](Machine&) {
      TextFile f;
      f.Assign(c.name);
      f.Reset();
      while (!f.Eof()) last = f.ReadLine(255);
      f.Close();
      RecordFile r;
      r.Assign(c.name);
      r.ResetReadOnly(1);
      size = r.FileSize();
      r.Seek(c.limit - 4);
      char buffer[64];
      blockAfter = r.BlockRead(buffer, sizeof buffer);
      r.Close();
    });
    EXPECT_EQ(last, "line of sixteen");
    EXPECT_EQ(size, c.limit);
    EXPECT_EQ(blockAfter, 4);
  }
  // Other files are read to their end, however big.
  Sparse("AWORDFRO.TXT", "", 70 << 20);
  {
    std::ofstream out(root_ / "AWORDFRO.TXT", std::ios::binary | std::ios::app);
    out << "\nthe last line\n";
  }
  std::string last;
  Run([&](Machine&) {
    TextFile f;
    f.Assign("AWORDFRO.TXT");
    f.Reset();
    while (!f.Eof()) last = f.ReadLine(70);
    f.Close();
  });
  EXPECT_EQ(last, "the last line");
}

TEST_F(HugeFiles, AQuitRequestEndsALongReadInTheMiddle) {
  // 48 MB of one line of real bytes: several blocks, each a chance to quit.
  Put("LONG.TXT", std::string(48 << 20, 'z') + "\nafter\n");
  bool quitHandled = false, readOn = false;
  RunResult r = Run([&](Machine& m) {
    SetQuitHandler([&] { quitHandled = true; });
    TextFile f;
    f.Assign("LONG.TXT");
    f.Reset();
    m.RequestQuit();  // the window closed just as the read began
    f.ReadLine(70);
    readOn = true;
  });
  EXPECT_TRUE(quitHandled);
  EXPECT_FALSE(readOn);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace platform

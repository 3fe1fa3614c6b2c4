// Print jobs under faults of the host: a full disk, something already at
// the job's name, a FIFO nobody reads, the program asked to end mid-job.
// Each leaves a complete file or none, and says on the terminal what happened.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dos.h"
#include "platform/host/print_sinks.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "platform/printer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PrintFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ors-prnfault-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    prints_ = root_ / "prints";
    fs::create_directories(prints_);
    settings_.dir = root_.string();
    settings_.driveC = root_.string();
    settings_.printDir = prints_.string();
  }
  void TearDown() override {
    if (mounted_) umount2(prints_.c_str(), MNT_DETACH);
    fs::remove_all(root_);
  }

  // A file system of a few pages at the print folder; false when this
  // machine does not let the test mount one.
  bool SmallFileSystem() {
    if (mount("tmpfs", prints_.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0) return false;
    mounted_ = true;
    return true;
  }

  // Prints lines the way the programs do, checking off; the first DOS error.
  // With quitMidway the program is asked to end after the first line, as
  // the SIGTERM handler and a closed window do.
  int Print(const std::vector<std::string>& lines, bool quitMidway = false) {
    if (!settings_.data) {
      EXPECT_EQ(OpenHostDataLocation(settings_, "veltmoor"), "");
    }
    machine_ = std::make_unique<Machine>(settings_, nullptr);
    machine_->programName = "veltmoor";
    ConnectHostPrinter(*machine_);
    int error = -1;
    RunProgram(*machine_, [&] {
      dos::IoCheckOff off;
      dos::TextFile f;
      f.Assign("LPT1");
      f.Rewrite();
      for (const auto& l : lines) {
        f.WriteLine(l);
        if (quitMidway) {
          machine_->RequestQuit();
          machine_->Sync(Wait::Poll);  // the program's next poll
        }
      }
      f.Close();
      error = dos::IoResult();
    });
    return error;
  }

  std::vector<fs::path> Left() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(prints_)) out.push_back(e.path());
    return out;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Names a job started within the next few seconds can get first.
  std::vector<std::string> NextJobNames(const std::string& ext) const {
    std::vector<std::string> names;
    std::time_t now = std::time(nullptr);
    for (int s = 0; s < 5; ++s) {
      std::time_t t = now + s;
      std::tm tm{};
      localtime_r(&t, &tm);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
      names.push_back(std::string("veltmoor-") + stamp + ext);
    }
    return names;
  }

  fs::path root_, prints_;
  bool mounted_ = false;
  HostSettings settings_;
  std::unique_ptr<Machine> machine_;
};

// A PDF a reader takes whole (poppler's pdfinfo where installed).
bool WholePdf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.compare(0, 5, "%PDF-") != 0 || bytes.find("%%EOF") == std::string::npos) return false;
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) return true;
  return std::system(("pdfinfo '" + p.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> ManyLines() {
  std::vector<std::string> lines;
  lines.reserve(800);
  for (int i = 0; i < 800; ++i)
    lines.push_back("line " + std::to_string(i * 7919 % 10007) + " of a job far larger than the disk " +
                    std::to_string(i * i));
  return lines;
}

TEST_F(PrintFaults, AFullDiskFailsTheJobAndLeavesNothing) {
  if (!SmallFileSystem()) GTEST_SKIP() << "cannot mount a small tmpfs here (not root, or no mount rights)";
  for (const char* sink : {"text", "pdf"}) {
    SCOPED_TRACE(sink);
    settings_.printer = sink;
    EXPECT_EQ(Print(ManyLines()), err::DeviceWriteFault);
    EXPECT_EQ(machine_->terminal.find("Printed to"), std::string::npos) << machine_->terminal;
    EXPECT_NE(machine_->terminal.find("Print job failed: " + prints_.string() + ": No space left on device"),
              std::string::npos)
        << machine_->terminal;
    EXPECT_EQ(std::count(machine_->terminal.begin(), machine_->terminal.end(), '\n'), 1) << machine_->terminal;
    EXPECT_TRUE(Left().empty());
    // The room comes back: nothing of the failed job holds on to it.
    EXPECT_EQ(Print({"a short job"}), 0);
    ASSERT_EQ(Left().size(), 1u);
    if (std::string(sink) == "text")
      EXPECT_EQ(Read(Left()[0]), "a short job\r\n");
    else
      EXPECT_TRUE(WholePdf(Left()[0]));
    fs::remove(Left()[0]);
  }
}

TEST_F(PrintFaults, WhatStandsAtTheJobsNameIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    const char* sink;
    const char* ext;
    bool directory;  // else a dangling link to a file outside the folder
  };
  for (const Case& c : {Case{"link, text", "text", ".txt", false}, Case{"link, pdf", "pdf", ".pdf", false},
                        Case{"folder, text", "text", ".txt", true}, Case{"folder, pdf", "pdf", ".pdf", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(prints_);
    fs::create_directories(prints_);
    fs::remove(root_ / "target");
    settings_.printer = c.sink;
    auto names = NextJobNames(c.ext);
    for (const auto& n : names) {
      if (c.directory)
        fs::create_directory(prints_ / n);
      else
        fs::create_symlink(root_ / "target", prints_ / n);
    }
    EXPECT_EQ(Print({"kept"}), 0);
    EXPECT_FALSE(fs::exists(root_ / "target"));
    fs::path job;
    for (const auto& p : Left())
      if (!fs::is_symlink(p) && fs::is_regular_file(p)) job = p;
    ASSERT_FALSE(job.empty());
    EXPECT_NE(job.filename().string().find("-2" + std::string(c.ext)), std::string::npos) << job;
    EXPECT_NE(machine_->terminal.find("Printed to " + job.string()), std::string::npos) << machine_->terminal;
    if (std::string(c.sink) == "text") {
      EXPECT_EQ(Read(job), "kept\r\n");
    } else {
      EXPECT_TRUE(WholePdf(job));
    }
    for (const auto& n : names) {
      EXPECT_EQ(c.directory ? fs::is_directory(prints_ / n) : fs::is_symlink(prints_ / n), true) << n;
      if (c.directory) {
        EXPECT_TRUE(fs::is_empty(prints_ / n));
      }
    }
  }
}

TEST_F(PrintFaults, AJobCutShortByAQuitRequestIsDiscarded) {
  for (const char* sink : {"text", "pdf"}) {
    SCOPED_TRACE(sink);
    settings_.printer = sink;
    Print({"first", "second", "third"}, /*quitMidway=*/true);
    EXPECT_TRUE(Left().empty());
    EXPECT_EQ(machine_->terminal, "Print job discarded: the program was asked to end\n");
  }
}

TEST_F(PrintFaults, AFileSinkRefusesWhatIsNeitherAFileNorADevice) {
  struct Case {
    const char* what;
    std::string path;
    const char* line;  // in the terminal
  };
  fs::path fifo = root_ / "fifo", dir = root_ / "folder";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir);
  for (const Case& c : {Case{"FIFO without a reader", fifo.string(), ": nothing reads from it (printer not ready)"},
                        Case{"folder", dir.string(), ": Is a directory"},
                        Case{"missing folder", (root_ / "no" / "f").string(), ": No such file or directory"}}) {
    SCOPED_TRACE(c.what);
    settings_.printer = "file:" + c.path;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Print({"x"}), err::DeviceWriteFault);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(machine_->terminal, "Print job failed: " + c.path + c.line + "\n");
  }
  // With a reader, a FIFO is still no printer: it could stall any write.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  settings_.printer = "file:" + fifo.string();
  EXPECT_EQ(Print({"x"}), err::DeviceWriteFault);
  EXPECT_NE(machine_->terminal.find("neither a file nor a character device"), std::string::npos);
  close(reader);
  // A character device it can write is a printer.
  settings_.printer = "file:/dev/null";
  EXPECT_EQ(Print({"x"}), 0);
  EXPECT_EQ(machine_->terminal, "");
}

TEST_F(PrintFaults, ADeviceThatTakesNothingTimesOutAsPrinterNotReady) {
  // A terminal nobody reads stands for a printer switched off line.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  settings_.printer = "file:" + slave;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Print(ManyLines()), err::DeviceWriteFault);
  auto took = std::chrono::steady_clock::now() - start;
  // Each write waits 3 s at most; the kernel may free room once on its own.
  EXPECT_GE(took, std::chrono::seconds(3));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(machine_->terminal,
            "Print job failed: " + slave + ": the device took nothing for 3 s (printer not ready)\n");
  close(master);
}

TEST_F(PrintFaults, ThePrinterSettingIsCheckedBeforeAnyJob) {
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  fs::create_directories(root_ / "bin");
  struct Case {
    std::string setting;
    bool lpOnPath;
    std::string problem;  // empty: nothing to say
  };
  for (const Case& c : {Case{"file:" + (root_ / "gone" / "lpt").string(), false,
                             "printer file:" + (root_ / "gone" / "lpt").string() + ": the folder " +
                                 (root_ / "gone").string() + " does not exist; printing will fail"},
                        Case{"file:" + (root_ / "lpt").string(), false, ""},
                        Case{"lp", false, "printer lp: lp is not found on PATH; printing will fail"},
                        Case{"lp", true, ""}, Case{"pdf", false, ""}, Case{"none", false, ""}}) {
    SCOPED_TRACE(c.setting);
    fs::remove(root_ / "bin" / "lp");
    if (c.lpOnPath) {
      std::ofstream(root_ / "bin" / "lp") << "#!/bin/sh\nexit 0\n";
      fs::permissions(root_ / "bin" / "lp", fs::perms::owner_all);
    }
    setenv("PATH", (root_ / "bin").c_str(), 1);
    std::string problem = CheckPrinterSetting(c.setting);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(problem, c.problem);
  }
  // lp missing at the job itself: the job fails with the reason.
  settings_.printer = "lp";
  setenv("PATH", (root_ / "bin" / "none").c_str(), 1);
  fs::remove(root_ / "bin" / "lp");
  int error = Print({"x"});
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(error, err::DeviceWriteFault);
  EXPECT_EQ(machine_->terminal, "Print job failed: lp: not found on PATH\n");
}

}  // namespace
}  // namespace platform

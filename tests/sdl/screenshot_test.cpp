// Ctrl+F5 screenshots: never written through a link at the name, never left
// half-written on a full disk, and the terminal says which happened.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/machine.h"
#include "platform/sdl/backend.h"

namespace {

namespace fs = std::filesystem;
namespace sdl = platform::sdl;

// Runs the backend's screenshot saving against a throwaway pictures folder and checks both what
// lands on disk and what the terminal text says. SetUp points the environment at a fresh directory
// tree, each test spoils the folder in its own way, then Save makes one screenshot and keeps the
// terminal output for comparison. TearDown puts the environment back, lifts a mount if one was
// made, and deletes the tree.
class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ors-shot-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    folder_ = root_ / "pictures" / "veltmoor";
    fs::create_directories(folder_);
    // Both ways the pictures folder may be looked up.
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << (root_ / "pictures").string() << "\"\n";
    for (const char* v : {"XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "HOME"}) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? old : "");
    }
    setenv("XDG_PICTURES_DIR", (root_ / "pictures").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    // The mount has to go first, because remove_all cannot delete a directory that is still a
    // mount point.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    fs::remove_all(root_);
  }

  std::string Save() {
    platform::HostSettings settings;
    platform::Machine m(settings, nullptr);
    m.programName = "veltmoor";
    sdl::Backend backend;
    std::string path = backend.SaveScreenshot(m);
    terminal_ = m.terminal;
    return path;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static bool WholePng(const std::string& bytes) {
    // An IEND chunk ends the file with a 4-byte type and a 4-byte checksum, so its name starts 8
    // bytes from the end. The size test comes first and keeps size() - 8 from wrapping on a short
    // or empty file.
    return bytes.size() > 20 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
  }

  fs::path root_, folder_;
  bool mounted_ = false;
  std::string terminal_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Screenshot, ALinkAtTheNameIsPassedByAndNeverWrittenThrough) {
  // Dangling links at every name the next few seconds can give.
  std::vector<fs::path> links;
  std::time_t now = std::time(nullptr);
  // Five names, from now to now + 4, so the save meets a link as long as it picks its name within
  // that span.
  for (int s = 0; s < 5; ++s) {
    std::time_t t = now + s;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    links.push_back(folder_ / (std::string("veltmoor-") + stamp + ".png"));
    fs::create_symlink(root_ / "outside.png", links.back());
  }
  std::string path = Save();
  ASSERT_FALSE(path.empty()) << terminal_;
  // The links' target does not exist beforehand, so its appearance would mean that the save had
  // followed one.
  EXPECT_FALSE(fs::exists(root_ / "outside.png"));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_NE(path.find("-2.png"), std::string::npos) << path;
  EXPECT_EQ(fs::path(path).parent_path(), folder_);
  EXPECT_TRUE(WholePng(Read(path)));
  EXPECT_EQ(terminal_, "Screen shot saved: " + path + "\n");
  for (const auto& l : links) EXPECT_TRUE(fs::is_symlink(l)) << l;
}

TEST_F(Screenshot, AFullFolderLeavesNoFileAndSaysWhy) {
  if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (not root, or no mount rights)";
  mounted_ = true;
  {
    // Fill it up to the last byte.
    std::ofstream filler(folder_ / "filler", std::ios::binary);
    std::string block(512, 'f');
    // Flushing each block makes the write error show at once, which ends the loop when no space is
    // left.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  EXPECT_EQ(Save(), "");
  EXPECT_EQ(terminal_, "Could not save the screen shot: " + folder_.string() + ": No space left on device\n");
  std::vector<fs::path> left;
  for (auto& e : fs::directory_iterator(folder_)) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{folder_ / "filler"});
}

}  // namespace

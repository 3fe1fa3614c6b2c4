// Every kind of drive behind the one interface the DOS layer asks: a data
// folder, an archive, an archive beneath its overlay, and drive C:'s
// writable folder. Each reads, finds and lists its files, matches names
// without regard to case, says its free space, and writes only where it may.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "tests/datalocation/fixture.h"

namespace {

using datatest::Entry;
using datatest::Slurp;
using datatest::TempDir;
namespace fs = std::filesystem;

// Two spellings of one name: the first in byte order is the one taken.
const std::vector<Entry> kFiles = {
    {Entry::File, "Alpha.TXT", "alpha\r\n", {}},
    {Entry::File, "Beta.dat", "lower", {}},
    {Entry::File, "BETA.DAT", "upper", {}},
};

void WriteFolder(const fs::path& dir) {
  fs::create_directories(dir);
  for (const Entry& e : kFiles) std::ofstream(dir / e.name, std::ios::binary) << e.data;
}

std::shared_ptr<platform::DataLocation> OpenArchive(const fs::path& root) {
  const fs::path zip = root / "data.zip";
  EXPECT_EQ(archivewriter::Write(zip.string(), "zip", kFiles), "");
  auto listing = platform::ListArchive(zip.string());
  EXPECT_EQ(listing.error, "");
  return platform::OpenArchiveLocation(zip.string(), listing, "");
}

std::string ReadAll(platform::DataLocation& drive, const std::string& name) {
  int fd = -1;
  if (drive.Open(name, O_RDONLY, 0, fd) != 0) return "(not opened)";
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fd);
  return out;
}

struct DriveKind {
  const char* name;
  std::function<std::shared_ptr<platform::DataLocation>(const fs::path& root, std::vector<std::string>& told)> open;
  const char* writesInto;  // the folder under root that takes new files; null: the drive is read-only
  bool roomReported;       // free bytes above 0 (an archive is a full disc: 0)
};

const DriveKind kKinds[] = {
    {"folder",
     [](const fs::path& root, std::vector<std::string>&) {
       WriteFolder(root / "data");
       return platform::OpenFolderLocation((root / "data").string(), false, nullptr);
     },
     "data", true},
    {"archive", [](const fs::path& root, std::vector<std::string>&) { return OpenArchive(root); }, nullptr, false},
    {"overlay",
     [](const fs::path& root, std::vector<std::string>&) {
       fs::create_directories(root / "overlay");
       return platform::MakeOverlay(OpenArchive(root),
                                    platform::OpenFolderLocation((root / "overlay").string(), false, nullptr));
     },
     "overlay", true},
    {"writable folder",
     [](const fs::path& root, std::vector<std::string>& told) {
       WriteFolder(root / "data");
       return platform::OpenWritableFolder((root / "data").string(),
                                           [&told](const std::string& line) { told.push_back(line); });
     },
     "data", true},
};

// The case's name in the test's name and its messages.
void PrintTo(const DriveKind& kind, std::ostream* os) { *os << kind.name; }

class Drives : public ::testing::TestWithParam<DriveKind> {};

TEST_P(Drives, ReadFindListFreeSpaceAndNamesWithoutRegardToCase) {
  TempDir t;
  std::vector<std::string> told;
  auto drive = GetParam().open(t.path, told);
  ASSERT_TRUE(drive);

  EXPECT_EQ(platform::FindName(*drive, "ALPHA.TXT"), "Alpha.TXT");
  EXPECT_EQ(platform::FindName(*drive, "Alpha.TXT"), "Alpha.TXT");
  EXPECT_EQ(platform::FindName(*drive, "beta.dat"), "BETA.DAT");
  EXPECT_EQ(platform::FindName(*drive, "Beta.dat"), "Beta.dat");  // the exact spelling first
  EXPECT_EQ(platform::FindName(*drive, "gone.txt"), "gone.txt");

  EXPECT_EQ(ReadAll(*drive, platform::FindName(*drive, "alpha.txt")), "alpha\r\n");
  EXPECT_EQ(ReadAll(*drive, "BETA.DAT"), "upper");
  int fd = -1;
  EXPECT_EQ(drive->Open("gone.txt", O_RDONLY, 0, fd), platform::err::FileNotFound);
  EXPECT_LT(fd, 0);

  platform::DataEntry e;
  ASSERT_TRUE(drive->Find("Alpha.TXT", e));
  EXPECT_EQ(e.size, 7u);
  EXPECT_FALSE(e.directory);
  EXPECT_FALSE(drive->Find("alpha.txt", e));  // Find takes the name as spelled

  std::vector<std::string> names;
  for (const auto& entry : drive->List()) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha.TXT", "BETA.DAT", "Beta.dat"}));

  if (GetParam().roomReported)
    EXPECT_GT(drive->FreeBytes(), 0);
  else
    EXPECT_EQ(drive->FreeBytes(), 0);
  EXPECT_TRUE(told.empty());
}

TEST_P(Drives, WritesOnlyWhereAllowedAndNeverIntoTheMedium) {
  TempDir t;
  const bool writable = GetParam().writesInto != nullptr;
  // A folder where a file could be: never erased as if it were one.
  if (writable) fs::create_directories(t.path / GetParam().writesInto / "SUB");
  std::vector<std::string> told;
  auto drive = GetParam().open(t.path, told);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->Writable(), writable);

  int fd = -1;
  const int made = drive->Open("NEW.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644, fd);
  if (!writable) {
    EXPECT_EQ(made, platform::err::AccessDenied);
    EXPECT_EQ(drive->Erase("Alpha.TXT"), platform::err::AccessDenied);
    EXPECT_EQ(ReadAll(*drive, "Alpha.TXT"), "alpha\r\n");
    return;
  }
  ASSERT_EQ(made, 0);
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(Slurp(t.path / GetParam().writesInto / "NEW.TXT"), "new");
  EXPECT_EQ(ReadAll(*drive, platform::FindName(*drive, "new.txt")), "new");

  // Changing a file in place lands where the drive writes (the overlay copies it up first).
  ASSERT_EQ(drive->Open("Alpha.TXT", O_WRONLY | O_APPEND, 0644, fd), 0);
  ASSERT_EQ(write(fd, "more", 4), 4);
  close(fd);
  EXPECT_EQ(ReadAll(*drive, "Alpha.TXT"), "alpha\r\nmore");
  EXPECT_EQ(Slurp(t.path / GetParam().writesInto / "Alpha.TXT"), "alpha\r\nmore");

  EXPECT_EQ(drive->Erase("NEW.TXT"), 0);
  platform::DataEntry e;
  EXPECT_FALSE(drive->Find("NEW.TXT", e));
  EXPECT_EQ(drive->Erase("NEW.TXT"), platform::err::FileNotFound);
  EXPECT_EQ(drive->Erase("SUB"), platform::err::AccessDenied);
  EXPECT_TRUE(fs::is_directory(t.path / GetParam().writesInto / "SUB"));
}

INSTANTIATE_TEST_SUITE_P(EachKind, Drives, ::testing::ValuesIn(kKinds), [](const auto& kind) {
  std::string n = kind.param.name;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
});

// Drive C: is the program's own: a file it cannot make is the host's fault
// and said as such, with the folder's path; its files are the user's alone.
TEST(WritableFolder, AFileItCannotMakeIsToldAndItsFilesArePrivate) {
  TempDir t;
  std::vector<std::string> told;
  auto drive = platform::OpenWritableFolder(t.path.string(), [&told](const std::string& l) { told.push_back(l); });
  fs::create_directory(t.path / "SWAP");
  int fd = -1;
  EXPECT_EQ(drive->Open("SWAP", O_WRONLY | O_CREAT | O_TRUNC, 0644, fd), platform::err::AccessDenied);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot make " + (t.path / "SWAP").string() + " (drive C:): Is a directory");

  ASSERT_EQ(drive->Open("SWAP.TMP", O_WRONLY | O_CREAT | O_TRUNC, 0644, fd), 0);
  close(fd);
  EXPECT_EQ(fs::status(t.path / "SWAP.TMP").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A file that exists is no fault to tell.
  EXPECT_EQ(drive->Open("SWAP.TMP", O_WRONLY | O_CREAT | O_EXCL, 0644, fd), platform::err::AccessDenied);
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace

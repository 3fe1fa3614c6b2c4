// The user's folders: the variable, then user-dirs.dirs, then ~/fallback.
#include "platform/host/xdg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs a table of cases through xdg::UserDir with HOME and XDG_CONFIG_HOME pointed into a
// temporary folder, so the real user's settings don't decide the results. Each case sets up the
// file and the variable afresh before both lookups.
TEST(Xdg, UserDirsFromTheVariableTheFileOrTheHome) {
  std::random_device rd;
  fs::path root = fs::temp_directory_path() / ("ors-xdg-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  // Only config is made on disk; the paths expected under home are compared as text.
  fs::create_directories(root / "config");
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  std::string home = (root / "home").string();

  struct Case {
    const char* what;
    const char* file;      // user-dirs.dirs, or null for none
    const char* variable;  // XDG_PICTURES_DIR, or null
    std::string pictures, documents;
  };
  const Case cases[] = {
      {"no file", nullptr, nullptr, home + "/Pictures", home + "/Documents"},
      {"the file, $HOME and absolute",
       "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n",
       nullptr, home + "/Bilder", "/srv/docs"},
      {"comments, relative values and other keys are not used",
       "#XDG_PICTURES_DIR=\"/no\"\nXDG_PICTURES_DIR=\"relative\"\nMY_XDG_DOCUMENTS_DIR=\"/no\"\n", nullptr,
       home + "/Pictures", home + "/Documents"},
      {"the last line wins", "XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", nullptr, "/b", home + "/Documents"},
      {"the variable over the file", "XDG_PICTURES_DIR=\"/a\"\n", "/from/env", "/from/env", home + "/Documents"},
      {"a relative variable is not used", "XDG_PICTURES_DIR=\"/a\"\n", "rel", "/a", home + "/Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a missing file is no error, and a case with a null file must not read the preceding
    // case's text.
    fs::remove(root / "config" / "user-dirs.dirs");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // UserDir runs.
    if (c.file) std::ofstream(root / "config" / "user-dirs.dirs") << c.file;
    if (c.variable)
      setenv("XDG_PICTURES_DIR", c.variable, 1);
    else
      unsetenv("XDG_PICTURES_DIR");
    // A session may export this one too; cleared, DOCUMENTS can come only from the file or the
    // fallback.
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(xdg::UserDir("PICTURES", "Pictures"), c.pictures);
    EXPECT_EQ(xdg::UserDir("DOCUMENTS", "Documents"), c.documents);
  }
  // The last case leaves "rel" set, which later tests in this process would inherit.
  unsetenv("XDG_PICTURES_DIR");
  fs::remove_all(root);
}

}  // namespace
}  // namespace platform

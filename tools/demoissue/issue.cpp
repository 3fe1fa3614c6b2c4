/*
 * Gathers the texts, tunes, screen shots and arrow file into one map from file name to bytes,
 * which WriteIssue puts on disk in name order.
 */
#include "tools/demoissue/issue.h"

#include <filesystem>
#include <fstream>

#include "tools/scrlwin/arrow_file.h"

namespace demoissue {

std::vector<uint8_t> MakeArrowFile() { return scrlwin::ArrowFile(); }

Files MakeIssue() {
  Files files = MakeTexts();
  Files tunes = MakeTunes(), shots = MakeScreenShots();
  // merge leaves a name that files already holds unchanged, so on a clash the text wins.
  files.merge(tunes);
  files.merge(shots);
  files["SCRLWIN.VGA"] = MakeArrowFile();
  return files;
}

bool WriteIssue(const Files& files, const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, bytes] : files) {
    std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace demoissue

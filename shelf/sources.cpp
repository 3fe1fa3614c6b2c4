/*
 * Keeps a list of paths in a plain text file and settles where that file and the index lie.
 * SourceName brings a path into the form the list holds, SaveSources writes the list out whole,
 * and LoadSources reads it back. Nothing is kept between calls: the list belongs to the caller,
 * and failures come back as text in why.
 */
#include "shelf/sources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/host/host_file.h"
#include "platform/host/xdg.h"

namespace shelf {

namespace {

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

constexpr const char* kHeader = "# The shelf's sources (orvane-shelf --add, --remove), one path a line.\n";

}  // namespace

std::string SourcesPath(const Environment& env) { return platform::xdg::ConfigHome(env) + "/orvane/shelf.sources"; }

std::string IndexPath(const Environment& env) { return platform::xdg::CacheHome(env) + "/orvane/shelf.sqlite"; }

bool LoadSources(const std::string& path, std::vector<std::string>& sources, std::string& why) {
  sources.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return true;
    why = path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Relative paths are passed over along with the header, since a source is kept as an absolute
    // path.
    if (line.empty() || line[0] == '#' || line[0] != '/') continue;
    if (std::find(sources.begin(), sources.end(), line) == sources.end()) sources.push_back(line);
  }
  // getline stops alike at the end of the file and on a read error; bad() tells them apart.
  if (in.bad()) {
    why = path + ": cannot be read";
    return false;
  }
  return true;
}

bool SaveSources(const std::string& path, const std::vector<std::string>& sources, std::string& why) {
  const std::string dir = Folder(path);
  platform::HostFileWriter out;
  std::string text = kHeader;
  for (const std::string& s : sources) text += s + "\n";
  std::string written;
  // The writer never replaces a name: the new list is placed under a free
  // name beside the old one, then renamed over it in one step.
  if (!out.Open(dir) || !out.Write(text) || !out.Commit(".shelf.sources.new", "", written)) {
    why = out.why();
    return false;
  }
  if (std::rename(written.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(errno);
    std::remove(written.c_str());
    return false;
  }
  return true;
}

std::string SourceName(const std::string& path, std::string& why) {
  if (path.find_first_of("\n\r") != std::string::npos) {
    why = "a name with a line break cannot be kept on the shelf";
    return {};
  }
  std::error_code ec;
  // lexically_normal works on the text alone and follows no links: /a/b/../c/ becomes /a/c/, and
  // the loop below cuts the last slash but leaves a bare / whole.
  std::string name = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) {
    why = path + ": " + ec.message();
    return {};
  }
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

}  // namespace shelf

// The shelf's list of sources: absolute paths, one a line, in a file beside
// the settings file ($XDG_CONFIG_HOME/orvane/shelf.sources), written whole
// or not at all. The index beside it in the cache folder can always be made
// again from this list.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace shelf {

using Environment = std::map<std::string, std::string>;

std::string SourcesPath(const Environment& env);
// $XDG_CACHE_HOME/orvane/shelf.sqlite (default ~/.cache/orvane/).
std::string IndexPath(const Environment& env);

// The sources in the file; none when it is not there. False with why when
// it is there but cannot be read.
bool LoadSources(const std::string& path, std::vector<std::string>& sources, std::string& why);
// Replaces the file with the list: the old one stays until the new one is
// complete. False with why.
bool SaveSources(const std::string& path, const std::vector<std::string>& sources, std::string& why);

// A path named on the command line as the shelf keeps it: absolute, with
// no "." or ".." and no trailing "/"; links are kept as named, so a
// source that is a link stays what the user added. Empty with why for a
// name the list cannot hold (a line break in it).
std::string SourceName(const std::string& path, std::string& why);

}  // namespace shelf

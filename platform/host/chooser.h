// Asking for the data location with the desktop's file chooser, when a
// program is started from a desktop launcher with nothing to read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/host/settings.h"

namespace platform {

// True when the launcher asked for it (--ask-data), no data location was
// named, and the data folder holds none of the program's files.
bool ShouldAskForData(const HostSettings& settings, const std::string& programName);

struct ChooserResult {
  std::string tool;  // the chooser that ran ("zenity", "kdialog"), empty when none was found
  std::string path;  // what the user chose; empty when cancelled
};

// A file type filter of the chooser: a name and shell patterns.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// "*.zip" as a pattern that matches the name in any case: "*.[zZ][iI][pP]".
std::string AnyCase(const std::string& pattern);

// What the chooser offers for a program ("" for both): its own files (the
// index files, the books) and every archive and disc image it opens, each
// in any case of the name; then all files.
std::vector<FileFilter> ChooserFilters(const std::string& programName);

// Asks through the XDG desktop portal on the session bus of env; tool is
// "portal" when one answered (platform/host/portal.cpp).
ChooserResult AskPortal(const std::string& prompt, const std::map<std::string, std::string>& env,
                        const std::vector<FileFilter>& filters = {});
// The local path of a file:// URI (percent-decoded), or empty.
std::string PathFromFileUri(const std::string& uri);

// Asks with the desktop portal when the session bus has one, else runs
// zenity or kdialog, whichever the PATH of env has (in that order), without
// a shell; returns the chosen file or folder. programName "" asks for
// either program's data (the desktop launcher).
ChooserResult AskForDataLocation(const std::string& programName, const std::string& title,
                                 const std::map<std::string, std::string>& env);

// What a choice means: a folder or archive is the data location; any other
// file (ARTICLES.VMX, BOOK.001) stands for the folder it is in.
std::string DataLocationFromChoice(const std::string& chosen);

}  // namespace platform

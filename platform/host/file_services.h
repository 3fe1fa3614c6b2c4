// The host's small file services, each written once with one meaning, for
// the host files (print jobs, screen shots, state folders, drive C:) and
// the export alike. Every false or empty result leaves errno as the failing
// call set it, so that the message names the real cause.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// mkdir -p for folders the user asked for (print jobs): made as the umask
// allows (0777 before it), links to folders followed anywhere on the way;
// true when path is a folder afterwards.
bool MakeFolders(const std::string& path);
// mkdir -p for private state: each folder made 0700, and the last one a
// folder itself, not a link to one.
bool MakePrivateFolders(const std::string& path);
// Removes path and everything below it; a link is removed itself, never
// what it points to. True when nothing is left; nothing there is true too.
bool RemoveTree(const std::string& path);
// Writes all of bytes to fd (again after EINTR); a file that takes no more
// fails with ENOSPC.
bool WriteAll(int fd, std::string_view bytes);
// The path with links, "." and ".." resolved; empty when it does not exist.
std::string RealPath(const std::string& path);
// RealPath, or path as given when it cannot be resolved.
std::string RealPathOrAsGiven(const std::string& path);
// path made absolute against the current folder and nothing else: no link
// resolved, nothing looked up (a name the user can find again).
std::string AbsolutePath(const std::string& path);
// The program of that name beside the running one (installed, or linked
// there in the build tree), else the name itself, for PATH.
std::string ProgramBeside(const std::string& name);
// "what: <the words of error>".
std::string ErrorText(const std::string& what, int error);
// Whether out is a terminal (a progress line is rewritten in place there).
bool IsTerminal(std::FILE* out);

// The identity of a file however it is reached (links, bind mounts).
struct FileId {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};
// stat's identity of path, links followed; false when it is not there.
bool IdOf(const std::string& path, FileId& id);
// Whether folder, or any folder above it, is the file id: the walk goes
// up through "..", so neither a link nor a bind mount on the way fools it.
bool AtOrBelow(const std::string& folder, const FileId& id);

}  // namespace platform

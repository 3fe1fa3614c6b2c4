// Host files written whole or not at all: the bytes go to a temporary file
// beside the final name, created without following links, and the file gets
// its name only once every write, the flush and the close succeeded. A name
// that is already taken (a file, a folder, a link, even a dangling one) is
// never written through or replaced: the next free name is used instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// <program>-YYYYMMDD-HHMMSS, local time: the stem of a file made for the user
// (a print job, a screen shot); the writer adds -2, -3... when it is taken.
std::string StampedStem(const std::string& program);

class HostFileWriter {
 public:
  HostFileWriter() = default;
  ~HostFileWriter();  // an unfinished file is discarded
  HostFileWriter(const HostFileWriter&) = delete;
  HostFileWriter& operator=(const HostFileWriter&) = delete;

  // False: always the hidden named temporary that file systems without
  // unnamed files get (set before Open).
  bool unnamed = true;

  // Starts a file in folder dir (made when missing); false with why().
  bool Open(const std::string& dir);
  // Appends bytes; after the first failure every write fails.
  bool Write(const void* data, size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes and names the file dir/<stem><ext>, or dir/<stem>-2<ext>, -3...
  // when that is taken; the full path comes back in path. False with why()
  // and nothing left behind when any step failed.
  bool Commit(const std::string& stem, const std::string& ext, std::string& path);
  // Drops the file; nothing stays under any name.
  void Discard();

  bool ok() const { return failed_.empty(); }
  bool open() const { return fd_ >= 0; }
  // Why the first failure happened, naming the folder or file.
  const std::string& why() const { return failed_; }

 private:
  bool Fail(const std::string& what, int error);
  bool Place(const std::string& name, int& error);

  std::string dir_;
  int dirFd_ = -1;
  int fd_ = -1;
  std::string tempName_;  // empty: an unnamed (O_TMPFILE) file
  std::string failed_;
};

}  // namespace platform

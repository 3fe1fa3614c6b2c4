// DOS services with the run-time's semantics: text files read by lines,
// record and byte files, directory search, free space, environment, parameters.
//
// Errors follow the run-time. With I/O checking on (the default) a failed
// operation raises its run-time error (ends the program through the exit
// handler). With checking off the error is kept: IoResult() returns and
// clears it, and until then every further file operation does nothing.
//
// Names: a bare DOS name is a file in the data directory, matched without
// regard to case; "C:\NAME" is a file in the drive C: directory; "LPT1" and
// "PRN" are the printer. Names that would leave these directories are
// refused as file not found (2).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_state.h"

namespace platform {

class DataLocation;

namespace err {
constexpr int FileNotFound = 2, PathNotFound = 3, TooManyFiles = 4, AccessDenied = 5, NoMoreFiles = 18,
              ReadPastEnd = 100, WriteError = 101, NotAssigned = 102, NotOpen = 103, NotOpenForInput = 104,
              NotOpenForOutput = 105, BadNumber = 106, WriteProtected = 150, DriveNotReady = 152,
              PrinterOutOfPaper = 159, DeviceWriteFault = 160, DeviceReadFault = 161, HeapOverflow = 203;
}  // namespace err

namespace dos {

// Returns the pending error and clears it.
int IoResult();
// Raises or records err as the run-time would (used by the file classes).
void Fail(int error);
// True when an earlier unchecked error is still pending (operations then do nothing).
bool Blocked();

// Checking off for a scope, restored after.
class IoCheckOff {
 public:
  IoCheckOff();
  ~IoCheckOff();
  IoCheckOff(const IoCheckOff&) = delete;
  IoCheckOff& operator=(const IoCheckOff&) = delete;

 private:
  bool saved_;
};

struct HostFile;  // an open host file or printer job

// A text file: lines read into length-limited strings (the rest of a longer
// line dropped; CR LF, LF or CR end a line; byte 26 ends the file); lines
// written with CR LF.
class TextFile {
 public:
  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name);
  void Reset();    // open for reading
  void Rewrite();  // create or truncate for writing
  void Append();   // open for writing at the end
  void Close();
  bool IsOpen() const;

  // Reads one line; keeps at most maxLength characters.
  std::string ReadLine(size_t maxLength = 255);
  // Reads a whole number the way Read(f, integer) does: skips blanks and
  // line ends, then a signed decimal or $hex number; a bad number is error 106.
  // At the end of the file it gives 0 without error.
  long ReadInteger();
  bool Eof();
  bool SeekEof();  // end of file after skipping blanks and line ends

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});

 private:
  std::unique_ptr<HostFile> file_;
  std::string name_;
  bool writing_ = false;
};

// A file of fixed-size records (or bytes, with record length 1).
class RecordFile {
 public:
  RecordFile();
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void Assign(std::string_view name);
  // Opens an existing file in the current file mode (DosState::fileMode).
  void Reset(uint32_t recordLength = 128);
  // Opens an existing file for reading only, whatever the file mode.
  void ResetReadOnly(uint32_t recordLength = 128);
  // Creates or truncates; never follows a symbolic link.
  void Rewrite(uint32_t recordLength = 128);
  void Close();
  bool IsOpen() const;

  // One record; reading past the end is error 100.
  void Read(void* record);
  void Write(const void* record);
  // Up to count records; returns how many were read (a short read is no error).
  uint32_t BlockRead(void* buffer, uint32_t count);
  void Seek(int64_t record);
  int64_t FileSize();  // in records
  int64_t FilePos();
  bool Eof();

 private:
  std::unique_ptr<HostFile> file_;
  std::string name_;
  uint32_t recordLength_ = 128;
};

// Deletes a file (error 2 when there is none).
void Erase(std::string_view name);
// True when a file of that name can be opened for reading; never raises.
bool CanOpen(std::string_view name);

// Free bytes on a drive (0 = current, 3 = C:); -1 when it cannot be asked.
int64_t DiskFree(int drive);

// Directory search with DOS wildcards ("*.MOD", "book.*") in the data
// directory, in name order; attributes as DOS gives them.
namespace attr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, VolumeId = 0x08, Directory = 0x10, Archive = 0x20,
                  AnyFile = 0x3F;
}
struct SearchRec {
  std::string name;  // DOS name as found, upper case 8.3 where the host name allows
  uint8_t attributes = 0;
  uint32_t size = 0;
  // search state
  std::vector<std::string> matches;
  size_t next = 0;
  uint8_t wanted = 0;
};
// Return the DOS error: 0 found, 18 no more files, 2/3 for a bad pattern.
int FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& rec);
int FindNext(SearchRec& rec);
// DOS wildcard match of a name against a pattern (case-insensitive, 8.3 rules).
bool WildcardMatch(std::string_view pattern, std::string_view name);

std::string GetEnv(std::string_view name);
int ParamCount();
std::string ParamStr(int index);  // 1-based; empty beyond ParamCount

// Where a DOS name lands on the host. Empty when refused.
struct HostName {
  enum Kind { DataFile, DriveCFile, Printer } kind = DataFile;
  std::string path;  // host path (for files)
};
std::optional<HostName> ResolveName(std::string_view dosName);
// The drive a resolved file name lives on: the data location or drive C:.
DataLocation& DriveOf(const HostName& name);

}  // namespace dos
}  // namespace platform

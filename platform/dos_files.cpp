// Text files and record files with the run-time's semantics on the drives
// behind DOS names (platform/host/datalocation.h) and the printer port.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/machine.h"

namespace platform::dos {

struct HostFile {
  int fd = -1;
  bool printer = false;
  bool driveC = false;
  bool canRead = false, canWrite = false;
  bool written = false;
  // Text input: a read buffer and the Ctrl-Z end.
  std::string buffer;
  size_t pos = 0;
  bool atEnd = false;  // the host file gave no more bytes, or a Ctrl-Z was met
  // Past this offset the file reads as ended (-1: no limit), see kSizeLimits.
  int64_t limit = -1;
  uint64_t readSinceCheck = 0;  // bytes read since the last look for a quit request

  ~HostFile() { Release(); }

  // Gives up the host resources; returns false when the host reported an
  // error closing a file that was written.
  bool Release();
};

namespace {

constexpr char kCtrlZ = 26;
constexpr size_t kTextBuffer = 4096;
// The rest of a line too long for the program is passed over in blocks of
// this size, with holes of a sparse file jumped.
constexpr size_t kSkipBlock = size_t{1} << 20;
// After this much reading a quit request (window closed, SIGTERM) gets its
// chance, so that a huge file never holds the program up for long.
constexpr uint64_t kQuitCheckBytes = uint64_t{16} << 20;

// The largest file of each kind the programs can ever use; a bigger one
// reads as if it ended there, so nobody waits for bytes that would be dropped.
struct SizeLimit {
  const char* pattern;
  int64_t bytes;
};
constexpr SizeLimit kSizeLimits[] = {
    {"GUI.INI", int64_t{64} << 10}, {"VM.INI", int64_t{64} << 10}, {"*.VMX", int64_t{64} << 20},
    {"BOOK.*", int64_t{64} << 20},  {"*.PCX", int64_t{16} << 20},
};

int64_t SizeLimitOf(std::string_view dosName) {
  size_t cut = dosName.find_last_of("\\:/");
  if (cut != std::string_view::npos) dosName.remove_prefix(cut + 1);
  for (const auto& l : kSizeLimits)
    if (WildcardMatch(l.pattern, dosName)) return l.bytes;
  return -1;
}

// A long read gives a quit request its turn (the service may end the program).
void CountRead(HostFile& f, size_t n) {
  f.readSinceCheck += n;
  if (f.readSinceCheck < kQuitCheckBytes) return;
  f.readSinceCheck = 0;
  M().Sync(Wait::Work);
}

// Start of every file operation: false while an earlier unchecked error is
// pending (the operation then does nothing); with checking on, that error
// is raised here, as the run-time's check after the call would.
bool Proceed() {
  Machine& m = M();
  m.Work();  // every file service is work: a loop of them never reads as idle
  DosState& d = m.dos;
  if (d.ioResult == 0) return true;
  if (d.ioChecking) Fail(d.ioResult);
  return false;
}

// Only regular files are files here (a FIFO or a device node in the data
// directory would block or misbehave); opened without blocking to find out.
int KeepRegularFile(int& fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return err::AccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

enum class Access { Read, Write, ReadWrite };

// Opens name as the run-time's Reset/Rewrite/Append would.
int OpenFile(std::string_view name, Access access, bool create, bool append, std::unique_ptr<HostFile>& out) {
  Machine& m = M();
  auto host = ResolveName(name);
  if (!host) return err::FileNotFound;
  auto f = std::make_unique<HostFile>();
  f->canRead = access != Access::Write;
  f->canWrite = access != Access::Read;
  if (host->kind == HostName::Printer) {
    if (f->canRead && !create && !append) return err::AccessDenied;  // nothing to read from a printer
    if (int rc = OpenPrinter(m)) return rc;
    f->printer = true;
    f->canRead = false;
    out = std::move(f);
    return 0;
  }
  f->driveC = host->kind == HostName::DriveCFile;
  int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  // A file is never made or extended through a symbolic link (a link planted
  // where a swap file goes would otherwise truncate its target).
  if (create || append) flags |= O_NOFOLLOW;
  if (create) flags |= O_CREAT | O_TRUNC;
  if (append) flags |= O_APPEND;
  // O_NONBLOCK until KeepRegularFile has seen what it is.
  int rc = DriveOf(*host).Open(host->path, flags | O_NONBLOCK, 0644, f->fd);
  if (host->kind == HostName::DataFile) m.dos.dataMissed = rc == err::FileNotFound;
  if (rc == 0) rc = KeepRegularFile(f->fd);
  if (rc) return rc;
  if (access == Access::Read) f->limit = SizeLimitOf(name);
  out = std::move(f);
  return 0;
}

// Writes all of bytes; 0 or the error the run-time reports.
int WriteHost(HostFile& f, const void* data, size_t size) {
  Machine& m = M();
  m.Work();
  if (f.printer) return WritePrinter(m, std::string_view(static_cast<const char*>(data), size));
  if (f.driveC && m.dos.driveCQuota >= 0) {
    if (static_cast<uint64_t>(m.dos.driveCQuota) < size) return err::WriteError;
    m.dos.driveCQuota -= static_cast<int64_t>(size);
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(f.fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return err::WriteError;
    f.written = true;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Reads up to size bytes; returns the count or -1 on a host error.
ssize_t ReadHost(HostFile& f, void* data, size_t size) {
  M().Work();
  if (f.limit >= 0) {
    off_t at = lseek(f.fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    size = at >= f.limit ? 0 : std::min<size_t>(size, static_cast<size_t>(f.limit - at));
  }
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(f.fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  CountRead(f, got);
  return static_cast<ssize_t>(got);
}

// Ends the use of a file: host resources are always given back (also while
// an error is pending, so nothing leaks); returns the close's own error.
int CloseHost(std::unique_ptr<HostFile>& f) {
  if (!f) return 0;
  int rc = 0;
  if (f->printer) {
    f->printer = false;
    rc = ClosePrinter(M());
  } else if (!f->Release()) {
    rc = err::WriteError;
  }
  f.reset();
  return rc;
}

}  // namespace

bool HostFile::Release() {
  bool ok = true;
  if (printer) {
    printer = false;
    if (HaveMachine()) ClosePrinter(M());
  }
  if (fd >= 0) {
    if (close(fd) != 0 && written) ok = false;
    fd = -1;
  }
  return ok;
}

// --- Text files -------------------------------------------------------------------

TextFile::TextFile() = default;
TextFile::~TextFile() = default;

void TextFile::Assign(std::string_view name) { name_ = name; }
bool TextFile::IsOpen() const { return file_ != nullptr; }

void TextFile::Reset() {
  if (!Proceed()) return;
  CloseHost(file_);
  writing_ = false;
  if (int rc = OpenFile(name_, Access::Read, false, false, file_)) Fail(rc);
}

void TextFile::Rewrite() {
  if (!Proceed()) return;
  CloseHost(file_);
  writing_ = true;
  if (int rc = OpenFile(name_, Access::Write, true, false, file_)) Fail(rc);
}

// Closing releases the host file even while an earlier error is pending
// (then only that error stays); a close that fails is reported.
void CloseChecked(std::unique_ptr<HostFile>& file) {
  bool go = M().dos.ioResult == 0;
  if (!file) {
    if (go)
      Fail(err::NotOpen);
    else
      Proceed();  // checking on: the pending error is raised here as well
    return;
  }
  int rc = CloseHost(file);
  if (!go) {
    Proceed();
    return;
  }
  if (rc) Fail(rc);
}

void TextFile::Append() {
  if (!Proceed()) return;
  CloseHost(file_);
  writing_ = true;
  if (int rc = OpenFile(name_, Access::Write, false, true, file_)) Fail(rc);
}

void TextFile::Close() { CloseChecked(file_); }

namespace {

// The next byte of a text file being read, or -1 at its end (a Ctrl-Z ends
// it wherever it stands). Host read errors are reported as 100.
int Peek(HostFile& f) {
  if (f.pos >= f.buffer.size()) {
    if (f.atEnd) return -1;
    f.buffer.resize(kTextBuffer);
    ssize_t n = ReadHost(f, f.buffer.data(), f.buffer.size());
    if (n < 0) {
      f.buffer.clear();
      f.pos = 0;
      f.atEnd = true;
      Fail(err::ReadPastEnd);
      return -1;
    }
    f.buffer.resize(static_cast<size_t>(n));
    f.pos = 0;
    if (n == 0) {
      f.atEnd = true;
      return -1;
    }
  }
  char c = f.buffer[f.pos];
  if (c == kCtrlZ) {
    f.atEnd = true;
    f.buffer.clear();
    f.pos = 0;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

bool Blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the first CR, LF or Ctrl-Z stands in bytes, or size when none does.
size_t LineStop(const char* bytes, size_t size) {
  size_t stop = size;
  for (char c : {'\n', '\r', kCtrlZ})
    if (const void* at = std::memchr(bytes, c, stop)) stop = static_cast<size_t>(static_cast<const char*>(at) - bytes);
  return stop;
}

// Passes over the bytes of a line the program drops, up to the byte that
// ends it (left to be read) or the end of the file.
void DropRestOfLine(HostFile& f) {
  for (;;) {
    size_t stop = LineStop(f.buffer.data() + f.pos, f.buffer.size() - f.pos);
    if (f.pos + stop < f.buffer.size()) {
      f.pos += stop;
      return;
    }
    f.buffer.clear();
    f.pos = 0;
    if (f.atEnd) return;
    // A hole holds only zero bytes, none of which ends a line: jump it.
    off_t at = lseek(f.fd, 0, SEEK_CUR);
#ifdef SEEK_DATA
    off_t data = at < 0 ? -1 : lseek(f.fd, at, SEEK_DATA);
#else
    off_t data = at;  // no holes to find (the browser's files)
#endif
    if ((data < 0 && errno == ENXIO) || (f.limit >= 0 && data >= f.limit)) {
      lseek(f.fd, 0, SEEK_END);
      f.atEnd = true;
      return;
    }
    f.buffer.resize(kSkipBlock);
    ssize_t n = ReadHost(f, f.buffer.data(), f.buffer.size());
    if (n <= 0) {
      f.buffer.clear();
      f.atEnd = true;
      if (n < 0) Fail(err::ReadPastEnd);
      return;
    }
    f.buffer.resize(static_cast<size_t>(n));
  }
}

}  // namespace

// Checks that a text file is open for reading; fails otherwise.
static bool ReadyToRead(std::unique_ptr<HostFile>& file, bool writing) {
  if (!Proceed()) return false;
  if (!file) {
    Fail(err::NotOpen);
    return false;
  }
  if (writing) {
    Fail(err::NotOpenForInput);
    return false;
  }
  return true;
}

std::string TextFile::ReadLine(size_t maxLength) {
  std::string line;
  if (!ReadyToRead(file_, writing_)) return line;
  HostFile& f = *file_;
  for (;;) {
    int c = Peek(f);
    if (c < 0) return line;
    ++f.pos;
    if (c == '\n') return line;
    if (c == '\r') {
      if (Peek(f) == '\n') ++f.pos;
      return line;
    }
    if (line.size() < maxLength) {
      line += static_cast<char>(c);
      if (line.size() == maxLength) DropRestOfLine(f);
    }
  }
}

long TextFile::ReadInteger() {
  if (!ReadyToRead(file_, writing_)) return 0;
  HostFile& f = *file_;
  int c;
  while ((c = Peek(f)) >= 0 && Blank(c)) ++f.pos;
  if (c < 0) return 0;
  std::string token;
  while ((c = Peek(f)) >= 0 && !Blank(c)) {
    ++f.pos;
    if (token.size() < 64) token += static_cast<char>(c);
  }
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  bool hex = i < token.size() && token[i] == '$';
  if (hex) ++i;
  if (i >= token.size()) {
    Fail(err::BadNumber);
    return 0;
  }
  unsigned long long value = 0;
  const unsigned long long limit = static_cast<unsigned long long>(LONG_MAX) + (negative ? 1 : 0);
  for (; i < token.size(); ++i) {
    char d = token[i];
    int digit;
    if (d >= '0' && d <= '9')
      digit = d - '0';
    else if (hex && d >= 'a' && d <= 'f')
      digit = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F')
      digit = d - 'A' + 10;
    else
      digit = -1;
    if (digit < 0) {
      Fail(err::BadNumber);
      return 0;
    }
    // Checked before the step, so that a long number cannot wrap back into range.
    const unsigned base = hex ? 16 : 10;
    if (value > (limit - static_cast<unsigned>(digit)) / base) {
      Fail(err::BadNumber);
      return 0;
    }
    value = value * base + static_cast<unsigned>(digit);
  }
  if (negative) return value == limit ? LONG_MIN : -static_cast<long>(value);
  return static_cast<long>(value);
}

bool TextFile::Eof() {
  // Loops run while not at the end; a pending error must end them.
  if (!ReadyToRead(file_, writing_)) return true;
  return Peek(*file_) < 0;
}

bool TextFile::SeekEof() {
  if (!ReadyToRead(file_, writing_)) return true;
  HostFile& f = *file_;
  int c;
  while ((c = Peek(f)) >= 0 && Blank(c)) ++f.pos;
  return c < 0;
}

void TextFile::Write(std::string_view text) {
  if (!Proceed()) return;
  if (!file_) return Fail(err::NotOpen);
  if (!writing_) return Fail(err::NotOpenForOutput);
  if (int rc = WriteHost(*file_, text.data(), text.size())) Fail(rc);
}

void TextFile::WriteLine(std::string_view text) {
  if (!Proceed()) return;
  if (!file_) return Fail(err::NotOpen);
  if (!writing_) return Fail(err::NotOpenForOutput);
  std::string line(text);
  line += "\r\n";
  if (int rc = WriteHost(*file_, line.data(), line.size())) Fail(rc);
}

// --- Record files -------------------------------------------------------------------

RecordFile::RecordFile() = default;
RecordFile::~RecordFile() = default;

void RecordFile::Assign(std::string_view name) { name_ = name; }
bool RecordFile::IsOpen() const { return file_ != nullptr; }

void RecordFile::Reset(uint32_t recordLength) {
  if (!Proceed()) return;
  CloseHost(file_);
  recordLength_ = std::max<uint32_t>(recordLength, 1);
  int mode = M().dos.fileMode;
  Access a = mode == 0 ? Access::Read : mode == 1 ? Access::Write : Access::ReadWrite;
  if (int rc = OpenFile(name_, a, false, false, file_)) Fail(rc);
}

void RecordFile::ResetReadOnly(uint32_t recordLength) {
  if (!Proceed()) return;
  CloseHost(file_);
  recordLength_ = std::max<uint32_t>(recordLength, 1);
  if (int rc = OpenFile(name_, Access::Read, false, false, file_)) Fail(rc);
}

void RecordFile::Rewrite(uint32_t recordLength) {
  if (!Proceed()) return;
  CloseHost(file_);
  recordLength_ = std::max<uint32_t>(recordLength, 1);
  if (int rc = OpenFile(name_, Access::ReadWrite, true, false, file_)) Fail(rc);
}

void RecordFile::Close() { CloseChecked(file_); }

namespace {

bool Ready(std::unique_ptr<HostFile>& f) {
  if (!Proceed()) return false;
  if (!f) {
    Fail(err::NotOpen);
    return false;
  }
  return true;
}

}  // namespace

void RecordFile::Read(void* record) {
  if (!Ready(file_)) return;
  if (!file_->canRead) return Fail(err::AccessDenied);
  ssize_t n = ReadHost(*file_, record, recordLength_);
  if (n != static_cast<ssize_t>(recordLength_)) Fail(err::ReadPastEnd);
}

void RecordFile::Write(const void* record) {
  if (!Ready(file_)) return;
  if (!file_->canWrite) return Fail(err::AccessDenied);
  if (int rc = WriteHost(*file_, record, recordLength_)) Fail(rc);
}

uint32_t RecordFile::BlockRead(void* buffer, uint32_t count) {
  if (!Ready(file_)) return 0;
  if (!file_->canRead) {
    Fail(err::AccessDenied);
    return 0;
  }
  if (file_->printer) return 0;
  size_t want = static_cast<size_t>(count) * recordLength_;
  ssize_t n = ReadHost(*file_, buffer, want);
  if (n < 0) {
    Fail(err::ReadPastEnd);
    return 0;
  }
  return static_cast<uint32_t>(static_cast<size_t>(n) / recordLength_);
}

void RecordFile::Seek(int64_t record) {
  if (!Ready(file_)) return;
  if (file_->printer) return;
  if (record < 0) return Fail(err::ReadPastEnd);
  if (lseek(file_->fd, static_cast<off_t>(record) * recordLength_, SEEK_SET) < 0) Fail(err::ReadPastEnd);
}

int64_t RecordFile::FileSize() {
  if (!Ready(file_)) return 0;
  if (file_->printer) return 0;
  struct stat st;
  if (fstat(file_->fd, &st) != 0) {
    Fail(err::ReadPastEnd);
    return 0;
  }
  int64_t size = static_cast<int64_t>(st.st_size);
  if (file_->limit >= 0) size = std::min(size, file_->limit);
  return size / recordLength_;
}

int64_t RecordFile::FilePos() {
  if (!Ready(file_)) return 0;
  if (file_->printer) return 0;
  off_t at = lseek(file_->fd, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<int64_t>(at) / recordLength_;
}

bool RecordFile::Eof() {
  if (!Ready(file_)) return true;
  if (file_->printer) return true;
  struct stat st;
  off_t at = lseek(file_->fd, 0, SEEK_CUR);
  if (at < 0 || fstat(file_->fd, &st) != 0) return true;
  return at >= st.st_size || (file_->limit >= 0 && at >= file_->limit);
}

}  // namespace platform::dos

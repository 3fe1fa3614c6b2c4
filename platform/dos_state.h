// What the DOS layer keeps per machine: I/O checking, the pending error,
// the file mode (the services are in dos.h).
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class DataLocation;

struct DosState {
  bool ioChecking = true;
  int ioResult = 0;  // pending error (0 = none)
  int fileMode = 2;  // open mode of Reset for record/byte files: 0 read, 1 write, 2 read/write
  // Test hook: bytes that may still be written to drive C: (-1 = no limit).
  int64_t driveCQuota = -1;
  // Test hook: free space reported for drive C: (-1 = ask the host).
  int64_t driveCFree = -1;
  // The last look for a data file found nothing (the host adds a hint to
  // a start refused for a missing file).
  bool dataMissed = false;
  // Drive C: behind the drive interface, opened at its first use.
  std::shared_ptr<DataLocation> driveC;
};

}  // namespace platform

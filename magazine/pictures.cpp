// Screen shots: PCX pictures shown on the whole screen, decoded straight
// into video memory in 65521-byte blocks.
#include "magazine/pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "magazine/magazine.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace magazine {
namespace {

namespace dos = platform::dos;
namespace graph = platform::graph;

constexpr uint32_t kBlock = 65521;
constexpr int64_t kTrailer = 769;  // 0Ch and a 768-byte palette

// The run-length rule, with a repeat count that may wait for its value
// byte in the next block.
class RunLength {
 public:
  template <typename Emit, typename Fill>
  void Decode(const uint8_t* data, uint32_t n, Emit emit, Fill fill) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = data[i];
      if (pending_) {
        pending_ = false;
        fill(b, count_);
      } else if (b >= 0xC0) {
        count_ = b - 0xC0;
        pending_ = true;
      } else {
        emit(b);
      }
    }
  }

 private:
  bool pending_ = false;
  uint32_t count_ = 0;
};

// Opens a picture for reading only; the DOS error when it cannot be opened.
int OpenPicture(dos::RecordFile& f, std::string_view name) {
  f.Assign(name.substr(0, 79));
  dos::IoCheckOff unchecked;
  f.ResetReadOnly(1);
  return dos::IoResult();
}

// A read that must deliver every byte: a short file is a disk read error.
void ReadExact(dos::RecordFile& f, uint8_t* buffer, uint32_t n) {
  if (f.BlockRead(buffer, n) != n) platform::RunError(platform::err::ReadPastEnd);
}

void WaitForClickOrKey() {
  auto& tk = toolkit::S();
  do {
    toolkit::ReadButtons();
  } while (tk.LeftButton);
  while (platform::KeyPressed()) platform::ReadKey();
  for (;;) {
    toolkit::ReadButtons();
    if (tk.LeftButton || platform::KeyPressed()) break;
  }
}

}  // namespace

void InitPictures() {
  // The decoder writes to segment A000h through platform::VideoPoke; the
  // magazine also runs without Ctrl+Break checking.
  platform::SetBreakCheck(false);
}

int ShowPicture256(std::string_view fileName) {
  dos::RecordFile f;
  if (int error = OpenPicture(f, fileName); error != 0) return error;
  std::vector<uint8_t> buffer(kBlock);

  ReadExact(f, buffer.data(), 2);
  if (buffer[1] < 5) {
    f.Close();
    return kPictureDeclined;
  }
  const int64_t size = f.FileSize();
  const int64_t dataEnd = size - kTrailer;
  if (dataEnd < 0) platform::RunError(platform::err::ReadPastEnd);
  f.Seek(dataEnd);
  ReadExact(f, buffer.data(), 1);
  if (buffer[0] != 0x0C) {
    f.Close();
    return kPictureDeclined;
  }
  ReadExact(f, buffer.data(), 768);
  for (int i = 0; i < 768; ++i) buffer[i] = static_cast<uint8_t>(buffer[i] / 4);
  platform::BiosLoadDacBlock(0, 256, buffer.data());

  f.Seek(128);
  uint16_t address = 0;
  int64_t taken = 128;
  RunLength rle;
  auto emit = [&](uint8_t b) { platform::VideoPoke(address++, b); };
  auto fill = [&](uint8_t b, uint32_t count) {
    platform::VideoFill(address, b, count);
    address = static_cast<uint16_t>(address + count);
  };
  while (taken < dataEnd) {
    const uint32_t got = f.BlockRead(buffer.data(), kBlock);
    if (got == 0) break;
    taken += got;
    uint32_t use = got;
    if (taken > dataEnd) use = static_cast<uint32_t>(got - (taken - dataEnd));
    rle.Decode(buffer.data(), use, emit, fill);
    if (got < kBlock) break;
  }
  f.Close();
  return 0;
}

int ShowPicture16(int kind, std::string_view fileName) {
  // Only the four-plane 640x480 kind is shown.
  if (kind != 9) return kPictureDeclined;
  dos::RecordFile f;
  // Opened for reading only, so pictures on read-only media show too.
  if (int error = OpenPicture(f, fileName); error != 0) return error;
  std::vector<uint8_t> buffer(kBlock);
  ReadExact(f, buffer.data(), 128);
  const uint32_t bytesPerLine = buffer[66];

  // Decoded bytes are gathered for the plane part of a line, runs a whole
  // piece at a time, and written in one go; the address and plane change
  // exactly as byte-wise writes would, and the writes cost what they did.
  uint16_t address = 0;
  platform::PortOut(0x3C4, 0x02);
  platform::PortOut(0x3C5, 0x01);
  uint8_t planeMask = 1;
  // Without a line length nothing ends a line: the bytes go out in pieces.
  const uint32_t piece = bytesPerLine > 0 ? bytesPerLine : 4096;
  std::vector<uint8_t> staged(piece + 8);
  // The decoder's state lives in plain locals: with it behind references,
  // every byte stored into the stage would make the compiler reload it.
  uint8_t* const stage = staged.data();
  uint32_t filled = 0;
  auto flush = [&] {
    platform::VideoWrite(address, stage, filled);
    address = static_cast<uint16_t>(address + filled);
    filled = 0;
  };
  auto pieceDone = [&] {
    flush();
    if (bytesPerLine == 0) return;
    planeMask = static_cast<uint8_t>(planeMask << 1);
    if (planeMask == 16) {
      planeMask = 1;  // next line follows on
    } else {
      address = static_cast<uint16_t>(address - bytesPerLine);  // same bytes, next plane
    }
    platform::PortOut(0x3C5, planeMask);
  };
  auto run = [&](uint8_t b, uint32_t count) {
    const uint64_t eight = b * 0x0101010101010101ull;
    while (count > 0) {
      const uint32_t take = std::min(count, piece - filled);
      // Eight bytes a store: runs are short, and the slack past the piece
      // takes what the last store spills (only the filled bytes are written out).
      for (uint32_t k = 0; k < take; k += 8) std::memcpy(stage + filled + k, &eight, 8);
      filled += take;
      count -= take;
      if (filled == piece) pieceDone();
    }
  };
  // A repeat count may wait for its value byte in the next block.
  bool countWaiting = false;
  uint32_t waitingCount = 0;
  for (;;) {
    const uint32_t got = f.BlockRead(buffer.data(), kBlock);
    if (got == 0) break;
    const uint8_t* in = buffer.data();
    const uint8_t* const end = in + got;
    if (countWaiting) {
      countWaiting = false;
      run(*in++, waitingCount);
    }
    // One step a literal or a run, chosen without a branch: screen shots mix
    // the two at random, and a mispredicted branch a byte cost more than the
    // rest of the step. A run of up to eight is one eight-byte store (the
    // stage's slack takes the spill); longer runs, and a step that reaches
    // the end of the piece, go the long way.
    while (end - in >= 2) {
      const uint32_t b = in[0];
      const uint32_t isRun = b >= 0xC0 ? 1u : 0u;
      // Arithmetic, not a choice, so the compiler keeps it branch-free.
      const uint32_t count = isRun * (b - 0xC0u) + (1u - isRun);
      const uint8_t value = in[isRun];
      in += 1 + isRun;
      if (count > 8 || count >= piece - filled) {
        run(value, count);
        continue;
      }
      const uint64_t eight = value * 0x0101010101010101ull;
      std::memcpy(stage + filled, &eight, 8);
      filled += count;
    }
    if (in < end) {
      const uint8_t b = *in;
      if (b < 0xC0) {
        run(b, 1);
      } else {
        waitingCount = b - 0xC0u;
        countWaiting = true;
      }
    }
    if (got < kBlock) break;
  }
  flush();
  f.Close();
  platform::PortOut(0x3C5, 0x0F);
  return 0;
}

void ShowScreenShots(const std::array<std::string, 15>& names) {
  const graph::Palette palette = graph::GetPalette();
  toolkit::SaveScreenToFile(0, 0, 639, 479, kPictureSwapFile);
  toolkit::HidePointer();
  platform::BiosSetMode(3);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (name[0] == '!') {
      graph::SetGraphicsMode();
      graph::ClearScreen();
      ShowPicture16(9, name);
    } else {
      platform::BiosSetMode(0x13);
      ShowPicture256(name);
    }
    WaitForClickOrKey();
  }
  graph::SetGraphicsMode();
  toolkit::SetColourRGB(7, 49, 49, 49);
  graph::SetAllPalette(palette);
  if (toolkit::S().DriverPointer) {
    // The mode changes leave the driver's pointer in a wrong state.
    toolkit::HidePointer();
    platform::MouseReset();
    toolkit::ShowPointer();
  }
  toolkit::RestoreScreenFromFile(0, 0, 639, 479, kPictureSwapFile);
  toolkit::ShowPointer();
}

}  // namespace magazine

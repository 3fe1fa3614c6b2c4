// Large screen areas go to a swap file in ten strips, one strip in memory
// at a time; they come back from the top and the bottom towards the middle.
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace gr = platform::graph;
namespace dos = platform::dos;

namespace {

constexpr int kStrips = 10;

// Strips in the order of the file's records.
constexpr int kRecordOrder[kStrips] = {1, 10, 2, 9, 3, 8, 4, 7, 5, 6};

struct Strips {
  int x1, y1, x2, h;
  uint32_t size;  // bytes of one strip image, the record length
  int Top(int strip) const { return y1 + (strip - 1) * h; }
};

Strips Measure(int x1, int y1, int x2, int y2) {
  // A reversed rectangle is a fault of the caller, not something to save.
  if (x2 < x1 || y2 < y1) platform::RunError(201);
  Strips s{x1, y1, x2, (y2 + 2 - y1) / kStrips, 0};
  s.size = gr::ImageSize(x1, y1, x2, y1 + s.h);
  return s;
}

}  // namespace

void SaveScreenToFile(int x1, int y1, int x2, int y2, std::string_view fileName) {
  const Strips strips = Measure(x1, y1, x2, y2);
  gr::Image strip(strips.size);
  HidePointer();
  int error;
  {
    // The first failure is kept; the operations after it do nothing.
    dos::IoCheckOff unchecked;
    dos::RecordFile file;
    file.Assign(fileName);
    file.Rewrite(strips.size);
    for (int k : kRecordOrder) {
      gr::GetImage(x1, strips.Top(k), x2, strips.Top(k) + strips.h, strip.data());
      file.Write(strip.data());
    }
    file.Close();
    error = dos::IoResult();
  }
  gr::Image().swap(strip);
  ShowPointer();
  if (error != 0) ErrorBox("Error", "Error writing to", "Drive C:", "May be full!");
}

void RestoreScreenFromFile(int x1, int y1, int x2, int y2, std::string_view fileName) {
  if (!FileExists(fileName)) {
    ErrorBox("Error", "Swapfile has been", "deleted.  Screen", "will not restore!");
    return;
  }
  const Strips strips = Measure(x1, y1, x2, y2);
  const int width = x2 - x1 + 1, height = strips.h + 1;
  gr::Image strip(strips.size);
  HidePointer();
  dos::RecordFile file;
  file.Assign(fileName);
  file.ResetReadOnly(strips.size);  // unreadable or short: a run-time error
  for (int k : kRecordOrder) {
    file.Read(strip.data());
    // A record that is not a strip of this rectangle was not written by us.
    if (gr::ImageWidth(strip.data()) != width || gr::ImageHeight(strip.data()) != height)
      platform::RunError(platform::err::ReadPastEnd);
    gr::PutImage(x1, strips.Top(k), strip, gr::PutMode::Copy);
  }
  file.Close();
  dos::Erase(fileName);
  gr::Image().swap(strip);
  ShowPointer();
}

}  // namespace toolkit

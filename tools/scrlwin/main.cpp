// Writes SCRLWIN.VGA: scrlwin PATH
#include <fstream>
#include <iostream>

#include "tools/scrlwin/arrow_file.h"

// If the path can't be opened, the stream stays failed, write does nothing and the last test
// returns 1 without a message.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scrlwin PATH\n";
    return 2;
  }
  std::vector<uint8_t> file = scrlwin::ArrowFile();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}

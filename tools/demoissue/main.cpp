// Writes the demo issue: demoissue DIR (normally demo/magazine).
// demoissue --list prints the names of the files it writes, one a line:
// the build packs, installs and tests those files of demo/magazine and
// nothing else a run may have left there.
#include <iostream>
#include <string>

#include "tools/demoissue/issue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: demoissue DIR | demoissue --list\n";
    return 2;
  }
  try {
    if (std::string(argv[1]) == "--list") {
      for (const auto& [name, bytes] : demoissue::MakeIssue()) std::cout << name << "\n";
      return std::cout.flush() ? 0 : 1;
    }
    if (!demoissue::WriteIssue(demoissue::MakeIssue(), argv[1])) {
      std::cerr << "demoissue: cannot write into " << argv[1] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "demoissue: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

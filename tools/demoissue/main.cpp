// Writes the demo issue: demoissue DIR (normally demo/magazine).
#include <iostream>

#include "tools/demoissue/issue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: demoissue DIR\n";
    return 2;
  }
  try {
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

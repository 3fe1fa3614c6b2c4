#include "bookreader/bookreader.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  platform::ProgramInfo info;
  info.name = "leafmere";
  info.title = "Leafmere";
  info.version = "1.50";
  info.summary = "Orvane's Leafmere, a reader for the book files in its directory.";
  return platform::HostMain(argc, argv, info, bookreader::Main);
}

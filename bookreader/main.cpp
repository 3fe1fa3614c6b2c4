#include "bookreader/bookreader.h"
#include "export/launch.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  // An export runs before any window, sound device or drive C: is made.
  if (auto status = exporter::RunIfAsked(argc, argv, exporter::Program::Books, "leafmere")) return *status;
  platform::ProgramInfo info;
  info.name = "leafmere";
  info.title = "Leafmere";
  info.version = "1.50";
  info.summary = "Orvane's Leafmere, a reader for the book files in its directory.";
  return platform::HostMain(argc, argv, info, bookreader::Main);
}

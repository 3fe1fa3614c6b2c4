// veltmoor, the disk-magazine reader.
#include "magazine/magazine.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  platform::ProgramInfo info;
  info.name = "veltmoor";
  info.title = "Veltmoor";
  info.version = "2.10";
  info.summary = "Veltmoor, the disk magazine reader";
  return platform::HostMain(argc, argv, info, magazine::Main);
}

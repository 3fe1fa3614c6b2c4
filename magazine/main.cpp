// veltmoor, the disk-magazine reader.
#include "export/launch.h"
#include "magazine/magazine.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  // An export runs before any window, sound device or drive C: is made.
  if (auto status = exporter::RunIfAsked(argc, argv, exporter::Program::Magazine, "veltmoor")) return *status;
  platform::ProgramInfo info;
  info.name = "veltmoor";
  info.title = "Veltmoor";
  info.version = "2.10";
  info.summary = "Veltmoor, the disk magazine reader";
  info.stateFiles = {{"VMRUN.INI", "VM.INI"}, "VMRUN.INI"};
  return platform::HostMain(argc, argv, info, magazine::Main);
}

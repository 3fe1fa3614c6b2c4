// veltmoor, the disk-magazine reader.
#include "magazine/magazine.h"
#include "open/open_entry.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  platform::ProgramInfo info;
  info.name = "veltmoor";
  info.title = "Veltmoor";
  info.version = "2.10";
  info.summary = "Veltmoor, the disk magazine reader";
  info.kind = platform::DataKind::Magazine;
  info.dosParameters = {
      {"/M", "the program draws its own pointer instead of the mouse driver's"},
      {"/SB", "music on the sound card (also chosen by the environment variable BLASTER)"},
      {"/SP", "music on the PC speaker"},
      {"/SILENT", "no music"},
  };
  // VMRUN.INI is the marker that startup.cpp creates for the length of a run, and VM.INI holds the
  // sound rate, so these names must stay equal to kMarker and kSoundSettings there.
  info.stateFiles = {{"VMRUN.INI", "VM.INI"}, "VMRUN.INI"};
  info.openEntry = opening::OpenArticle;
  // Main takes no arguments, so info must be complete here.
  return platform::HostMain(argc, argv, info, magazine::Main);
}

// The shelf window on the host: started the way the programs are (one host
// start, the same backends), its program the shelf over the index given.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app.h"
#include "shelf/window/shelf_window.h"

namespace shelf {

int window::RunWindow(ShelfSource& source, const std::vector<std::string>& host_args, const Launch& launch) {
  // The shelf has no data of its own to export.
  for (const std::string& a : host_args)
    for (const char* refused : {"--export", "--output", "--force"})
      if (a.rfind(refused, 0) == 0) {
        std::fprintf(stderr, "orvane-shelf: %s is for the programs, not the shelf\n", a.c_str());
        return 2;
      }
  platform::ProgramInfo info;
  info.name = "orvane-shelf";
  info.title = "The Shelf";
  info.version = "1.0";
  info.summary = "the shelf: every magazine issue and book set in one place, searched in full text";
  std::vector<std::string> args = {info.name};
  args.insert(args.end(), host_args.begin(), host_args.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return platform::HostMain(static_cast<int>(args.size()), argv.data(), info,
                            [&source, &launch] { window::Main(source, launch); });
}

int RunShelfWindow(ShelfSource& source, const std::vector<std::string>& host_args) {
  return window::RunWindow(source, host_args, window::StartProgram);
}

}  // namespace shelf

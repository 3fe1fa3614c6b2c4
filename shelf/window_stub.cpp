// The shelf without its window: the command line works, the window does not.
#include <cstdio>

#include "shelf/shelf_types.h"

namespace shelf {

int RunShelfWindow(ShelfSource& /*source*/, const std::vector<std::string>& /*host_args*/) {
  std::fputs("orvane-shelf: the shelf window is not built in\n", stderr);
  return 1;
}

}  // namespace shelf

/*
 * Joins the four arrow images byte for byte, in the order of the loop's list, with nothing between
 * them.
 */
#include "tools/scrlwin/arrow_file.h"

#include "images/images.h"

namespace scrlwin {

std::vector<uint8_t> ArrowFile() {
  std::vector<uint8_t> file;
  for (auto get : {images::ArrowUpPressed, images::ArrowUpRaised, images::ArrowDownPressed, images::ArrowDownRaised}) {
    const images::Image& image = get();
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

}  // namespace scrlwin

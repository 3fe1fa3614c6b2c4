// Text art: pictures written as one character per pixel, with a legend that
// maps each character to a palette index.
//
//   # comment
//   legend . 7  K 0  W 15        pairs of character and palette index
//   image Name 15 15             then exactly 15 rows of 15 characters
//
// A file may hold several legends and images; a legend applies to the
// images after it. '#' and blanks cannot be legend characters.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/imgconv/saved_image.h"

namespace imgconv {

struct ArtImage {
  std::string name;
  Pixels pixels;
};

// Throws std::runtime_error naming the source and line on any fault.
std::vector<ArtImage> ParseArt(const std::string& text, const std::string& sourceName);
std::vector<ArtImage> ReadArtFile(const std::string& path);

// Writes pictures back as text art with the given legend (index -> character).
std::string WriteArt(const std::vector<ArtImage>& images, const std::map<int, char>& legend, const std::string& header);

}  // namespace imgconv

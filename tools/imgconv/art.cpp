/*
 * Converts between text art and palette-index pictures. ReadArtFile loads a whole file and hands
 * it to ParseArt, which walks it line by line, gathering a legend and using it to turn the rows
 * after each image line into indices. WriteArt goes the other way with a legend keyed by index.
 * Faults found in the art end the work with an exception, so a caller gets all the pictures or
 * none.
 */
#include "tools/imgconv/art.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace imgconv {
namespace {

// Runs of blanks count as one separator, so a blank line gives an empty list and no word is ever
// empty.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// stoi stops quietly at the first odd character, so the count of characters used must equal the
// word's length: "15x" uses 2 of 3 and is refused. Negative numbers pass, which leaves range
// checks to the caller.
int Number(const std::string& word, const std::string& where) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(word, &used);
  } catch (const std::exception&) {
    // An empty word would match this 0, hence the separate empty test below.
    used = 0;
  }
  if (used != word.size() || word.empty()) throw std::runtime_error(where + ": not a number: " + word);
  return value;
}

}  // namespace

std::vector<ArtImage> ParseArt(const std::string& text, const std::string& sourceName) {
  std::vector<ArtImage> images;
  std::map<char, int> legend;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // Captures lineNo by reference, so each message carries the line reached at that moment.
  auto where = [&] { return sourceName + ":" + std::to_string(lineNo); };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "legend") {
      // The keyword plus whole pairs makes an odd count: "legend . 7 K 0" is five words.
      if (words.size() % 2 != 1) throw std::runtime_error(where() + ": legend needs character/index pairs");
      for (size_t i = 1; i + 1 < words.size(); i += 2) {
        // Size is counted in bytes, so a character that UTF-8 stores in several bytes is refused.
        if (words[i].size() != 1 || words[i][0] == '#')
          throw std::runtime_error(where() + ": legend character must be one character: " + words[i]);
        int index = Number(words[i + 1], where());
        if (index < 0 || index > 15) throw std::runtime_error(where() + ": palette index out of 0-15");
        // Entries last until the end of the text. A later legend adds to them and replaces only
        // the characters it names again.
        legend[words[i][0]] = index;
      }
      continue;
    }
    if (words[0] != "image" || words.size() != 4)
      throw std::runtime_error(where() + ": expected 'image NAME WIDTH HEIGHT' or 'legend'");
    ArtImage image;
    image.name = words[1];
    image.pixels.width = Number(words[2], where());
    image.pixels.height = Number(words[3], where());
    // Checked before the reserve below, so a bad size can't ask for a huge or negative amount of
    // memory.
    if (image.pixels.width < 1 || image.pixels.height < 1 || image.pixels.width > 640 || image.pixels.height > 480)
      throw std::runtime_error(where() + ": picture size out of range");
    for (const ArtImage& other : images)
      if (other.name == image.name) throw std::runtime_error(where() + ": second picture named " + image.name);
    image.pixels.index.reserve(static_cast<size_t>(image.pixels.width) * image.pixels.height);
    // Rows are taken raw: no comments or blank lines are skipped inside a picture, and every
    // character, blanks included, counts towards the width.
    for (int row = 0; row < image.pixels.height; ++row) {
      if (!std::getline(in, line)) throw std::runtime_error(where() + ": picture " + image.name + " ends early");
      // Counted only after a successful read, so "ends early" names the last line that exists.
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (static_cast<int>(line.size()) != image.pixels.width)
        throw std::runtime_error(where() + ": row is " + std::to_string(line.size()) + " characters, not " +
                                 std::to_string(image.pixels.width));
      for (char c : line) {
        auto it = legend.find(c);
        if (it == legend.end())
          throw std::runtime_error(where() + ": character '" + std::string(1, c) + "' is not in the legend");
        // Pixels are appended row by row from the top, and the legend's 0-15 check means the cast
        // loses nothing.
        image.pixels.index.push_back(static_cast<uint8_t>(it->second));
      }
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<ArtImage> ReadArtFile(const std::string& path) {
  // The bytes arrive unchanged; ParseArt itself strips the carriage return from each line.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseArt(text.str(), path);
}

std::string WriteArt(const std::vector<ArtImage>& images, const std::map<int, char>& legend,
                     const std::string& header) {
  // The header is copied as it stands and must end with a line break if not empty; otherwise the
  // word legend would run on from its last line.
  std::string out = header;
  out += "legend";
  for (const auto& [index, c] : legend) {
    out += ' ';
    out += c;
    out += ' ';
    out += std::to_string(index);
  }
  out += '\n';
  for (const ArtImage& image : images) {
    out += "\nimage " + image.name + ' ' + std::to_string(image.pixels.width) + ' ' +
           std::to_string(image.pixels.height) + '\n';
    for (int y = 0; y < image.pixels.height; ++y) {
      for (int x = 0; x < image.pixels.width; ++x) {
        // Each index used in a picture needs a legend entry, or the call throws and returns no
        // text.
        auto it = legend.find(image.pixels.at(x, y));
        if (it == legend.end())
          throw std::runtime_error("no legend character for index " + std::to_string(image.pixels.at(x, y)));
        out += it->second;
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace imgconv

// A print job as bytes, from the program to the PDF part (web/print-pdf):
// two wasm instances that share no memory. The page sizes as they are in
// memory, then each page's lines, each ended by LF, each page by FF
// (LayOut's lines hold neither).
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/modules/pdf_table.h"

namespace platform::web {

inline constexpr char kPrintJobMagic[] = "orvane print job 1\n";

// False when a line holds a byte the framing needs.
inline bool EncodePrintJob(const pdf::Job& job, std::string& out) {
  const double sizes[] = {job.width, job.height, job.margin, job.lineHeight, job.fontSize};
  out.assign(kPrintJobMagic);
  out.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
  const char* const* line = job.lines;
  for (size_t p = 0; p < job.pageCount; ++p) {
    for (size_t i = 0; i < job.linesPerPage[p]; ++i, ++line) {
      if (std::strpbrk(*line, "\n\f")) return false;
      out.append(*line).push_back('\n');
    }
    out.push_back('\f');
  }
  return true;
}

// A job read back; its Job points into it (write and closure left unset).
struct DecodedPrintJob {
  pdf::Job job;
  std::vector<std::string> text;
  std::vector<const char*> lines;
  std::vector<size_t> perPage;
};

// False, with why, for bytes that are not a whole job.
inline bool DecodePrintJob(std::string_view in, DecodedPrintJob& out, std::string& why) {
  const std::string_view magic(kPrintJobMagic);
  double sizes[5];
  if (in.substr(0, magic.size()) != magic || in.size() < magic.size() + sizeof sizes) {
    why = "not a print job";
    return false;
  }
  std::memcpy(sizes, in.data() + magic.size(), sizeof sizes);
  in.remove_prefix(magic.size() + sizeof sizes);
  for (double s : sizes) {
    if (!(s >= 0 && s < 1e5)) {
      why = "a print job with a page size out of range";
      return false;
    }
  }
  out = {};
  size_t onPage = 0;
  size_t at = 0;
  while (at < in.size()) {
    if (in[at] == '\f') {
      out.perPage.push_back(onPage);
      onPage = 0;
      ++at;
      continue;
    }
    const size_t end = in.find_first_of("\n\f", at);
    if (end == std::string_view::npos || in[end] != '\n') {
      why = "a print job cut short";
      return false;
    }
    out.text.emplace_back(in.substr(at, end - at));
    ++onPage;
    at = end + 1;
  }
  if (onPage != 0 || out.perPage.empty()) {
    why = "a print job cut short";
    return false;
  }
  for (const auto& t : out.text) out.lines.push_back(t.c_str());
  out.job.width = sizes[0];
  out.job.height = sizes[1];
  out.job.margin = sizes[2];
  out.job.lineHeight = sizes[3];
  out.job.fontSize = sizes[4];
  out.job.pageCount = out.perPage.size();
  out.job.linesPerPage = out.perPage.data();
  out.job.lines = out.lines.data();
  return true;
}

}  // namespace platform::web

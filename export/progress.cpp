#include "export/progress.h"

#include <unistd.h>

namespace exporter {

Progress::Progress(std::FILE* out, bool quiet) : out_(out), quiet_(quiet), tty_(!quiet && isatty(fileno(out))) {}

std::string Progress::Text() const {
  std::string t;
  if (chapters_ > 0 || articles_ == 0) t += std::to_string(chapters_) + " chapters";
  if (articles_ > 0) t += std::to_string(articles_) + " articles";
  if (articles_ > 0) t += ", " + std::to_string(pictures_) + " pictures";
  if (tunes_ > 0) t += ", " + std::to_string(tunes_) + " tunes";
  return t;
}

void Progress::Show() {
  if (!tty_) return;
  std::fprintf(out_, "\r\033[KExporting: %s", Text().c_str());
  std::fflush(out_);
  shown_ = true;
}

void Progress::Problem(const std::string& line) {
  problems_.push_back(line);
  if (quiet_) return;
  if (shown_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "%s\n", line.c_str());
  Show();
}

void Progress::Finish() {
  if (quiet_) return;
  if (shown_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "Exported %s\n", Text().c_str());
  std::fflush(out_);
  shown_ = false;
}

}  // namespace exporter

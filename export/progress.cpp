/*
 * Counts what an export has handled and keeps one status line current on a terminal, erasing it
 * before a problem or the closing line is printed.
 */
#include "export/progress.h"

#include "platform/host/file_services.h"

namespace exporter {

Progress::Progress(Program program, std::FILE* out, bool quiet)
    : program_(program), out_(out), quiet_(quiet), tty_(!quiet && platform::IsTerminal(out)) {}

std::string Progress::Text() const {
  auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  if (program_ == Program::Books)
    return count(books_, "book", "books") + ", " + count(chapters_, "chapter", "chapters");
  std::string t = count(articles_, "article", "articles") + ", " + count(pictures_, "picture", "pictures");
  // With no tunes counted they go unmentioned: one article and no pictures give "1 article, 0
  // pictures".
  if (tunes_ > 0) t += ", " + count(tunes_, "tune", "tunes");
  return t;
}

void Progress::Show() {
  if (!tty_) return;
  std::fprintf(out_, "\r\033[KExporting: %s", Text().c_str());
  std::fflush(out_);
  shown_ = true;
}

void Progress::Problem(const std::string& line) {
  // Recorded before the quiet check, so problems() lists it even when nothing is printed.
  problems_.push_back(line);
  if (quiet_) return;
  if (shown_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "%s\n", line.c_str());
  Show();
}

void Progress::Finish() {
  if (quiet_) return;
  // Only Show sets shown_, and only on a terminal, so redirected output gets no escape codes.
  if (shown_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "Exported %s\n", Text().c_str());
  std::fflush(out_);
  shown_ = false;
}

}  // namespace exporter

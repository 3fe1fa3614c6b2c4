// The browser build links its parts into the program instead of opening
// them at first use: a module is a function of the program, or missing.
// The pdf part is the exception: cairo, FreeType and the font would weigh
// on every page's start, so the page fetches them at the first PDF job
// (web/page.js) and the program waits for them there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/modules/module.h"
#include "platform/host/modules/pdf_table.h"
#include "platform/web/print_job.h"

// Weak: a program that does not link a part (leafmere has no music) gets null.
extern "C" {
__attribute__((weak)) const void* ors_module_archive();
__attribute__((weak)) const void* ors_module_openmpt();
// The page's PDF part (library.js): loading it waits; 0 with why when it
// could not be fetched. Render gives the PDF in memory the caller frees.
int ors_web_pdf_load(char* why, int whyLength);
int ors_web_pdf_render(const void* job, int length, void** pdf, int* pdfLength, char* why, int whyLength);
}

namespace platform::module {

namespace {

using Entry = const void* (*)();

Entry Find(const std::string& name) {
  if (name == "archive") return ors_module_archive;
  if (name == "openmpt") return ors_module_openmpt;
  return nullptr;
}

bool RenderInPart(const pdf::Job& job) {
  std::string bytes;
  if (!web::EncodePrintJob(job, bytes)) return false;
  void* pdf = nullptr;
  int length = 0;
  char why[256] = "";
  if (!ors_web_pdf_render(bytes.data(), static_cast<int>(bytes.size()), &pdf, &length, why, sizeof why)) {
    std::fprintf(stderr, "the pdf part: %s\n", why);
    return false;
  }
  const bool ok = job.write(job.closure, static_cast<const unsigned char*>(pdf), static_cast<unsigned>(length));
  std::free(pdf);
  return ok;
}

const pdf::Table kPdfPart{pdf::kVersion, RenderInPart};
bool pdfLoaded = false;

// A failed fetch is tried again at the next job: the network may be back.
const void* LoadPdfPart(std::string& why) {
  if (pdfLoaded) return &kPdfPart;
  char reason[256] = "";
  if (ors_web_pdf_load(reason, sizeof reason)) {
    pdfLoaded = true;
    return &kPdfPart;
  }
  why = std::string("the pdf part (print-pdf.wasm) could not be loaded: ") + reason;
  return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> SearchPath() { return {}; }

const void* Load(const std::string& name, int version, std::string& why) {
  const void* table = nullptr;
  if (name == "pdf") {
    table = LoadPdfPart(why);
  } else {
    Entry entry = Find(name);
    table = entry ? entry() : nullptr;
    if (!table) why = "the " + name + " part is not in this build";
  }
  if (table && *static_cast<const int*>(table) != version) {
    why = "the " + name + " part does not match this build";
    table = nullptr;
  }
  if (!table) std::fprintf(stderr, "%s\n", why.c_str());
  return table;
}

bool IsLoaded(const std::string& name) {
  if (name == "pdf") return pdfLoaded;
  Entry entry = Find(name);
  return entry && entry();
}

}  // namespace platform::module

// The "pdf" module: print jobs drawn as PDF pages with cairo, in the toy
// face of the job's font.
#include "platform/host/modules/pdf_table.h"
#include "platform/pdf/pdf_draw.h"

namespace {

bool Render(const platform::pdf::Job& job) { return platform::pdf::Draw(job, nullptr); }

const platform::pdf::Table kTable{platform::pdf::kVersion, Render};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* ors_module_pdf() { return &kTable; }

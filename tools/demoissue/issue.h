// The demo issue of the magazine: every file of demo/magazine/, made from
// our own texts, pictures and tunes, the same bytes on every run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demoissue {

using Files = std::map<std::string, std::vector<uint8_t>>;  // DOS name -> bytes

Files MakeIssue();

// Parts, for the tests and the tools.
Files MakeTunes();                     // *.MOD
Files MakeScreenShots();               // *.PCX
Files MakeTexts();                     // index files, articles, VELTMOOR.CFG, NEXT.TXT
std::vector<uint8_t> MakeArrowFile();  // SCRLWIN.VGA

// Writes the files into dir (created if needed); returns false on a failure.
bool WriteIssue(const Files& files, const std::string& dir);

}  // namespace demoissue

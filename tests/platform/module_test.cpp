// Parts opened at first use: found in the build tree, and a missing one is
// a clear reason instead of a crash.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/modules/archive_table.h"
#include "platform/host/modules/module.h"
#include "platform/host/modules/pdf_table.h"

namespace {

namespace module = platform::module;

TEST(Modules, TheBuildTreesModulesAreFoundAndKeptOpen) {
  std::string why;
  const auto* pdf = module::LoadTable<platform::pdf::Table>("pdf", platform::pdf::kVersion, why);
  ASSERT_NE(pdf, nullptr) << why;
  EXPECT_EQ(pdf->version, platform::pdf::kVersion);
  EXPECT_TRUE(module::IsLoaded("pdf"));
  EXPECT_EQ(module::Load("pdf", platform::pdf::kVersion, why), pdf);  // once per run
}

TEST(Modules, ATableOfAnotherVersionIsRefusedWithOneLine) {
  std::string why;
  for (const char* name : {"pdf", "archive"}) {
    SCOPED_TRACE(name);
    // Found and opened, but the caller was built for another table.
    EXPECT_EQ(module::Load(name, 9999, why), nullptr);
    EXPECT_NE(why.find("another build"), std::string::npos) << why;
    EXPECT_NE(why.find("not 9999"), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
  // The module of the right version still opens after a refusal.
  EXPECT_NE(module::Load("archive", platform::libarchive::kVersion, why), nullptr) << why;
}

TEST(Modules, AMissingModuleSaysWhichFileIsMissing) {
  std::string why;
  EXPECT_EQ(module::Load("nosuch", 1, why), nullptr);
  EXPECT_NE(why.find("orvane-nosuch.so"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos);
  EXPECT_FALSE(module::IsLoaded("nosuch"));
  std::string again;
  EXPECT_EQ(module::Load("nosuch", 1, again), nullptr);
  EXPECT_EQ(again, why);
}

}  // namespace

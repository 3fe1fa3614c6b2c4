// Parts opened at first use: found in the build tree, and a missing one is
// a clear reason instead of a crash.
#include <gtest/gtest.h>

#include <string>

#include "platform/module.h"
#include "platform/pdf_module.h"

namespace {

namespace module = platform::module;

TEST(Modules, TheBuildTreesModulesAreFoundAndKeptOpen) {
  std::string why;
  const auto* pdf = module::LoadTable<platform::pdf::Table>("pdf", why);
  ASSERT_NE(pdf, nullptr) << why;
  EXPECT_EQ(pdf->version, platform::pdf::kVersion);
  EXPECT_TRUE(module::IsLoaded("pdf"));
  EXPECT_EQ(module::Load("pdf", why), pdf);  // once per run
}

TEST(Modules, AMissingModuleSaysWhichFileIsMissing) {
  std::string why;
  EXPECT_EQ(module::Load("nosuch", why), nullptr);
  EXPECT_NE(why.find("orvane-nosuch.so"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos);
  EXPECT_FALSE(module::IsLoaded("nosuch"));
  std::string again;
  EXPECT_EQ(module::Load("nosuch", again), nullptr);
  EXPECT_EQ(again, why);
}

}  // namespace

#include "driver/ModuleStates.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "SourceTree.h"

namespace {

// A module's state that the list does not know would survive a new system
// and the tests' fixtures: every state record of the driver is on it, once.
TEST(ModuleStatesTest, EveryStateOfTheDriversModulesIsOnTheList) {
  std::set<std::string> Globals;
  std::regex Definition(R"(^(?:constinit )?[A-Za-z]+State (g[A-Za-z]+)\b)", std::regex::multiline);
  for (const auto &File : sourcetree::Sources({"engine", "textui", "boot", "toolkit", "frontend", "driver"})) {
    std::string Text = sourcetree::ReadFile(File);
    for (std::sregex_iterator M(Text.begin(), Text.end(), Definition), End; M != End; ++M) Globals.insert((*M)[1]);
  }
  ASSERT_GT(Globals.size(), 25u);
  std::set<std::string> Names;
  for (UINTN I = 0; I < kModuleStateCount; I++) {
    EXPECT_TRUE(Names.insert(kModuleStates[I].Name).second) << kModuleStates[I].Name << " twice";
    EXPECT_NE(kModuleStates[I].Free, nullptr) << kModuleStates[I].Name;
  }
  for (const std::string &G : Globals) EXPECT_TRUE(Names.count(G)) << G << " is not on the list";
}

}  // namespace

#include "driver/ModuleStates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path &Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A module's state that the list does not know would survive a new system
// and the tests' fixtures: every state record of the driver is on it, once.
TEST(ModuleStatesTest, EveryStateOfTheDriversModulesIsOnTheList) {
  const std::filesystem::path Root = X900_SOURCE_DIR;
  std::set<std::string> Globals;
  std::regex Definition(R"(^(?:constinit )?[A-Za-z]+State (g[A-Za-z]+)\b)", std::regex::multiline);
  for (const char *Folder : {"engine", "textui", "boot", "driver"})
    for (const auto &F : std::filesystem::recursive_directory_iterator(Root / Folder)) {
      if (F.path().extension() != ".cpp") continue;
      std::string Text = ReadFile(F.path());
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

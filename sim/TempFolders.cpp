#include "TempFolders.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sim {

std::string MakeTempFolder(const std::string &Prefix) {
  static std::vector<std::string> *Made = [] {
    auto *List = new std::vector<std::string>;
    std::atexit([] {
      std::error_code E;
      for (const std::string &Dir : *Made) std::filesystem::remove_all(Dir, E);
    });
    return List;
  }();
  std::error_code Ec;
  std::string Name = Prefix.empty() ? "x900sim-XXXXXX" : "x900sim-" + Prefix + "-XXXXXX";
  std::string Template = (std::filesystem::temp_directory_path(Ec) / Name).string();
  std::vector<char> Buf(Template.begin(), Template.end());
  Buf.push_back(0);
  if (mkdtemp(Buf.data()) == nullptr) return std::string();
  Made->push_back(Buf.data());
  return Buf.data();
}

}  // namespace sim

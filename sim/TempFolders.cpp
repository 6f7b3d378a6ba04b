#include "TempFolders.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sim {
namespace {

std::vector<std::string> &Made() {
  static std::vector<std::string> *List = [] {
    auto *L = new std::vector<std::string>;
    std::atexit(RemoveTempFolders);
    return L;
  }();
  return *List;
}

}  // namespace

std::string MakeTempFolder(const std::string &Prefix) {
  std::vector<std::string> &List = Made();
  std::error_code Ec;
  std::string Name = Prefix.empty() ? "x900sim-XXXXXX" : "x900sim-" + Prefix + "-XXXXXX";
  std::string Template = (std::filesystem::temp_directory_path(Ec) / Name).string();
  std::vector<char> Buf(Template.begin(), Template.end());
  Buf.push_back(0);
  if (mkdtemp(Buf.data()) == nullptr) return std::string();
  List.push_back(Buf.data());
  return Buf.data();
}

void RemoveTempFolders() {
  std::vector<std::string> &List = Made();
  std::error_code E;
  for (const std::string &Dir : List) std::filesystem::remove_all(Dir, E);
  List.clear();
}

}  // namespace sim

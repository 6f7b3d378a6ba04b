// The project's sources read as text, for the tests that check what the tree
// itself says: which hook ids are invoked, which module states exist.
#pragma once
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace sourcetree {

inline const std::filesystem::path kRoot = X900_SOURCE_DIR;

inline std::string ReadFile(const std::filesystem::path &Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Every .cpp file below the given folders of the tree.
inline std::vector<std::filesystem::path> Sources(std::initializer_list<const char *> Folders) {
  std::vector<std::filesystem::path> Files;
  for (const char *Folder : Folders)
    for (const auto &F : std::filesystem::recursive_directory_iterator(kRoot / Folder))
      if (F.path().extension() == ".cpp") Files.push_back(F.path());
  return Files;
}

}  // namespace sourcetree

// Runs x900sim --dump-pages and keeps its standard output (the listing) as
// well as its exit status and end line.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace formpages {

struct DumpRun {
  int ExitStatus = -1;
  std::string Listing;  // standard output
  std::string EndLine;  // after "end: " on the last line of standard error
  std::string Stderr;
};

inline std::string Quote(const std::string &S) {
  std::string Q = "'";
  for (char C : S) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Q + "'";
}

inline std::string ReadFile(const std::filesystem::path &P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A fresh folder for one test's files, removed by the caller.
inline std::filesystem::path Folder(const std::string &Name) {
  auto P = std::filesystem::temp_directory_path() / ("x900formpages-" + Name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(P);
  std::filesystem::create_directories(P);
  return P;
}

inline DumpRun RunDump(const std::vector<std::string> &Args) {
  auto Dir = Folder("run");
  std::string Cmd = Quote(X900SIM_PATH) + " --headless --dump-pages";
  for (const std::string &A : Args) Cmd += " " + Quote(A);
  Cmd += " </dev/null >" + Quote((Dir / "out").string()) + " 2>" + Quote((Dir / "err").string());
  int Raw = std::system(Cmd.c_str());
  DumpRun R;
  R.ExitStatus = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  R.Listing = ReadFile(Dir / "out");
  R.Stderr = ReadFile(Dir / "err");
  size_t End = R.Stderr.rfind("end: ");
  if (End != std::string::npos) {
    size_t Nl = R.Stderr.find('\n', End);
    R.EndLine = R.Stderr.substr(End + 5, Nl == std::string::npos ? std::string::npos : Nl - End - 5);
  }
  std::filesystem::remove_all(Dir);
  return R;
}

// The block of one page: its line and its control lines.
inline std::string PageBlock(const std::string &Listing, unsigned Page) {
  std::string Head = "page " + std::to_string(Page) + " ";
  size_t At = Listing.rfind("\n" + Head, std::string::npos);
  if (At == std::string::npos) return "";
  size_t End = Listing.find("\npage ", At + 1);
  return Listing.substr(At + 1, End == std::string::npos ? std::string::npos : End - At);
}

}  // namespace formpages

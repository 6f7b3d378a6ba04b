// Runs x900sim --dump-pages and keeps its standard output (the listing) as
// well as its exit status and end line.
#pragma once
#include <string>
#include <vector>

#include "SimRun.h"

namespace formpages {

using simtest::ReadFile;

struct DumpRun {
  int ExitStatus = -1;
  std::string Listing;  // standard output
  std::string EndLine;  // after "end: " on the last line of standard error
  std::string Stderr;
};

// A fresh folder for one test's files, removed by the caller.
inline std::filesystem::path Folder(const std::string &Name) { return simtest::TempFolder("formpages-" + Name); }

inline DumpRun RunDump(const std::vector<std::string> &Args) {
  std::vector<std::string> All = {"--headless", "--dump-pages"};
  All.insert(All.end(), Args.begin(), Args.end());
  simtest::SimRunResult Run = simtest::RunSim(All);
  return {Run.ExitStatus, Run.Stdout, Run.EndLine, Run.Stderr};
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

// The pages and controls the engine builds for the sample board, against
// golden listings in tests/engine/golden/: the board as shipped (every
// formset's pages from the blob), with a newer Tool driver whose forms
// package differs in length from the one the blob was built from (that
// formset parsed again), and with an add-in card's driver the blob does not
// know (parsed, flagged 0x20, counted in DynamicPageCount).
//
// After a deliberate change to the board's forms, the loader or the listing,
// regenerate the listings and review their diff:
//   X900_UPDATE_GOLDEN=1 build/tests/sim/sim_tests --gtest_filter='FormPagesGolden*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "FormPagesRun.h"

namespace {

using formpages::PageBlock;

std::string GoldenPath(const std::string &Name) {
  return std::string(X900_SOURCE_DIR) + "/tests/engine/golden/" + Name + ".txt";
}

bool Updating() {
  const char *E = std::getenv("X900_UPDATE_GOLDEN");
  return E != nullptr && *E != 0 && std::string(E) != "0";
}

// The listing of the variant; checked against (or written to) its golden.
std::string CheckGolden(const std::string &Variant) {
  formpages::DumpRun R = formpages::RunDump({"--board-forms", Variant});
  EXPECT_EQ(R.ExitStatus, 3) << R.Stderr;
  EXPECT_EQ(R.EndLine, "halted");
  std::string Path = GoldenPath("board-" + Variant);
  if (Updating()) {
    std::ofstream(Path, std::ios::binary) << R.Listing;
    return R.Listing;
  }
  std::string Golden = formpages::ReadFile(Path);
  EXPECT_FALSE(Golden.empty()) << "no golden listing " << Path << " (see the top of this file)";
  // Line by line, so that a failure shows the lines that differ.
  std::istringstream Got(R.Listing), Want(Golden);
  std::string G, W;
  for (unsigned Line = 1; std::getline(Want, W); Line++) {
    if (!std::getline(Got, G)) G = "(end of listing)";
    EXPECT_EQ(G, W) << Path << ":" << Line;
  }
  EXPECT_FALSE(std::getline(Got, G)) << "the listing goes on past " << Path << ": " << G;
  return R.Listing;
}

std::string FirstLine(const std::string &Text) { return Text.substr(0, Text.find('\n')); }

TEST(FormPagesGolden, TheBoardAsShippedUsesTheBlobsPages) {
  std::string L = CheckGolden("standard");
  EXPECT_EQ(FirstLine(L), "dynamic-page-count 0");
  // The controls inside conditions keep them.
  EXPECT_NE(PageBlock(L, 3).find("prompt \"IOMMU\" variable 0 \"Setup\" offset 0x0001 width 1 flags 0x00000001 "
                                 "op ONE_OF cond SUPPRESS_IF"),
            std::string::npos);
  EXPECT_NE(PageBlock(L, 5).find("prompt \"Aggressive Link Power Management\" variable 0 \"Setup\" offset 0x0028 "
                                 "width 1 flags 0x00000001 op ONE_OF cond GRAY_OUT_IF"),
            std::string::npos);
}

TEST(FormPagesGolden, AToolDriverOfAnotherLengthIsParsedAgain) {
  std::string L = CheckGolden("changed-tool");
  EXPECT_EQ(FirstLine(L), "dynamic-page-count 1");
  // Its pages are the new driver's (one line more), at the indices the blob gave them.
  std::string Tool = PageBlock(L, 13);
  EXPECT_EQ(FirstLine(Tool), "page 13 form 0x5000 title \"Tool\" formset 5 parent 0 flags 0x00000000 controls 5");
  EXPECT_NE(Tool.find("prompt \"Accepted Images\""), std::string::npos);
  EXPECT_EQ(FirstLine(PageBlock(L, 14)),
            "page 14 form 0x5001 title \"Setup Profiles\" formset 5 parent 13 flags 0x00000000 controls 4");
}

TEST(FormPagesGolden, AnUnknownDriversFormsetIsADynamicPage) {
  std::string L = CheckGolden("addin");
  EXPECT_EQ(FirstLine(L), "dynamic-page-count 1");
  EXPECT_NE(L.find("\npages 16\n"), std::string::npos);
  EXPECT_EQ(FirstLine(PageBlock(L, 15)),
            "page 15 form 0x6000 title \"KVT 2.5GbE Network Adapter\" formset 6 parent 0 flags 0x00000021 controls 3");
}

}  // namespace

// x900sim --dump-pages: the pages and controls the engine builds from the
// board's formsets, and from a package list file given with --hpk (the
// board maker's quickest check that the engine sees their driver's forms).
#include <gtest/gtest.h>

#include <fstream>

#include "DriverPackageLists.h"
#include "FormPagesRun.h"

namespace {

using formpages::PageBlock;
using formpages::RunDump;
using driverlists::RaidPackageList;
using driverlists::WriteFile;

constexpr EFI_GUID kOtherClass = {0x53B7D9EB, 0x2C4F, 0x4081, {0xA3, 0xB5, 0xC7, 0xD9, 0xEB, 0xFD, 0x0F, 0x13}};

TEST(FormPagesDump, ListsTheBoardsPagesFromItsBlob) {
  formpages::DumpRun R = RunDump({});
  ASSERT_EQ(R.ExitStatus, 3) << R.Stderr;
  EXPECT_EQ(R.EndLine, "halted");
  // Every board formset's pages came from the blob: none was parsed.
  EXPECT_EQ(R.Listing.substr(0, R.Listing.find('\n')), "dynamic-page-count 0");
  EXPECT_NE(R.Listing.find("\npages 15\n"), std::string::npos);
  EXPECT_NE(PageBlock(R.Listing, 0).find("controls 5\n"), std::string::npos);
  EXPECT_EQ(PageBlock(R.Listing, 1).rfind("page 1 form 0x1000 title \"Main\" formset 1 parent 0 flags 0x00000000 controls 13\n", 0), 0u);
  // A callback question of the board's Setup variable, and the boot time-out
  // kept in the global Timeout variable.
  EXPECT_NE(PageBlock(R.Listing, 3).find("control 2 type one-of(6) question 0x2101 prompt \"SVM Mode\" variable 0 "
                                         "\"Setup\" offset 0x0000 width 1 flags 0x00000029 op ONE_OF"),
            std::string::npos);
  EXPECT_NE(PageBlock(R.Listing, 7).find("question 0x3001 prompt \"Setup Prompt Timeout\" variable 2 \"Timeout\" "
                                         "offset 0x0000 width 2"),
            std::string::npos);
  EXPECT_NE(PageBlock(R.Listing, 14).find("variable 37 \"ProfileName\" offset 0x0011"), std::string::npos);
}

TEST(FormPagesDump, ListsThePagesOfAPackageListFile) {
  auto Dir = formpages::Folder("hpk");
  std::string File = WriteFile(Dir, "raid.hpk", RaidPackageList());
  formpages::DumpRun R = RunDump({"--hpk", File});
  ASSERT_EQ(R.ExitStatus, 3) << R.Stderr;
  EXPECT_EQ(R.Listing.substr(0, R.Listing.find('\n')), "dynamic-page-count 1");
  // The blob does not know the formset: its pages follow the board's, its
  // top page marked and named after the formset.
  std::string Top = PageBlock(R.Listing, 15);
  EXPECT_EQ(Top.substr(0, Top.find('\n')),
            "page 15 form 0x0100 title \"RAID Utility\" formset 6 parent 0 flags 0x00000021 controls 3");
  EXPECT_NE(Top.find("control 0 type one-of(6) question 0x0101 prompt \"RAID Level\" variable 39 \"RaidSetup\" "
                     "offset 0x0006 width 1 flags 0x00000001 op ONE_OF cond -"),
            std::string::npos);
  EXPECT_NE(Top.find("control 1 type numeric(11) question 0x0102 prompt \"Stripe Size\" variable 40 \"StripeSize\" "
                     "offset 0x0008 width 0"),
            std::string::npos);
  EXPECT_NE(Top.find("control 2 type link(1) question 0x0103 prompt \"Array Members\" variable - offset - width 0 "
                     "flags 0x00000001 dest 16 op REF"),
            std::string::npos);
  std::string Members = PageBlock(R.Listing, 16);
  EXPECT_EQ(Members.substr(0, Members.find('\n')),
            "page 16 form 0x0200 title \"Array Members\" formset 6 parent 15 flags 0x00000000 controls 1");
  EXPECT_NE(Members.find("variable 39 \"RaidSetup\" offset 0x0008 width 1"), std::string::npos);

  // Without the board's drivers the blob's pages stay, without a handle and
  // with the blob's offsets, and the file's pages come after them all the same.
  formpages::DumpRun Alone = RunDump({"--board-forms", "none", "--hpk", File});
  ASSERT_EQ(Alone.ExitStatus, 3) << Alone.Stderr;
  EXPECT_EQ(PageBlock(Alone.Listing, 15).substr(0, 40), Top.substr(0, 40));
  std::string Orphan = PageBlock(Alone.Listing, 3);
  EXPECT_EQ(Orphan.substr(0, Orphan.find('\n')),
            "page 3 form 0x2001 title \"\" formset 2 parent 2 flags 0x00000000 no-handle controls 8");
  EXPECT_NE(Orphan.find("question 0x2101 prompt \"\" variable - offset - width 1 flags 0x00000029 op "),
            std::string::npos);
  // The main page's links to the missing formsets point nowhere.
  EXPECT_NE(PageBlock(Alone.Listing, 0).find("control 0 type link(1) question 0x0000 prompt \"\" variable - offset - "
                                             "width 0 flags 0x00000001 dest 1 op - cond -"),
            std::string::npos);
  std::filesystem::remove_all(Dir);
}

TEST(FormPagesDump, AFormsetOfAnotherClassIsNotListed) {
  auto Dir = formpages::Folder("class");
  std::string File = WriteFile(Dir, "other.hpk", RaidPackageList(kOtherClass));
  formpages::DumpRun R = RunDump({"--hpk", File});
  ASSERT_EQ(R.ExitStatus, 3) << R.Stderr;
  EXPECT_EQ(R.Listing.substr(0, R.Listing.find('\n')), "dynamic-page-count 0");
  EXPECT_NE(R.Listing.find("\npages 15\n"), std::string::npos);
  EXPECT_EQ(R.Listing.find("RAID"), std::string::npos);
  std::filesystem::remove_all(Dir);
}

TEST(FormPagesDump, BadInputEndsTheRunWithAReason) {
  auto Dir = formpages::Folder("bad");
  std::vector<uint8_t> Cut = RaidPackageList();
  Cut.resize(Cut.size() / 2);
  std::string File = WriteFile(Dir, "cut.hpk", Cut);
  formpages::DumpRun R = RunDump({"--hpk", File});
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_EQ(R.EndLine.rfind("error --hpk " + File, 0), 0u) << R.EndLine;
  EXPECT_EQ(R.Listing, "");

  formpages::DumpRun Usage = RunDump({"--board-forms", "deluxe"});
  EXPECT_EQ(Usage.ExitStatus, 2);
  EXPECT_NE(Usage.Stderr.find("--board-forms takes standard, changed-tool, addin, changed-tool+addin or none"),
            std::string::npos);
  std::filesystem::remove_all(Dir);
}

}  // namespace

#include "FvTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"

namespace {

struct ToolRun {
  int Status;
  std::string Out, Err;
};

ToolRun Tool(std::vector<std::string> Args) {
  std::ostringstream Out, Err;
  int Status = fvtool::RunFvTool(Args, Out, Err);
  return {Status, Out.str(), Err.str()};
}

std::string ReadText(const std::filesystem::path &P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class FvToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(Dir.Path() / "blob.bin", std::ios::binary) << "BLOB";
    std::ofstream(Dir.Path() / "board.txt") << R"(fv name=2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5 block=4096
file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=DRIVER
  section ui text="X900Setup"
  section version build=3 text="1.0"
  section pe32 image=x900setup
  section freeform subtype=FE612B72-203C-47B1-8560-A66D946EB371 file=blob.bin
  section guid-defined guid=11111111-2222-3333-4444-555555555555
    section raw file=blob.bin
  end
file guid=63819805-67BB-46EF-AA8D-1524A19A01E4 type=RAW content=blob.bin checksum=yes
)";
  }
  std::string P(const char *Name) { return (Dir.Path() / Name).string(); }
  TempDir Dir;
};

TEST_F(FvToolTest, BuildThenList) {
  ToolRun B = Tool({"build", P("board.txt"), "-o", P("board.fv"), "--depfile", P("board.d")});
  ASSERT_EQ(B.Status, 0) << B.Err;
  EXPECT_EQ(ReadText(P("board.d")), P("board.fv") + ": " + P("board.txt") + " \\\n  " + P("blob.bin") + "\n");

  ToolRun L = Tool({"list", P("board.fv")});
  ASSERT_EQ(L.Status, 0) << L.Err;
  EXPECT_EQ(L.Out,
            "volume 2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5 length=0x1000 fs=FFS2 erase-polarity=1 blocks=1x0x1000 files=2\n"
            "file 065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=DRIVER bytes=124 offset=0x60\n"
            "  section ui bytes=20 \"X900Setup\"\n"
            "  section version bytes=10 build=3 \"1.0\"\n"
            "  section pe32 bytes=24 image=x900setup\n"
            "  section freeform bytes=20 subtype=FE612B72-203C-47B1-8560-A66D946EB371\n"
            "  section guid-defined bytes=28 guid=11111111-2222-3333-4444-555555555555 attributes=0x0\n"
            "    section raw bytes=4\n"
            "file 63819805-67BB-46EF-AA8D-1524A19A01E4 type=RAW bytes=4 offset=0xF8 checksum\n");
}

TEST_F(FvToolTest, ManifestErrorLeavesNoOutput) {
  std::ofstream(Dir.Path() / "bad.txt") << "fv\nfile guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=DRIVER\n"
                                            "  section raw file=nothere.bin\n";
  ToolRun B = Tool({"build", P("bad.txt"), "-o", P("bad.fv")});
  EXPECT_EQ(B.Status, 1);
  EXPECT_NE(B.Err.find("bad.txt:3: cannot read"), std::string::npos) << B.Err;
  EXPECT_FALSE(std::filesystem::exists(P("bad.fv")));
  EXPECT_FALSE(std::filesystem::exists(P("bad.fv.tmp")));
}

TEST_F(FvToolTest, ListRefusesACorruptImage) {
  ASSERT_EQ(Tool({"build", P("board.txt"), "-o", P("board.fv")}).Status, 0);
  std::string Image = ReadText(P("board.fv"));
  Image[0x60 + 16] ^= 1;  // the first file's header checksum
  std::ofstream(P("bad.fv"), std::ios::binary) << Image;
  ToolRun L = Tool({"list", P("bad.fv")});
  EXPECT_EQ(L.Status, 1);
  EXPECT_NE(L.Err.find("file at 0x60: bad header checksum"), std::string::npos) << L.Err;
  EXPECT_EQ(Tool({"list", P("missing.fv")}).Status, 1);
}

TEST_F(FvToolTest, UsageErrors) {
  std::vector<std::vector<std::string>> Cases = {
      {}, {"frobnicate"}, {"build"}, {"build", P("board.txt")}, {"build", P("board.txt"), "-o"},
      {"build", "-x", P("board.txt"), "-o", P("o.fv")}, {"list"}, {"list", "a", "b"}};
  for (const auto &Args : Cases) {
    ToolRun R = Tool(Args);
    EXPECT_EQ(R.Status, 2) << testing::PrintToString(Args);
    EXPECT_NE(R.Err.find("usage: x900fv"), std::string::npos);
  }
  EXPECT_EQ(Tool({"--help"}).Status, 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FfsTool.h"
#include "Manifest.h"
#include "SetupGuids.h"
#include "TempDir.h"
#include "core/FirmwareVolume.h"

namespace {

const EFI_GUID kDriver = SETUP_DRIVER_FILE_GUID;

struct ToolRun {
  int Status;
  std::string Err;
};

ToolRun Tool(std::vector<std::string> Args) {
  std::ostringstream Err;
  int Status = fvtool::RunFfsTool(Args, Err);
  return {Status, Err.str()};
}

std::string ReadText(const std::filesystem::path &P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

const char kManifest[] = R"(fv name=2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5 block=4096 polarity=POLARITY
file guid=63819805-67BB-46EF-AA8D-1524A19A01E4 type=RAW content=blob.bin checksum=yes
file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=DRIVER
  section pe32 file=image.efi
  section ui text="X900Setup"
  section freeform subtype=15CA8484-5A0F-426D-8BD6-5624A4D0BEF5 text="not setup data"
  section freeform subtype=FE612B72-203C-47B1-8560-A66D946EB371 file=blob.bin
)";

class FfsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(Dir.Path() / "blob.bin", std::ios::binary) << "BLOB";
    std::ofstream(Dir.Path() / "image.efi", std::ios::binary) << "MZ image";
    WriteManifest(1);
  }
  void WriteManifest(int Polarity) {
    std::string Text = kManifest;
    Text.replace(Text.find("POLARITY"), 8, std::to_string(Polarity));
    std::ofstream(Dir.Path() / "board.txt") << Text;
  }
  std::string P(const char *Name) { return (Dir.Path() / Name).string(); }
  TempDir Dir;
};

// The stand-alone file is byte for byte the one x900fv puts into the volume,
// for either erase polarity (the state byte depends on it).
TEST_F(FfsToolTest, FileEqualsTheOneInTheBuiltVolume) {
  for (int Polarity : {1, 0}) {
    SCOPED_TRACE("polarity " + std::to_string(Polarity));
    WriteManifest(Polarity);
    ToolRun R = Tool({"build", P("board.txt"), "--file", "065E4AC0-0FD2-4DD9-933F-EEF8714E4129", "-o", P("x.ffs")});
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::string Ffs = ReadText(P("x.ffs"));

    fvtool::Bytes Volume = fvtool::BuildManifestFile(P("board.txt"));
    host::FvView View;
    std::string Error;
    ASSERT_EQ(host::ParseFirmwareVolume(Volume.data(), Volume.size(), &View, &Error), EFI_SUCCESS) << Error;
    ASSERT_EQ(View.Files.size(), 2u);
    const host::FfsFileView &F = View.Files[1];
    ASSERT_EQ(F.Name, kDriver);
    EXPECT_EQ(Ffs, std::string(Volume.begin() + F.Offset, Volume.begin() + F.Offset + F.Size));
    EXPECT_EQ((uint8_t)Ffs[23], Polarity ? (uint8_t)~0x07 : 0x07);
  }
}

TEST_F(FfsToolTest, DepfileNamesEveryFileTheManifestEmbeds) {
  ToolRun R = Tool({"build", P("board.txt"), "--file", "065E4AC0-0FD2-4DD9-933F-EEF8714E4129", "-o", P("x.ffs"),
                    "--depfile", P("x.d")});
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(ReadText(P("x.d")),
            P("x.ffs") + ": " + P("board.txt") + " \\\n  " + P("blob.bin") + " \\\n  " + P("image.efi") + "\n");
}

TEST_F(FfsToolTest, ErrorsNameTheProblemAndWriteNothing) {
  const std::string Guid = "065E4AC0-0FD2-4DD9-933F-EEF8714E4129";
  struct Case {
    std::vector<std::string> Args;
    int Status;
    const char *Message;
  } Cases[] = {
      {{"build", P("board.txt"), "--file", "11111111-2222-3333-4444-555555555555", "-o", P("x.ffs")},
       1,
       "no file 11111111-2222-3333-4444-555555555555"},
      {{"build", P("missing.txt"), "--file", Guid, "-o", P("x.ffs")}, 1, "missing.txt"},
      {{"build", P("board.txt"), "--file", "not-a-guid", "-o", P("x.ffs")}, 2, "'not-a-guid' is not a GUID"},
      {{"build", P("board.txt"), "-o", P("x.ffs")}, 2, "no file given"},
      {{"build", P("board.txt"), "--file", Guid}, 2, "no output given"},
      {{"build", "--file", Guid, "-o", P("x.ffs")}, 2, "no manifest given"},
      {{"build", P("board.txt"), P("board.txt"), "--file", Guid, "-o", P("x.ffs")}, 2, "more than one manifest"},
      {{"list", P("board.txt")}, 2, "unknown command"},
      {{}, 2, "no command"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Message);
    ToolRun R = Tool(C.Args);
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_NE(R.Err.find(C.Message), std::string::npos) << R.Err;
    EXPECT_FALSE(std::filesystem::exists(P("x.ffs")));
  }
}

}  // namespace

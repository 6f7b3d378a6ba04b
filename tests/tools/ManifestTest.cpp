#include "Manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FvTestSupport.h"
#include "TempDir.h"
#include "core/Strings.h"

using fvtool::Bytes;

namespace {

using fvtest::kDriver;
using fvtest::kFvName;
using fvtest::kGuided;
using fvtest::kLogo;
using fvtest::kSub;

class ManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("blob.bin", "BLOB");
    Write("sub/logo.bmp", "BM..");
  }
  void Write(const std::string &Rel, const std::string &Text) {
    auto P = Dir.Path() / Rel;
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Text;
  }
  fvtool::VolumeSpec Parse(const std::string &Text, std::vector<std::string> *Inputs = nullptr) {
    return fvtool::ParseManifest(Text, "m.txt", Dir.Path().string(), Inputs);
  }
  // The message of the ManifestError the text raises, or "" when it parses.
  std::string ErrorOf(const std::string &Text) {
    try {
      fvtool::BuildManifest(Text, "m.txt", Dir.Path().string());
    } catch (const fvtool::ManifestError &E) {
      return E.what();
    }
    return "";
  }
  TempDir Dir;
};

TEST_F(ManifestTest, BoardManifestBuildsTheSameBytesAsTheLibrary) {
  std::vector<std::string> Inputs;
  fvtool::VolumeSpec V = Parse(R"(# the board's volume
fv name=2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5 block=0x200
file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=DRIVER
  section ui text="X900 Setup"      # a quoted value with a space
  section version build=7 text="1.2"
  section pe32 image=x900setup
  section freeform subtype=FE612B72-203C-47B1-8560-A66D946EB371 file=blob.bin
  section guid-defined guid=11111111-2222-3333-4444-555555555555 attributes=2
    section raw hex="01 02 0a"
    section compression
      section raw text="in \"quotes\""
    end
  end
file guid=63819805-67BB-46EF-AA8D-1524A19A01E4 type=raw content=sub/logo.bmp checksum=yes
)",
                               &Inputs);
  ASSERT_TRUE(V.Name.has_value());
  EXPECT_EQ(*V.Name, kFvName);
  EXPECT_EQ(V.BlockSize, 0x200u);
  EXPECT_TRUE(V.ErasePolarity);
  ASSERT_EQ(V.Files.size(), 2u);

  Bytes Inner = fvtool::JoinSections(
      {fvtool::RawSection({1, 2, 0x0A}), fvtool::CompressionSection(fvtool::RawSection(Bytes{'i', 'n', ' ', '"', 'q', 'u',
                                                                                           'o', 't', 'e', 's', '"'}))});
  Bytes Expected = fvtool::JoinSections({fvtool::UiSection(u"X900 Setup"), fvtool::VersionSection(7, u"1.2"),
                                         fvtool::Pe32Section(fvtool::SimulatedImage("x900setup")),
                                         fvtool::FreeformSection(kSub, {'B', 'L', 'O', 'B'}),
                                         fvtool::GuidDefinedSection(kGuided, 2, Inner)});
  EXPECT_EQ(V.Files[0].Name, kDriver);
  EXPECT_EQ(V.Files[0].Type, EFI_FV_FILETYPE_DRIVER);
  EXPECT_EQ(V.Files[0].Attributes, 0);
  EXPECT_EQ(V.Files[0].Data, Expected);

  EXPECT_EQ(V.Files[1].Name, kLogo);
  EXPECT_EQ(V.Files[1].Type, EFI_FV_FILETYPE_RAW);
  EXPECT_EQ(V.Files[1].Attributes, FFS_ATTRIB_CHECKSUM);
  EXPECT_EQ(V.Files[1].Data, (Bytes{'B', 'M', '.', '.'}));

  ASSERT_EQ(Inputs.size(), 2u);
  EXPECT_EQ(std::filesystem::path(Inputs[0]), Dir.Path() / "blob.bin");
  EXPECT_EQ(std::filesystem::path(Inputs[1]), Dir.Path() / "sub/logo.bmp");
}

TEST_F(ManifestTest, VolumeOptions) {
  fvtool::VolumeSpec V = Parse("fv block=512 size=0x1000 polarity=0\nfile guid=" + host::GuidToText(kDriver) +
                               " type=0xC0\n");
  EXPECT_FALSE(V.Name.has_value());
  EXPECT_EQ(V.Size, 0x1000u);
  EXPECT_FALSE(V.ErasePolarity);
  ASSERT_EQ(V.Files.size(), 1u);
  EXPECT_EQ(V.Files[0].Type, 0xC0);
  EXPECT_TRUE(V.Files[0].Data.empty());
}

// Every error names the manifest and the line at fault.
TEST_F(ManifestTest, ErrorsNameTheLine) {
  const std::string Fv = "fv block=4096\n";
  const std::string File = "file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=DRIVER\n";
  struct Case {
    std::string Text, Message;
  } Cases[] = {
      {"", "m.txt:1: no 'fv' line"},
      {"\n" + File, "m.txt:2: the manifest must start with an 'fv' line"},
      {Fv + Fv, "m.txt:2: a manifest describes one volume"},
      {"fv block=0\n", "m.txt:1: block=0 is not a block size"},
      {"fv block=4k\n", "m.txt:1: block=4k is not a number"},
      {"fv block=-1\n", "m.txt:1: block=-1 is not a number"},
      {"fv polarity=2\n", "m.txt:1: polarity=2 is larger than 1"},
      {"fv name=2F3C18A5\n", "m.txt:1: name=2F3C18A5 is not a GUID"},
      {"fv colour=red\n", "m.txt:1: unknown key 'colour' for 'fv'"},
      {"fv block=1 block=2\n", "m.txt:1: key 'block' given twice"},
      {"fv lonely\n", "m.txt:1: expected key=value, found 'lonely'"},
      {Fv + "volume x=1\n", "m.txt:2: unknown keyword 'volume'"},
      {Fv + "section raw text=a\n", "m.txt:2: 'section' outside a file"},
      {Fv + "file type=DRIVER\n", "m.txt:2: 'file' needs guid="},
      {Fv + "file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=BOOT\n", "m.txt:2: type=BOOT is not a number"},
      {Fv + "file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=0\n", "m.txt:2: type=0 is not a file type"},
      {Fv + "file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=RAW checksum=maybe\n",
       "m.txt:2: checksum=maybe is not yes or no"},
      {Fv + File + "\n" + File, "m.txt:4: file 065E4AC0-0FD2-4DD9-933F-EEF8714E4129 is already defined at line 2"},
      {Fv + File + "section\n", "m.txt:3: 'section' needs a kind"},
      {Fv + File + "section rwa text=a\n", "m.txt:3: unknown section kind 'rwa'"},
      {Fv + File + "section raw\n", "m.txt:3: 'raw' needs one of file=, text= or hex="},
      {Fv + File + "section raw text=a hex=00\n", "m.txt:3: 'raw' needs one of file=, text= or hex="},
      {Fv + File + "section raw hex=0\n", "m.txt:3: hex= has an odd number of digits"},
      {Fv + File + "section raw hex=0g\n", "m.txt:3: hex= holds 'g'"},
      {Fv + File + "section raw file=missing.bin\n", "m.txt:3: cannot read '"},
      {Fv + File + "section ui text=\"open\n", "m.txt:3: unterminated quoted value"},
      {Fv + File + "section ui\n", "m.txt:3: 'ui' needs text="},
      {Fv + File + "section pe32 image=a file=blob.bin\n", "m.txt:3: 'pe32' needs one of image= or file="},
      {Fv + File + "section freeform text=a\n", "m.txt:3: 'freeform' needs subtype="},
      {Fv + File + "section version text=1 build=70000\n", "m.txt:3: build=70000 is larger than 65535"},
      {Fv + File + "section raw text=a colour=red\n", "m.txt:3: unknown key 'colour' for 'raw'"},
      {Fv + File + "end\n", "m.txt:3: 'end' with no open"},
      {Fv + File + "section compression\nsection raw text=a\n", "m.txt:3: section opened here has no 'end'"},
      {Fv + File + "section compression\n" + File, "m.txt:3: section opened here has no 'end'"},
      {Fv + "file guid=065E4AC0-0FD2-4DD9-933F-EEF8714E4129 type=RAW content=blob.bin\nsection raw text=a\n",
       "m.txt:3: a file with content= holds no sections"},
      {"fv block=16 size=32\n" + File + "section raw text=0123456789\n", "m.txt:1: contents of "},
  };
  for (const Case &C : Cases) {
    std::string Got = ErrorOf(C.Text);
    EXPECT_EQ(Got.substr(0, C.Message.size()), C.Message) << "manifest:\n" << C.Text;
  }
}

TEST_F(ManifestTest, LoadManifestReadsPathsBesideTheManifest) {
  Write("sub/m.txt", "fv\nfile guid=" + host::GuidToText(kLogo) + " type=RAW content=logo.bmp\n");
  fvtool::VolumeSpec V = fvtool::LoadManifest((Dir.Path() / "sub/m.txt").string());
  ASSERT_EQ(V.Files.size(), 1u);
  EXPECT_EQ(V.Files[0].Data, (Bytes{'B', 'M', '.', '.'}));
  EXPECT_THROW(fvtool::LoadManifest((Dir.Path() / "none.txt").string()), fvtool::ManifestError);
}

}  // namespace

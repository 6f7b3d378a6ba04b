#include "NvarSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "../DamagedText.h"
#include "../TempDir.h"
#include "NvarReader.h"
#include "NvarTool.h"
#include "SetupGuids.h"
#include "core/NvramFile.h"
#include "core/Strings.h"
#include "efi/Guids.h"

namespace nvartool {
namespace {

constexpr EFI_GUID kSetup = SETUP_VARIABLE_GUID;
constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;

Bytes Parse(const std::string &Text) { return ParseStoreSource(Text, "d.txt", ".").Build(); }

TEST(NvarSourceTest, DescriptionBuildsTheSameImageAsTheApi) {
  Bytes FromText = Parse(
      "# defaults\n"
      "store free=8\n"
      "define Setup EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n"
      "variable Setup guid=Setup checksum=yes\n"
      "  hex 00 01 0203\n"
      "  u16 0x1234 7\n"
      "variable \"Boot Mode\" guid={8BE4DF61-93CA-11D2-AA0D-00E098032B8C} name=utf16 guid-in-record=yes\n"
      "  ascii \"on\"  # trailing comment\n"
      "  utf16 \"\\u00E9\"\n"
      "  zeros 2\n"
      "  u8 255\n"
      "  u32 1\n"
      "  u64 0x0102030405060708\n"
      "update Setup ext-header=yes\n"
      "  hex FF\n"
      "variable Gone guid=Setup valid=no attributes=0x1\n"
      "  hex 01\n");

  StoreBuilder B;
  B.SetFreeSpace(8);
  Variable S;
  S.Name = u"Setup";
  S.Guid = kSetup;
  S.Data = {0, 1, 2, 3, 0x34, 0x12, 7, 0};
  S.Options.Checksum = true;
  size_t H = B.Add(S);
  Variable M;
  M.Name = u"Boot Mode";
  M.Guid = kGlobal;
  M.Form = NameForm::Utf16;
  M.GuidInRecord = true;
  M.Data = {'o', 'n', 0xE9, 0, 0, 0, 255, 1, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
  B.Add(M);
  RecordOptions U;
  U.ExtHeader = true;
  B.Update(H, {0xFF}, U);
  Variable G;
  G.Name = u"Gone";
  G.Guid = kSetup;
  G.Data = {1};
  G.Options.Valid = false;
  G.Options.ExtraAttributes = 1;
  B.Add(G);
  EXPECT_EQ(FromText, B.Build());
}

TEST(NvarSourceTest, UpdatesFindTheirVariableByNameAndGuid) {
  Bytes Image = Parse(
      "variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n hex 01\n"
      "variable V guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n hex 02\n"
      "update V guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n hex 03\n");
  nvartest::NvarReader R(Image.data(), Image.size());
  uint8_t D[4];
  size_t Size = sizeof D;
  ASSERT_EQ(R.GetVariable(u"V", kGlobal, &Size, D), EFI_SUCCESS);
  EXPECT_EQ(Size, 1u);
  EXPECT_EQ(D[0], 3);
  Size = sizeof D;
  ASSERT_EQ(R.GetVariable(u"V", kSetup, &Size, D), EFI_SUCCESS);
  EXPECT_EQ(D[0], 1);
}

TEST(NvarSourceTest, RawRecordsAreCopiedAsTheyAre) {
  Bytes Image = Parse("store free=0\nraw\n hex 4E 56 58 52 0C 00\n hex FFFFFF 82 00 00\n");
  EXPECT_EQ(Image, (Bytes{0x4E, 0x56, 0x58, 0x52, 0x0C, 0, 0xFF, 0xFF, 0xFF, 0x82, 0, 0}));
}

TEST(NvarSourceTest, ErrorsNameFileAndLine) {
  struct Case {
    const char *Text;
    const char *Message;
  } Cases[] = {
      {"hex 00\n", "d.txt:1: hex needs a variable, update or raw line above it"},
      {"variable V\n", "d.txt:1: variable needs guid="},
      {"variable V guid=nope\n", "d.txt:1: 'nope' is neither a GUID nor a defined name"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 colour=red\n", "d.txt:1: unknown option colour="},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 checksum=maybe\n", "d.txt:1: checksum= takes yes or no"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 name=latin1\n", "d.txt:1: name= takes auto, ascii or utf16"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 attributes=0x80\n", "d.txt:1: attributes= sets only bits"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n",
       "d.txt:1: guid= is given twice"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\nvariable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n",
       "d.txt:2: V with that GUID already has a first record"},
      {"update V\n", "d.txt:1: update of V, which has no variable line above"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\nvariable V guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n"
       "update V\n",
       "d.txt:3: more than one variable is named V; add guid="},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n hex 0A1\n", "d.txt:2: odd number of hex digits in '0A1'"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n hex 0G\n", "d.txt:2: '0G' is not hex"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n u8 256\n", "d.txt:2: '256' is larger than 255"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n u64 18446744073709551616\n", "d.txt:2: '18446744073709551616' is too large"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n u16 x\n", "d.txt:2: 'x' is not a number"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n ascii \"caf\xC3\xA9\"\n", "d.txt:2: ascii text holds"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n utf16 \"open\n", "d.txt:2: the quoted text is not closed"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n utf16 \"\\q\"\n", "d.txt:2: unknown escape \\q"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n utf16 \"\\uD800\"\n", "d.txt:2: a text may not hold a lone surrogate"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n file missing.bin\n", "d.txt:2: cannot read"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n zeros 40000\n zeros 40000\n", "d.txt:3: the data no longer fits a record"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n zeros 65530\n",
       "d.txt:1: variable V needs a record of 65543 bytes"},
      {"variable \"\" guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n", "d.txt:1: a variable needs a name"},
      {"variable \"\xC3\" guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n", "d.txt:1: the text is not valid UTF-8"},
      {"variable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n utf16 \"\xFF\"\n", "d.txt:2: the text is not valid UTF-8"},
      {"raw x\n", "d.txt:1: raw takes no options"},
      {"raw\nstore free=1\n", "d.txt:2: store must come before the first record"},
      {"store colour=1\n", "d.txt:1: store takes free= and size="},
      {"define X EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\ndefine X EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n", "d.txt:2: X is defined twice"},
      {"frobnicate\n", "d.txt:1: unknown line 'frobnicate'"},
      {"\"quoted\"\n", "d.txt:1: a line starts with a keyword"},
  };
  for (const Case &C : Cases) {
    try {
      Parse(C.Text);
      ADD_FAILURE() << "accepted: " << C.Text;
    } catch (const Error &E) {
      EXPECT_EQ(std::string(E.what()).rfind(C.Message, 0), 0u) << E.what() << "\nexpected: " << C.Message;
    }
  }
}

class NvarToolTest : public ::testing::Test {
 protected:
  std::string Path(const std::string &Name) { return (Dir.Path() / Name).string(); }
  void Write(const std::string &Name, const std::string &Text) { std::ofstream(Path(Name), std::ios::binary) << Text; }
  std::string Read(const std::string &Name) {
    std::ifstream In(Path(Name), std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  int Run(const std::vector<std::string> &Args) {
    Err.str("");
    std::ostringstream Out;
    return RunNvarTool(Args, Out, Err);
  }
  TempDir Dir;
  std::ostringstream Err;
};

TEST_F(NvarToolTest, BuildsTheImageADepfileAndAnNvramEntry) {
  Write("blob.bin", std::string("\x01\x02\x03", 3));
  Write("std.txt", "variable Setup guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n file blob.bin\n");
  ASSERT_EQ(Run({"build", Path("std.txt"), "-o", Path("std.bin"), "--depfile", Path("std.d"), "--nvram",
                 Path("std.nvram"), "--name", "StdDefaults", "--attributes", "0x7"}),
            0)
      << Err.str();
  std::string Bin = Read("std.bin");
  Bytes Image(Bin.begin(), Bin.end());
  nvartest::NvarReader R(Image.data(), Image.size());
  uint8_t D[8];
  size_t Size = sizeof D;
  ASSERT_EQ(R.GetVariable(u"Setup", kSetup, &Size, D), EFI_SUCCESS);
  EXPECT_EQ(Bytes(D, D + Size), (Bytes{1, 2, 3}));

  EXPECT_EQ(Read("std.d"), Path("std.bin") + ": " + Path("std.txt") + " " + Path("blob.bin") + "\n");

  // The entry reads back as the StdDefaults variable of the defaults-store GUID.
  std::vector<host::NvramVariable> Vars;
  std::string Error;
  ASSERT_TRUE(host::ParseNvramText("x900-nvram 1\n" + Read("std.nvram"), &Vars, &Error)) << Error;
  ASSERT_EQ(Vars.size(), 1u);
  EXPECT_EQ(host::GuidToText(Vars[0].Guid), "4599D26F-1A11-49B8-B91F-858745CFF824");
  EXPECT_EQ(Vars[0].Name, u"StdDefaults");
  EXPECT_EQ(Vars[0].Attributes, 7u);
  EXPECT_EQ(Vars[0].Data, Image);
}

TEST_F(NvarToolTest, NvramEntryEscapesNamesAndSplitsLongData) {
  std::string E = NvramEntry(kSetup, u"A b#\\", 3, Bytes(40, 0xAB));
  std::vector<host::NvramVariable> Vars;
  std::string Error;
  ASSERT_TRUE(host::ParseNvramText("x900-nvram 1\n" + E, &Vars, &Error)) << Error << "\n" << E;
  EXPECT_EQ(Vars[0].Name, u"A b#\\");
  EXPECT_EQ(Vars[0].Data, Bytes(40, 0xAB));
  std::string Row;
  for (int I = 0; I < 32; I++) Row += "AB";
  EXPECT_EQ(E, "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 A\\u0020b\\u0023\\\\ 0x3\n  " + Row + "\n  " + Row.substr(0, 16) + "\n");
}

TEST_F(NvarToolTest, ErrorsAndUsage) {
  Write("bad.txt", "variable V\n");
  EXPECT_EQ(Run({"build", Path("bad.txt"), "-o", Path("bad.bin")}), 1);
  EXPECT_NE(Err.str().find(Path("bad.txt") + ":1: variable needs guid="), std::string::npos) << Err.str();
  EXPECT_FALSE(std::filesystem::exists(Path("bad.bin")));

  Write("big.txt", "store size=8\nvariable V guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n");
  EXPECT_EQ(Run({"build", Path("big.txt"), "-o", Path("big.bin")}), 1);
  EXPECT_NE(Err.str().find(Path("big.txt") + ": the records and GUID table take"), std::string::npos) << Err.str();

  Write("empty.txt", "store free=0\n");
  EXPECT_EQ(Run({"build", Path("empty.txt"), "-o", Path("e.bin"), "--nvram", Path("e.nvram"), "--name", "X"}), 1);
  EXPECT_NE(Err.str().find("an empty store cannot be an NVRAM variable"), std::string::npos);

  const std::vector<std::string> Usage[] = {
      {}, {"list", "x"}, {"build", "x"}, {"build", "x", "-o"}, {"build", "x", "y", "-o", "z"},
      {"build", "x", "-o", "z", "--nvram", "n"}, {"build", "x", "-o", "z", "--attributes", "0x1"},
      {"build", "x", "-o", "z", "--bogus"},
  };
  for (const auto &Args : Usage) {
    EXPECT_EQ(Run(Args), 2);
    EXPECT_NE(Err.str().find("usage: x900nvar build"), std::string::npos);
  }
}

}  // namespace
}  // namespace nvartool

namespace nvartool {
namespace {

// Damaged descriptions are refused with an Error or build an image; nothing
// else may come out of the parser or the builder.
TEST(NvarSourceTest, DamagedDescriptionsGiveErrorsOnly) {
  const std::string Good =
      "store free=4\ndefine S EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9\n"
      "variable \"A b\" guid=S checksum=yes name=utf16\n hex 0102 03\n u16 0x10 9\n utf16 \"\\u00E9\\x41\"\n"
      "update \"A b\" ext-header=yes\n u64 1\n ascii \"q\"\nraw\n hex 4E564152\nvariable C guid=S valid=no\n zeros 3\n";
  toolstest::DamagedText Damaged(Good, "#\"\\ =\n0x9FzZ-_{}\xC3\xFF", 99);
  for (int Round = 0; Round < 3000; Round++) {
    std::string S = Damaged.Next();
    std::optional<StoreBuilder> Store;
    try {
      Store.emplace(ParseStoreSource(S, "d.txt", "/nonexistent"));
    } catch (const Error &E) {
      toolstest::ExpectNamesALineOf(E.what(), "d.txt", S);
      continue;
    }
    Bytes Image;
    try {
      Image = Store->Build();
    } catch (const Error &E) {
      EXPECT_NE(std::string(E.what()), "") << S;
      continue;
    }
    // An image builds the same every time, and a reader's walk over its
    // records stays inside it.
    ASSERT_FALSE(Image.empty()) << S;
    EXPECT_EQ(Store->Build(), Image) << S;
    nvartest::NvarReader R(Image.data(), Image.size());
    size_t Records = 0;
    for (const uint8_t *At = R.FirstValid(); At != nullptr; At = R.NextValid(At), Records++) {
      ASSERT_GE(At, Image.data()) << S;
      ASSERT_LE(At + 10, Image.data() + Image.size()) << S;
      ASSERT_LT(Records, Image.size()) << S;
    }
  }
}

}  // namespace
}  // namespace nvartool

#include <cstring>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "SetupGuids.h"
#include "boot/BootOptions.h"
#include "core/StatusCode.h"
#include "core/Variables.h"
#include "efi/Guids.h"

namespace {

EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
EFI_GUID kOther = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// A load option with a file-path node of Name, then an end node.
std::vector<uint8_t> LoadOption(uint32_t Attributes, const std::u16string &Desc, const std::u16string &File,
                                const std::vector<uint8_t> &Optional = {}) {
  return LoadOptionOf(Attributes, Desc, FilePath(File), Optional);
}

class BootOptionsTest : public BootTest {
 protected:
  ~BootOptionsTest() override { FreeBootOptions(); }
  void Set(const char16_t *Name, const std::vector<uint8_t> &Data, EFI_GUID *Guid = &kGlobal) {
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, Guid, 7, Data.size(), (VOID *)Data.data()),
              EFI_SUCCESS);
  }
  void SetOrder(const char16_t *Name, const std::vector<uint16_t> &Order) {
    std::vector<uint8_t> B;
    for (uint16_t V : Order) Put16(B, V);
    Set(Name, B);
  }
  std::vector<uint16_t> Order(const char16_t *Name) {
    uint16_t Buf[64];
    UINTN Size = sizeof(Buf);
    if (M.RuntimeServices()->GetVariable((CHAR16 *)Name, &kGlobal, nullptr, &Size, Buf) != EFI_SUCCESS) return {};
    return std::vector<uint16_t>(Buf, Buf + Size / 2);
  }
};

TEST(LoadOptionParse, RejectsOptionsThatRunPastTheVariable) {
  std::vector<uint8_t> Good = LoadOption(1, u"Disk", u"\\a.efi", {9, 8, 7});
  LOAD_OPTION_VIEW V;
  ASSERT_EQ(ParseLoadOption(Good.data(), Good.size(), &V), EFI_SUCCESS);
  EXPECT_EQ(V.DescriptionChars, 4u);
  EXPECT_EQ(V.OptionalDataSize, 3u);
  EXPECT_EQ(V.OptionalData[0], 9);

  struct Case {
    const char *What;
    std::vector<uint8_t> Data;
  };
  std::vector<Case> Cases;
  auto Long = Good;
  Long[4] = 0xFF;  // FilePathListLength past the variable
  Cases.push_back({"path list too long", Long});
  std::vector<uint8_t> Unterminated = {1, 0, 0, 0, 4, 0, 'A', 0, 'B', 0};
  Cases.push_back({"unterminated description", Unterminated});
  auto ZeroNode = Good;
  size_t PathAt = 6 + 5 * 2;
  ZeroNode[PathAt + 2] = 0;
  ZeroNode[PathAt + 3] = 0;
  Cases.push_back({"zero-length node", ZeroNode});
  auto NoEnd = Good;
  NoEnd[PathAt + NoEnd[4] - 4] = 0x01;  // the end node becomes a hardware node
  Cases.push_back({"no end node", NoEnd});
  Cases.push_back({"short header", {1, 0, 0}});
  auto Empty = Good;
  Empty[4] = 0;
  Cases.push_back({"empty path list", Empty});
  for (const Case &C : Cases) {
    // A copy of exactly the variable's size, so a read past it is caught.
    std::vector<uint8_t> Copy(C.Data);
    EXPECT_EQ(ParseLoadOption(Copy.data(), Copy.size(), &V), EFI_VOLUME_CORRUPTED) << C.What;
  }
}

// A variable cut short anywhere before the end of its path list is refused,
// though the rest of the option still lies in memory past the size given: a
// parser that read past the size would find a whole option there.
TEST(LoadOptionParse, EveryCutBeforeTheEndOfThePathListIsRefused) {
  const std::vector<uint8_t> Whole = LoadOption(1, u"Disk", u"\\a.efi");
  LOAD_OPTION_VIEW V;
  ASSERT_EQ(ParseLoadOption(Whole.data(), Whole.size(), &V), EFI_SUCCESS);
  EXPECT_EQ(V.OptionalDataSize, 0u);
  for (size_t Size = 0; Size < Whole.size(); Size++)
    EXPECT_EQ(ParseLoadOption(Whole.data(), Size, &V), EFI_VOLUME_CORRUPTED) << Size;
  // A list length shorter than a node header: the node it starts is cut.
  std::vector<uint8_t> Short = LoadOptionOf(1, u"D", {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  for (uint8_t Length : {0, 1, 2, 3}) {
    Short[4] = Length;
    EXPECT_EQ(ParseLoadOption(Short.data(), Short.size(), &V), EFI_VOLUME_CORRUPTED) << (int)Length;
  }
  Short[4] = 4;
  EXPECT_EQ(ParseLoadOption(Short.data(), Short.size(), &V), EFI_SUCCESS);
}

TEST(LoadOptionParse, NameMatchingIgnoresCaseAndNeedsFourHexDigits) {
  UINT16 N = 0;
  EXPECT_TRUE(MatchOptionName((const CHAR16 *)u"BOOT00aF", (const CHAR16 *)u"boot", &N));
  EXPECT_EQ(N, 0x00AF);
  EXPECT_FALSE(MatchOptionName((const CHAR16 *)u"Boot00G1", (const CHAR16 *)u"boot", &N));
  EXPECT_FALSE(MatchOptionName((const CHAR16 *)u"Boot001", (const CHAR16 *)u"boot", &N));
  EXPECT_FALSE(MatchOptionName((const CHAR16 *)u"BootOrder", (const CHAR16 *)u"boot", &N));
}

TEST_F(BootOptionsTest, MarkerSkipsUsedNumbersAndAnyVendorGuidIsMatched) {
  Set(u"Boot0000", LoadOption(1, u"A", u"\\a"));
  Set(u"Boot0001", LoadOption(1, u"B", u"\\b"));
  Set(u"BootFFFF", LoadOption(1, u"C", u"\\c"));
  // Listed under another GUID but read under the global one, where it does not exist.
  Set(u"BOOT0005", LoadOption(1, u"D", u"\\d"), &kOther);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(gBootOptions.Boot.Count, 3u);
  EXPECT_EQ(gBootOptions.Boot.DisabledMarker, 0xFFFE);
  EXPECT_EQ(gBootOptions.Driver.DisabledMarker, 0xFFFF);
  ASSERT_NE(FindBootOption(0xFFFF), nullptr);
  EXPECT_EQ(std::u16string((char16_t *)FindBootOption(0xFFFF)->Description), u"C");
  EXPECT_EQ(gStoreExternals.BootOptionList(), &gBootOptions.Boot);
}

TEST_F(BootOptionsTest, MalformedOptionsAreSkipped) {
  Set(u"Boot0000", LoadOption(1, u"A", u"\\a", {1, 2}));
  Set(u"Boot0001", {1, 0, 0, 0, 0x40, 0, 'X', 0});
  Set(u"Driver0002", LoadOption(1, u"Drv", u"\\d"));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_EQ(gBootOptions.Boot.Count, 1u);
  EXPECT_EQ(gBootOptions.Boot.Records[0].OptionalDataSize, 2u);
  EXPECT_EQ(gBootOptions.Driver.Count, 1u);
  EXPECT_EQ(Order(u"DriverOrder"), (std::vector<uint16_t>{2}));
}

TEST_F(BootOptionsTest, BootOrderKeepsListedActiveThenMissingActiveThenInactive) {
  Set(u"Boot0001", LoadOption(1, u"A", u"\\a"));
  Set(u"Boot0002", LoadOption(0, u"B", u"\\b"));
  Set(u"Boot0003", LoadOption(1, u"C", u"\\c"));
  Set(u"Boot0004", LoadOption(1, u"D", u"\\d"));
  SetOrder(u"BootOrder", {9, 4, 2, 1});
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<uint16_t>{4, 1, 3, 2}));
  EXPECT_EQ(GetBootListEntryCount(), 4);
  ASSERT_NE(GetBootListEntryName(3, 0, FALSE), nullptr);
  EXPECT_EQ(GetBootListEntryName(4, 0, FALSE), nullptr);
  EXPECT_TRUE(IsBootOptionDisabled(FindBootOption(2), FALSE));
}

// The option counts are informative writes: a failed one does not stop the
// enumeration, and the log names where it failed.
TEST_F(BootOptionsTest, AFailedCountWriteIsLoggedWithItsCallSite) {
  Set(u"Boot0001", LoadOption(1, u"A", u"\\a"));
  SetOrder(u"BootOrder", {1});
  host::FailSetVariableNamed(u"BootManager");
  size_t Base = host::StatusCodes().size();
  EXPECT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  host::ClearVariableFaults();
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<uint16_t>{1}));
  int Logged = 0;
  for (size_t I = Base; I < host::StatusCodes().size(); I++) {
    const std::string &Text = host::StatusCodes()[I].Text;
    if (Text.find("u\"BootManager\"") == std::string::npos) continue;
    Logged++;
    EXPECT_EQ(Text.rfind("NormalizeBootOrder: ", 0), 0u) << Text;
    EXPECT_NE(Text.find(": Device Error"), std::string::npos) << Text;
  }
  EXPECT_EQ(Logged, 1);
}

TEST_F(BootOptionsTest, OneShotFlowReadsOnlyTheFirstOptionAndKeepsTheOrder) {
  Set(u"Boot0001", LoadOption(1, u"A", u"\\a"));
  Set(u"Boot0002", LoadOption(1, u"B", u"\\b"));
  SetOrder(u"BootOrder", {2, 1, 7});
  EFI_GUID Flow = BOOT_FLOW_VARIABLE_GUID;
  Set(u"BootFlow", {7, 0, 0, 0}, &Flow);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  ASSERT_EQ(gBootOptions.Boot.Count, 1u);
  EXPECT_EQ(gBootOptions.Boot.Records[0].OptionNumber, 2);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<uint16_t>{2, 1, 7}));
}

TEST_F(BootOptionsTest, HotKeysNeedAMatchingCrcAndTheirWholeSize) {
  std::vector<uint8_t> Boot = LoadOption(1, u"A", u"\\a");
  Set(u"Boot0001", Boot);
  UINT32 Crc = 0;
  ASSERT_EQ(Bs->CalculateCrc32(Boot.data(), Boot.size(), &Crc), EFI_SUCCESS);
  auto Key = [&](uint32_t KeyData, uint32_t KeyCrc, uint16_t Option, size_t Keys) {
    std::vector<uint8_t> B;
    Put32(B, KeyData);
    Put32(B, KeyCrc);
    Put16(B, Option);
    for (size_t I = 0; I < Keys; I++) {
      Put16(B, 0x0C);  // F2
      Put16(B, 0);
    }
    return B;
  };
  Set(u"Key0000", Key((1u << 30) | (1u << 9), Crc, 1, 1));  // control + one key
  Set(u"Key0001", Key(1u << 30, Crc ^ 1, 1, 1));            // wrong CRC
  Set(u"Key0002", Key(2u << 30, Crc, 1, 1));                // says two keys, holds one
  Set(u"Key0003", Key(1u << 30, Crc, 5, 1));                // missing boot option
  Set(u"Key0004", {1, 2, 3});                               // short
  ASSERT_EQ(LoadBootOptionHotKeys(), EFI_SUCCESS);
  ASSERT_EQ(gBootOptions.HotKeys.Count(), 1u);
  EXPECT_EQ(gBootOptions.HotKeys[0].ScanCode, 0x0C);
  EXPECT_EQ(gBootOptions.HotKeys[0].ShiftState, 0x8000000CU);
  EXPECT_EQ(gBootOptions.HotKeys[0].BootOption, 1);
  uint8_t Support[4] = {};
  UINTN Size = 4;
  ASSERT_EQ(M.RuntimeServices()->GetVariable((CHAR16 *)u"BootOptionSupport", &kGlobal, nullptr, &Size, Support),
            EFI_SUCCESS);
  EXPECT_EQ(Support[0] & 1, 1);
}

}  // namespace

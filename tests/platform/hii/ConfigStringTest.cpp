/*
 * Checks the text form of HII configuration strings in both directions: how a GUID, name and
 * device path become a header, how bytes become OFFSET, WIDTH and VALUE blocks, and how such text
 * is read back. The fixture builds one reference header from a hand-made device path, and its
 * helpers call the protocol and turn Progress into an index. The tests append good or broken
 * blocks to that header and compare text, bytes, sizes and stop positions. The last test calls the
 * name/value coding functions directly and needs no machine.
 */
#include "hii/ConfigString.h"

#include <cstring>

#include "HiiTestSupport.h"
#include "SetupGuids.h"

namespace hiitest {
namespace {

using host::hii::BuildConfigHeader;

// GUID {A31ABB16-C627-475B-988E-7EE0776740F3} in memory order, name "Setup",
// and a device path of one vendor node.
constexpr EFI_GUID kStoreGuid = UNDI_STORE_GUID;
// The first three GUID fields are little-endian in memory, so A31ABB16 reads 16bb1aa3, while the
// last eight bytes keep their written order.
const std::u16string kGuidHex = u"16bb1aa327c65b47988e7ee0776740f3";
// Each character is a 16-bit number with its high digits first: S is 0x53 and gives 0053, not
// 5300.
const std::u16string kNameHex = u"00530065007400750070";

// A device path is walked by adding each node's length, so the end node has to follow the 20-byte
// vendor node without a gap.
struct Path {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
Path MakePath() {
  Path P{};
  P.Vendor.Header = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}};
  P.Vendor.Guid = kOtherGuid;
  P.End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  return P;
}

class ConfigStrings : public HiiMachine {
 protected:
  void SetUp() override {
    HiiMachine::SetUp();
    // The path is kept as a member because GetAltConfig later needs the same path that the header
    // was built from.
    P = MakePath();
    Header = BuildConfigHeader(kStoreGuid, u"Setup", &P.Vendor.Header);
  }

  // BlockToConfig through the protocol; the result and where Progress stopped.
  EFI_STATUS ToConfig(const std::u16string &Request, const std::vector<uint8_t> &Block, std::u16string *Out,
                      size_t *Stop) {
    EFI_STRING Config = nullptr, Progress = nullptr;
    EFI_STATUS Status = Routing->BlockToConfig(Routing, Request.c_str(), Block.data(), Block.size(), &Config, &Progress);
    *Stop = (size_t)(Progress - Request.c_str());
    // The pointer is tested and not the status, so a returned string is freed whatever the call
    // reported.
    if (Config != nullptr) {
      *Out = Config;
      M->BootServices()->FreePool(Config);
    }
    return Status;
  }

  // An empty block is passed as a null pointer with size 0, which makes the call a size probe.
  // Size goes in as the capacity. It comes back as the last index written on success, or as the
  // number of bytes needed when the block is too small.
  EFI_STATUS ToBlock(const std::u16string &Response, std::vector<uint8_t> *Block, size_t *Stop, UINTN *Size) {
    EFI_STRING Progress = nullptr;
    *Size = Block->size();
    EFI_STATUS Status = Routing->ConfigToBlock(Routing, Response.c_str(), Block->empty() ? nullptr : Block->data(),
                                               Size, &Progress);
    *Stop = (size_t)(Progress - Response.c_str());
    return Status;
  }

  Path P;
  std::u16string Header;
};

TEST_F(ConfigStrings, HeaderIsLowerCaseHexOfGuidNameAndPathBytes) {
  // The vendor node starts with type 01, subtype 04 and length 0x0014, low byte first. The end
  // node is 7f ff with length 4.
  std::u16string PathHex = u"01041400" + host::hii::BytesToHex((const uint8_t *)&kOtherGuid, 16) + u"7fff0400";
  EXPECT_EQ(Header, u"GUID=" + kGuidHex + u"&NAME=" + kNameHex + u"&PATH=" + PathHex);
}

TEST_F(ConfigStrings, BlockToConfigAppendsUpperCaseLittleEndianValues) {
  std::vector<uint8_t> Block = {0, 1, 2, 3, 0xCD, 0xAB, 6, 7, 0xFE};
  std::u16string Out;
  size_t Stop;
  // Bytes 4 and 5 are CD AB, which read as the little-endian number ABCD. Each VALUE is inserted
  // right behind the WIDTH it belongs to.
  std::u16string Request = Header + u"&OFFSET=4&WIDTH=2&OFFSET=8&WIDTH=1";
  ASSERT_EQ(ToConfig(Request, Block, &Out, &Stop), EFI_SUCCESS);
  EXPECT_EQ(Out, Header + u"&OFFSET=4&WIDTH=2&VALUE=ABCD&OFFSET=8&WIDTH=1&VALUE=FE");
  EXPECT_EQ(Stop, Request.size());
  // A request without a header, as a driver may hand it on.
  ASSERT_EQ(ToConfig(u"OFFSET=0&WIDTH=3", Block, &Out, &Stop), EFI_SUCCESS);
  EXPECT_EQ(Out, u"OFFSET=0&WIDTH=3&VALUE=020100");
  // A block past the end of the buffer.
  EXPECT_EQ(ToConfig(Header + u"&OFFSET=8&WIDTH=2", Block, &Out, &Stop), EFI_DEVICE_ERROR);
  // A request is one configuration string: a second one is malformed.
  std::u16string Two = Header + u"&OFFSET=0&WIDTH=1&" + Header + u"&OFFSET=1&WIDTH=1";
  EXPECT_EQ(ToConfig(Two, Block, &Out, &Stop), EFI_INVALID_PARAMETER);
  // The first block takes 9 + 8 = 17 characters, so the stop is the & in front of the second GUID.
  EXPECT_EQ(Stop, Header.size() + 17);
}

TEST_F(ConfigStrings, ConfigToBlockReadsEitherCase) {
  std::u16string Upper = Header, Lower = Header;
  // Only the hex digits of the header change here, since its keywords are in capitals already.
  for (auto &C : Upper)
    if (C >= u'a' && C <= u'f') C = (char16_t)(C - 32);
  std::vector<uint8_t> A(6, 0), B(6, 0);
  size_t Stop;
  UINTN Size;
  ASSERT_EQ(ToBlock(Upper + u"&OFFSET=1&WIDTH=3&VALUE=0ABCDE", &A, &Stop, &Size), EFI_SUCCESS);
  // Digits may be in either case, but keywords may not: offset in small letters is refused.
  ASSERT_EQ(ToBlock(Lower + u"&offset=1&WIDTH=3&VALUE=0abcde", &B, &Stop, &Size), EFI_INVALID_PARAMETER);
  ASSERT_EQ(ToBlock(Lower + u"&OFFSET=1&WIDTH=3&VALUE=0abcde", &B, &Stop, &Size), EFI_SUCCESS);
  // Width 3 from offset 1 covers indexes 1 to 3, and 0ABCDE is stored lowest byte first.
  EXPECT_EQ(A, (std::vector<uint8_t>{0, 0xDE, 0xBC, 0x0A, 0, 0}));
  EXPECT_EQ(A, B);
  EXPECT_EQ(Size, 3u);  // the largest index written
  // Fewer digits than the width leave the high bytes zero.
  ASSERT_EQ(ToBlock(Header + u"&OFFSET=0&WIDTH=2&VALUE=7", &A, &Stop, &Size), EFI_SUCCESS);
  EXPECT_EQ(A[0], 7);
  // This byte held DE from the first call, so the zero shows that the high byte is written and not
  // skipped.
  EXPECT_EQ(A[1], 0);
}

TEST_F(ConfigStrings, ConfigToBlockSizeProbe) {
  std::vector<uint8_t> None;
  size_t Stop;
  UINTN Size;
  // Offsets are hexadecimal: a is 10, and 10 + 4 asks for 14 bytes. The second attempt below is
  // one byte short of that.
  EXPECT_EQ(ToBlock(Header + u"&OFFSET=a&WIDTH=4&VALUE=01020304", &None, &Stop, &Size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 14u);
  std::vector<uint8_t> Short(13);
  EXPECT_EQ(ToBlock(Header + u"&OFFSET=a&WIDTH=4&VALUE=01020304", &Short, &Stop, &Size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 14u);
  EFI_STRING Progress;
  UINTN Some = 4;
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Header.c_str(), nullptr, &Some, &Progress), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigStrings, MalformedStringsStopProgressAtTheFailingPair) {
  // Name is the index of the & before NAME, behind the five characters of GUID= and 32 digits.
  // Body is the first index past the header.
  const size_t Name = 5 + 32, PathAt = Header.find(u"&PATH="), Body = Header.size();
  // The stops add up whole pairs: 9 for &OFFSET=0, 17 with &WIDTH=1, 26 with &VALUE=12 and 35 with
  // a second offset. In the overflow case, a 1 with sixteen zeros is 2^64, one more than 64 bits
  // can hold.
  struct Case {
    const char *Why;
    std::u16string Text;
    size_t Stop;
  } Cases[] = {
      {"short GUID", u"GUID=16bb&NAME=00&PATH=00&OFFSET=0&WIDTH=1&VALUE=00", 0},
      {"GUID with a non-hex digit", u"GUID=16bb1aa327c65b47988e7ee0776740fg&NAME=&PATH=&OFFSET=0&WIDTH=1&VALUE=00", 0},
      {"no GUID at all", u"NAME=0041&OFFSET=0&WIDTH=1&VALUE=00", 0},
      {"name not in groups of four", u"GUID=" + kGuidHex + u"&NAME=005&PATH=00", Name},
      {"name missing", u"GUID=" + kGuidHex + u"&PATH=00&OFFSET=0&WIDTH=1&VALUE=00", Name},
      {"odd path digits", Header.substr(0, PathAt) + u"&PATH=123", PathAt},
      {"offset without digits", Header + u"&OFFSET=&WIDTH=2&VALUE=00", Body},
      {"zero width", Header + u"&OFFSET=0&WIDTH=0&VALUE=00", Body + 9},
      {"width overflowing 64 bits", Header + u"&OFFSET=0&WIDTH=10000000000000000&VALUE=00", Body + 9},
      {"value longer than its width", Header + u"&OFFSET=0&WIDTH=1&VALUE=123", Body + 17},
      {"value with a non-hex digit", Header + u"&OFFSET=0&WIDTH=1&VALUE=1x", Body + 17},
      {"an unknown name", Header + u"&OFFSET=0&WIDTH=1&VALUE=12&FOO=1", Body + 26},
      {"second block broken", Header + u"&OFFSET=0&WIDTH=1&VALUE=12&OFFSET=1&WIDTH=&VALUE=1", Body + 35},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Why);
    // In the last case the first block is valid, so its 12 may not reach the buffer before the
    // rest of the string has been parsed.
    std::vector<uint8_t> Block(4);
    size_t Stop = 0;
    UINTN Size;
    EXPECT_EQ(ToBlock(C.Text, &Block, &Stop, &Size), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Stop, C.Stop);
    EXPECT_EQ(Block, std::vector<uint8_t>(4));  // nothing written on failure
  }
}

TEST_F(ConfigStrings, ResponsesEndAtTheNextConfigString) {
  std::vector<uint8_t> Block(2);
  size_t Stop;
  UINTN Size;
  // The second GUID= ends the response without an error, so the 22 meant for offset 1 is ignored.
  // BlockToConfig, in contrast, refuses a second string.
  ASSERT_EQ(ToBlock(Header + u"&OFFSET=0&WIDTH=1&VALUE=11&GUID=" + kGuidHex + u"&NAME=&PATH=&OFFSET=1&WIDTH=1&VALUE=22",
                    &Block, &Stop, &Size),
            EFI_SUCCESS);
  EXPECT_EQ(Block, (std::vector<uint8_t>{0x11, 0}));
}

TEST_F(ConfigStrings, AltConfigPicksTheDefaultOrTheNumberedOne) {
  // Three strings share one header, and the values 01, 02 and 03 tell which of them was picked.
  std::u16string Config = Header + u"&OFFSET=0&WIDTH=1&VALUE=01" + u"&" + Header + u"&ALTCFG=0001&OFFSET=0&WIDTH=1&VALUE=02" +
                          u"&" + Header + u"&ALTCFG=0000&OFFSET=0&WIDTH=1&VALUE=03";
  EFI_STRING Out = nullptr;
  // A null id selects the string without ALTCFG. In the calls below, a null GUID, name or path
  // matches any.
  ASSERT_EQ(Routing->GetAltConfig(Routing, Config.c_str(), &kStoreGuid, u"Setup", &P.Vendor.Header, nullptr, &Out),
            EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Out), Header + u"&OFFSET=0&WIDTH=1&VALUE=01");
  M->BootServices()->FreePool(Out);
  UINT16 Alt = 1;
  ASSERT_EQ(Routing->GetAltConfig(Routing, Config.c_str(), &kStoreGuid, nullptr, nullptr, &Alt, &Out), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Out), Header + u"&OFFSET=0&WIDTH=1&VALUE=02");
  M->BootServices()->FreePool(Out);
  Alt = 0;
  // Id 0 is not the same as a null id: it selects ALTCFG=0000 with value 03. The ALTCFG pair is
  // left out of the returned text.
  ASSERT_EQ(Routing->GetAltConfig(Routing, Config.c_str(), nullptr, nullptr, nullptr, &Alt, &Out), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Out), Header + u"&OFFSET=0&WIDTH=1&VALUE=03");
  M->BootServices()->FreePool(Out);
  Alt = 5;
  EXPECT_EQ(Routing->GetAltConfig(Routing, Config.c_str(), nullptr, nullptr, nullptr, &Alt, &Out), EFI_NOT_FOUND);
  EXPECT_EQ(Routing->GetAltConfig(Routing, Config.c_str(), &kListGuid, nullptr, nullptr, nullptr, &Out), EFI_NOT_FOUND);
  EXPECT_EQ(Routing->GetAltConfig(Routing, Config.c_str(), nullptr, u"Other", nullptr, nullptr, &Out), EFI_NOT_FOUND);
  // Out still held the freed address of the last result, so null shows that it was cleared on
  // failure.
  EXPECT_EQ(Out, nullptr);
}

TEST(NameValueEncoding, ShortValuesAreNumbersLongOnesAreText) {
  const uint8_t Three[] = {1, 2, 3};
  EXPECT_EQ(host::hii::EncodeNameValue(Three, 3), u"030201");
  // Each pair of bytes becomes one character of four digits, so AC 20 is written 20AC and the zero
  // padding is kept.
  const uint8_t Twelve[] = {'A', 0, 'B', 0, 'C', 0, 0xAC, 0x20, 0, 0, 0, 0};
  EXPECT_EQ(host::hii::EncodeNameValue(Twelve, 12), u"004100420043" u"20AC00000000");
  std::vector<uint8_t> Out;
  ASSERT_TRUE(host::hii::DecodeNameValue(u"004100420043" u"20ac00000000", 12, &Out));
  EXPECT_EQ(Out, std::vector<uint8_t>(Twelve, Twelve + 12));
  // Five digits are enough for three bytes, as a missing leading zero is filled in. Seven digits,
  // tried below, exceed the limit of six.
  ASSERT_TRUE(host::hii::DecodeNameValue(u"30201", 3, &Out));
  EXPECT_EQ(Out, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(host::hii::DecodeNameValue(u"1234567", 3, &Out));
  EXPECT_FALSE(host::hii::DecodeNameValue(u"12z4", 3, &Out));
}

}  // namespace
}  // namespace hiitest

#include "engine/config/ConfigStrings.h"

#include "../StoreFixture.h"
#include "engine/core/Support.h"
#include "hii/ConfigString.h"
#include "hii/SimDriver.h"

namespace {

using namespace storetest;

std::u16string Text(const CHAR16 *S) { return std::u16string((const char16_t *)S); }

TEST(ConfigStringText, EncodersWriteTheDocumentedForms) {
  CHAR16 Out[64];
  const uint8_t Bytes3[] = {0x01, 0x02, 0xAB};
  EXPECT_EQ(BytesToLowerHex(Bytes3, 3, Out), 6u);
  EXPECT_EQ(Text(Out), u"0102ab");
  EXPECT_EQ(ValueToUpperHex(Bytes3, 3, Out), 6u);
  EXPECT_EQ(Text(Out), u"AB0201");
  EXPECT_EQ(NameToHex((const CHAR16 *)u"Ab\u20AC", Out), 12u);
  EXPECT_EQ(Text(Out), u"0041006220ac");
  // Name/value: a short value is one number, a long one four digits per character.
  const uint8_t Short[] = {0x01, 0x02, 0x03};
  NameValueToHex(Short, 3, Out);
  EXPECT_EQ(Text(Out), u"030201");
  const uint8_t Long[12] = {'A', 0, 'b', 0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(NameValueToHex(Long, 12, Out), 24u);
  EXPECT_EQ(Text(Out), u"004100620201040306050807");
}

TEST(ConfigStringText, DecodersReadEitherCase) {
  uint8_t Upper[4], Lower[4];
  EXPECT_EQ(DecodeHexNumber((const CHAR16 *)u"A1B2C3&", 100, Upper, 4), 6u);
  EXPECT_EQ(DecodeHexNumber((const CHAR16 *)u"a1b2c3", 100, Lower, 4), 6u);
  EXPECT_EQ(Bytes(Upper, Upper + 4), Bytes({0xC3, 0xB2, 0xA1, 0}));
  EXPECT_EQ(Bytes(Lower, Lower + 4), Bytes(Upper, Upper + 4));
  // An odd count: the first digit is the high byte's low nibble.
  uint8_t Odd[2];
  DecodeHexNumber((const CHAR16 *)u"123", 3, Odd, 2);
  EXPECT_EQ(Bytes(Odd, Odd + 2), Bytes({0x23, 0x01}));
  // More digits than the buffer: the low bytes are kept.
  uint8_t One;
  DecodeHexNumber((const CHAR16 *)u"FF01", 4, &One, 1);
  EXPECT_EQ(One, 0x01);
  uint8_t Chars[6] = {};
  EXPECT_EQ(DecodeHexCharacters((const CHAR16 *)u"00410062abc", 11, Chars, 6), 4u);  // last group incomplete
  EXPECT_EQ(Bytes(Chars, Chars + 4), Bytes({'A', 0, 'b', 0}));
  EXPECT_EQ(HexDigitRun((const CHAR16 *)u"09afAFg"), 6u);
}

TEST(ConfigStringText, AnswersMustHoldTheirFieldsInOrder) {
  struct Case {
    const char16_t *Answer;
    BOOLEAN NameValue;
    EFI_STATUS Want;
  } Cases[] = {
      {u"GUID=1&NAME=2&PATH=3&OFFSET=0&WIDTH=2&VALUE=01", FALSE, EFI_SUCCESS},
      {u"GUID=1&NAME=2&PATH=3&Speed=01", TRUE, EFI_SUCCESS},
      {u"GUID=1&NAME=2&PATH=3&Speed=01", FALSE, EFI_NOT_FOUND},
      {u"GUID=1&PATH=3&NAME=2&OFFSET=0&WIDTH=2&VALUE=01", FALSE, EFI_NOT_FOUND},
      {u"NAME=2&GUID=1&PATH=3", TRUE, EFI_NOT_FOUND},
      {u"XUID=1&NAME=2&PATH=3", TRUE, EFI_NOT_FOUND},  // the fields are there, the GUID is not first
      {u"GUID=1&NAME=2&PATH=3&WIDTH=2&OFFSET=0&VALUE=01", FALSE, EFI_NOT_FOUND},
      {u"", TRUE, EFI_NOT_FOUND},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(ValidateConfigString((const CHAR16 *)C.Answer, C.NameValue), C.Want)
        << std::string(C.Answer, C.Answer + std::char_traits<char16_t>::length(C.Answer));
  EXPECT_EQ(ValidateConfigString(nullptr, FALSE), EFI_NOT_FOUND);
}

class ConfigStringsTest : public StoreTest {
 protected:
  ConfigStringsTest() {
    host::SimDriverConfig C;
    C.VendorGuid = kFanGuid;
    C.HasController = true;
    C.ControllerNumber = 3;
    C.Strings = {{"en-US", {{1, u"Fan"}}}};
    Fan = std::make_unique<host::SimDriver>(C);
    Bytes Initial(16);
    for (size_t I = 0; I < Initial.size(); I++) Initial[I] = (uint8_t)(0xA0 + I);
    Fan->AddBufferStore(kFanStoreGuid, u"FanSetup", Initial);
    Fan->AddNameValueStore(kFanStoreGuid, {{u"Speed", 3}, {u"Label", 12}});
    EXPECT_EQ(Fan->Publish(), EFI_SUCCESS);
    LoadFixedVariables({{kFanStoreGuid, u"FanSetup", 0, 2, 0, 16},
                        {kFanStoreGuid, u"Speed", 0, 3, VARIABLE_FLAG_NAME_VALUE, 3},
                        {kFanStoreGuid, u"Label", 0, 3, VARIABLE_FLAG_NAME_VALUE, 12}});
    for (uint32_t I = 26; I <= 28; I++) GetVariableInfo(I)->HiiHandle = (UINT64)(UINTN)Fan->HiiHandle();
  }
  std::unique_ptr<host::SimDriver> Fan;
};

TEST_F(ConfigStringsTest, HeadersMatchTheRoutingSyntax) {
  UINTN Size = 10;
  CHAR16 Small[5];
  EXPECT_EQ(BuildConfigHeader(Small, &Size, &kFanStoreGuid, (const CHAR16 *)u"FanSetup", Fan->Handle()),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, (GetDevicePathSize(Fan->DevicePath()) + 2 * 8) * 4 + 100);
  std::u16string Want = host::hii::BuildConfigHeader(kFanStoreGuid, u"FanSetup", Fan->DevicePath());
  std::vector<CHAR16> Buffer(Size / 2);
  ASSERT_EQ(BuildConfigHeader(Buffer.data(), &Size, &kFanStoreGuid, (const CHAR16 *)u"FanSetup", Fan->Handle()),
            EFI_SUCCESS);
  EXPECT_EQ(Text(Buffer.data()), Want);
  EXPECT_EQ(Want, Fan->ConfigHeader(kFanStoreGuid, u"FanSetup"));

  CHAR16 *Header = nullptr;
  ASSERT_EQ(GetConfigHeader(GetVariableInfo(26), &Header, &Size), EFI_SUCCESS);
  EXPECT_EQ(Text(Header), Want);
  EXPECT_EQ(Size, (Want.size() + 1) * 2);
  ASSERT_EQ(AppendOffsetWidth(&Header, &Size, 0x1A, 2), EFI_SUCCESS);
  EXPECT_EQ(Text(Header), Want + u"&OFFSET=1a&WIDTH=2");
  FreePool(Header);
}

TEST_F(ConfigStringsTest, ReadsAskForTheirBlockAndDecodeTheAnswer) {
  static bool InsideCall;
  InsideCall = false;
  Fan->OnExtract = [](host::SimDriver &, const std::u16string &) {
    InsideCall = gVariableStore.ConfigCallbackActive;
    return EFI_SUCCESS;
  };
  VOID *Data = nullptr;
  UINT64 Width = 2;
  ASSERT_EQ(ReadNameValueVariable(GetVariableInfo(26), &Data, 4, &Width), EFI_SUCCESS);
  EXPECT_EQ(Width, 2u);
  EXPECT_EQ(Bytes((uint8_t *)Data, (uint8_t *)Data + 2), Bytes({0xA4, 0xA5}));
  FreePool(Data);
  ASSERT_FALSE(Fan->Extracts.empty());
  const std::u16string &Request = Fan->Extracts.back();
  EXPECT_EQ(Request.substr(Request.size() - 17), u"&OFFSET=4&WIDTH=2");
  EXPECT_TRUE(InsideCall);
  EXPECT_FALSE(gVariableStore.ConfigCallbackActive);

  ASSERT_EQ(Fan->Write(kFanStoreGuid, u"Label", {'A', 0, 'b', 0, 1, 2, 3, 4, 5, 6, 7, 8}), EFI_SUCCESS);
  Width = 12;
  ASSERT_EQ(ReadNameValueVariable(GetVariableInfo(28), &Data, 0, &Width), EFI_SUCCESS);
  EXPECT_EQ(Bytes((uint8_t *)Data, (uint8_t *)Data + 12), Bytes({'A', 0, 'b', 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  FreePool(Data);
  EXPECT_EQ(Fan->Extracts.back().substr(Fan->Extracts.back().size() - 6), u"&Label");

  // A driver that fails the request leaves no value.
  Fan->OnExtract = [](host::SimDriver &, const std::u16string &) { return EFI_DEVICE_ERROR; };
  Data = nullptr;
  EXPECT_EQ(ReadNameValueVariable(GetVariableInfo(27), &Data, 0, &Width), EFI_DEVICE_ERROR);
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(ReadNameValueVariable(nullptr, &Data, 0, &Width), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigStringsTest, WritesRouteResponsesInTheStoreFormats) {
  const uint8_t Three[] = {0x01, 0x02, 0x03};
  ASSERT_EQ(WriteNameValueVariable(GetVariableInfo(27), Three, 3), EFI_SUCCESS);
  EXPECT_NE(Fan->Routes.back().find(u"&Speed=030201&"), std::u16string::npos);
  const uint8_t Twelve[12] = {'A', 0, 'b', 0, 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(WriteNameValueVariable(GetVariableInfo(28), Twelve, 12), EFI_SUCCESS);
  EXPECT_NE(Fan->Routes.back().find(u"&Label=004100620201040306050807&"), std::u16string::npos);
  Bytes Stored;
  ASSERT_EQ(Fan->Read(kFanStoreGuid, u"Label", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored, Bytes(Twelve, Twelve + 12));

  Bytes Block(16, 0x5A);
  ASSERT_EQ(WriteNameValueVariable(GetVariableInfo(26), Block.data(), 16), EFI_SUCCESS);
  EXPECT_NE(Fan->Routes.back().find(u"&OFFSET=0&WIDTH=10&VALUE=5A5A"), std::u16string::npos);
  ASSERT_EQ(Fan->Read(kFanStoreGuid, u"FanSetup", &Stored), EFI_SUCCESS);
  EXPECT_EQ(Stored, Block);
}

// A value of up to 1 MiB is routed; a wider one is refused before any text is built.
TEST_F(ConfigStringsTest, RoutedValuesAreAtMostOneMebibyteWide) {
  Bytes Big(0x100001, 0x11);
  for (UINT64 Width : {(UINT64)0x100000, (UINT64)0x100001}) {
    size_t Before = Fan->Routes.size();
    EFI_STATUS Status = WriteNameValueVariable(GetVariableInfo(26), Big.data(), Width);
    if (Width <= 0x100000) {
      ASSERT_EQ(Fan->Routes.size(), Before + 1) << Width;
      EXPECT_NE(Fan->Routes.back().find(u"&OFFSET=0&WIDTH=100000&VALUE=1111"), std::u16string::npos);
    } else {
      EXPECT_EQ(Status, EFI_INVALID_PARAMETER);
      EXPECT_EQ(Fan->Routes.size(), Before) << Width;
    }
  }
  EXPECT_EQ(WriteNameValueVariable(GetVariableInfo(26), Big.data(), 0), EFI_INVALID_PARAMETER);
}

}  // namespace

namespace {

using namespace storetest;

TEST_F(ConfigStringsTest, AnswersDecodeTheSameInEitherCase) {
  struct Case {
    const char16_t *Answer;
    const char16_t *ValueName;
    UINT64 Width;
    Bytes Want;
    EFI_STATUS Status;
  } Cases[] = {
      {u"GUID=a&NAME=b&PATH=c&OFFSET=0&WIDTH=2&VALUE=ABCD", nullptr, 2, {0xCD, 0xAB}, EFI_SUCCESS},
      {u"GUID=a&NAME=b&PATH=c&OFFSET=0&WIDTH=2&VALUE=abcd", nullptr, 2, {0xCD, 0xAB}, EFI_SUCCESS},
      {u"GUID=a&NAME=b&PATH=c&OFFSET=0&WIDTH=4&VALUE=1", nullptr, 4, {1, 0, 0, 0}, EFI_SUCCESS},
      {u"GUID=a&NAME=b&PATH=c&OFFSET=0&WIDTH=1&VALUE=010203", nullptr, 1, {3, 2, 1}, EFI_SUCCESS},
      {u"GUID=a&NAME=b&PATH=c&Fan=1&Speed=0a0b&", u"Speed", 2, {0x0B, 0x0A}, EFI_SUCCESS},
      {u"GUID=a&NAME=b&PATH=c&Label=00410062&", u"Label", 10, {'A', 0, 'b', 0, 0, 0, 0, 0, 0, 0}, EFI_SUCCESS},
      {u"GUID=a&NAME=b&PATH=c&Speedy=01&", u"Speed", 2, {}, EFI_NOT_FOUND},
      {u"GUID=a&NAME=b&PATH=c&OFFSET=0&WIDTH=2", nullptr, 2, {}, EFI_NOT_FOUND},
      {u"GUID=a&NAME=b&PATH=c&OFFSET=0&WIDTH=2&VALUE=", nullptr, 0, {}, EFI_NOT_FOUND},
  };
  for (const Case &C : Cases) {
    VOID *Out = nullptr;
    UINT64 Width = C.Width;
    EXPECT_EQ(ParseConfigAnswer((const CHAR16 *)C.Answer, (const CHAR16 *)C.ValueName, &Out, &Width), C.Status);
    if (C.Status == EFI_SUCCESS) {
      ASSERT_NE(Out, nullptr);
      EXPECT_EQ(Bytes((uint8_t *)Out, (uint8_t *)Out + Width), C.Want);
    } else {
      EXPECT_EQ(Out, nullptr);
    }
    FreePool(Out);
  }
}

}  // namespace

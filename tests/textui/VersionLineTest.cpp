// The version line and the setup title line: the bounded template fill, the
// firmware's version record, and strings 3 and 4 in every language.
#include <string>

#include "TextUiFixture.h"
#include "efi/protocols/FirmwareInfo.h"
#include "engine/store/StoreExternals.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"
#include "textui/VersionLine.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace {

// The record the fake protocol answers with, and its status.
std::string gRecord;
EFI_STATUS gRecordStatus = EFI_SUCCESS;

EFI_STATUS EFIAPI GetRecord(UINT32 Id, CONST CHAR8 **Text, UINTN *Size) {
  if (Id != FIRMWARE_INFO_RECORD_VERSION) return EFI_NOT_FOUND;
  *Text = gRecord.data();
  *Size = gRecord.size();
  // Text and size are filled in even when the status is an error, so a caller that ignored the
  // status would find a complete record.
  return gRecordStatus;
}

// A missing string becomes visible text, so a comparison fails with a readable message instead of
// reading through null.
std::u16string Text(const CHAR16 *S) { return S != nullptr ? std::u16string((const char16_t *)S) : u"<none>"; }

class VersionLineTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    // The order matters: the database must exist before the package list is added, and that call
    // yields the system handle which the strings are read by.
    ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    ASSERT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &gHiiStrings.SystemHiiHandle),
              EFI_SUCCESS);
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);  // as start-up leaves them
    gStoreExternals.SetHiiStringForLanguage = SetHiiStringForLanguage;
    // These are globals that tests change, so each test starts from a good record again.
    gRecord = "5.13.0042.2019";
    gRecordStatus = EFI_SUCCESS;
  }
  void TearDown() override {
    // InfoHandle is set only when a test installed the protocol. Info is a member of the fixture,
    // so the interface must be withdrawn before the fixture goes.
    if (InfoHandle != nullptr) Bs->UninstallProtocolInterface(InfoHandle, &kInfoGuid, &Info);
    ResetLanguageCaches();
    TextUiTest::TearDown();
  }
  void InstallFirmwareInfo() {
    // With a null handle the boot service creates a new one and stores it in InfoHandle.
    ASSERT_EQ(Bs->InstallProtocolInterface(&InfoHandle, &kInfoGuid, EFI_NATIVE_INTERFACE, &Info), EFI_SUCCESS);
  }
  static std::u16string String(UINT16 Id, const char16_t *Language) {
    CHAR16 *S = GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Id, (const CHAR16 *)Language);
    std::u16string T = Text(S);
    // The returned string is the caller's to free, after its text has been copied.
    FreePool(S);
    return T;
  }
  // Fills a copy of Template with the room the callers give it.
  static std::u16string Filled(const std::u16string &Template, EFI_STATUS *Status) {
    // The template is filled in place, so the buffer gets ten spare characters. Reading the result
    // up to its terminator drops the unused ones.
    std::u16string Buffer = Template + std::u16string(10, u'\0');
    *Status = FillVersionFromFirmwareInfo((CHAR16 *)Buffer.data());
    return Text((const CHAR16 *)Buffer.data());
  }

  EFI_GUID kInfoGuid = FIRMWARE_INFO_PROTOCOL_GUID;
  FIRMWARE_INFO_PROTOCOL Info = {{nullptr, nullptr, nullptr}, GetRecord};
  EFI_HANDLE InfoHandle = nullptr;
};

const char16_t kLine[] = u"Version %x.%02x.%04x. Copyright (C) %04x KVT Computer Inc.";

TEST(VersionTemplateTest, OnlyTheExpectedPlaceholdersTakeValues) {
  // The values hold their decimal digits as hexadecimal, so %04x prints 0x2019 as 2019.
  const UINT32 Values[] = {5, 0x13, 0x42, 0x2019};
  struct Case {
    const char *What;
    std::u16string Template;
    // Count is the number of values and Room the size of the output in characters, terminator
    // included: a room of 12 leaves the 11 characters "Version 5.1".
    UINTN Count, Room;
    std::u16string Expected;
  } Cases[] = {
      {"the version line", kLine, 4, 80, u"Version 5.13.0042. Copyright (C) 2019 KVT Computer Inc."},
      {"other directives stay as they are", u"%s %S %d %a %g %r %X %5x %08x", 4, 80, u"%s %S %d %a %g %r %X %5x %08x"},
      {"%% is one %", u"100%% %x%", 4, 80, u"100% 5%"},
      {"placeholders past the values stay", u"%x-%02x-%04x", 2, 80, u"5-13-%04x"},
      {"a value wider than its placeholder", u"%02x %x", 4, 80, u"05 13"},
      {"cut to the room there is", kLine, 4, 12, u"Version 5.1"},
      {"an empty template", u"", 4, 80, u""},
  };
  for (const Case &C : Cases) {
    // The output starts full of # so that a missing terminator shows up as extra characters.
    std::u16string Out(C.Room, u'#');
    FormatVersionTemplate((CHAR16 *)Out.data(), C.Room, (const CHAR16 *)C.Template.c_str(), Values, C.Count);
    EXPECT_EQ(Text((const CHAR16 *)Out.data()), C.Expected) << C.What;
  }
}

TEST_F(VersionLineTest, TheFirmwaresRecordGivesTheDigitsReadAsHexadecimal) {
  EFI_STATUS Status;
  EXPECT_EQ(Filled(kLine, &Status), kLine);  // no protocol
  EXPECT_EQ(Status, EFI_NOT_FOUND);
  InstallFirmwareInfo();
  EXPECT_EQ(Filled(kLine, &Status), u"Version 5.13.0042. Copyright (C) 2019 KVT Computer Inc.");
  EXPECT_EQ(Status, EFI_SUCCESS);
  // A record must have all 14 characters; with 13 the template stays untouched.
  gRecord = "5.13.0042.201";  // one character short
  EXPECT_EQ(Filled(kLine, &Status), kLine);
  EXPECT_EQ(Status, EFI_VOLUME_CORRUPTED);
  // The good record is put back so that the status alone causes the next failure.
  gRecord = "5.13.0042.2019";
  gRecordStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(Filled(kLine, &Status), kLine);
  EXPECT_EQ(Status, EFI_DEVICE_ERROR);
}

TEST_F(VersionLineTest, EveryLanguageGetsTheVersionAndTheTitleItsYear) {
  // This call fills both strings: the version line takes all four values, the title only the year.
  FormatVersionString();  // without the protocol: the built-in version
  for (const char16_t *L : {u"en-US", u"fr-FR", u"ko-KR"}) {
    SCOPED_TRACE(host::Utf16ToUtf8(L));
    EXPECT_EQ(String(STRING_ID_VERSION_LINE, L), u"Version 2.17.1246. Copyright (C) 2019 KVT Computer Inc.");
    EXPECT_EQ(String(STRING_ID_SETUP_TITLE, L), u"KVT UEFI BIOS Utility  (C) 2019");
  }
}

TEST_F(VersionLineTest, UpdatingTheVersionLeavesTheTitleAlone) {
  InstallFirmwareInfo();
  gRecord = "3.04.0511.2024";
  UpdateVersionStrings();
  EXPECT_EQ(String(STRING_ID_VERSION_LINE, u"de-DE"), u"Version 3.04.0511. Copyright (C) 2024 KVT Computer Inc.");
  // FormatVersionString has not run in this test, so the title still has its placeholder, which
  // shows that the update did not write to it.
  EXPECT_EQ(String(STRING_ID_SETUP_TITLE, u"de-DE"), u"KVT UEFI BIOS Utility  (C) %04x");
}

}  // namespace

// A machine with HII services, a setup-data blob and the formset loader
// connected, for the tests of the form tables, the loader and the package
// changes: formsets built with the IFR builder and registered as drivers'
// package lists, a recording POST information box and console.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandAlone.h"
#include "../StoreFixture.h"
#include "IfrBuilder.h"
#include "PackageList.h"
#include "StringPackage.h"
#include "PostServicesProtocol.h"
#include "efi/HiiIfr.h"
#include "efi/protocols/DevicePathToText.h"
#include "engine/expr/ExprStack.h"
#include "engine/browser/FormBrowser.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/FormTables.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/PackageChanges.h"
#include "engine/store/StoreBytes.h"

namespace formstest {

using Bytes = std::vector<uint8_t>;
using storetest::StoreTest;

inline const EFI_GUID kFormsetA = {0x5A1E0001, 0x1111, 0x4A4A, {0x8A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kFormsetB = {0x5A1E0002, 0x2222, 0x4B4B, {0x8B, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kFormsetC = {0x5A1E0003, 0x3333, 0x4C4C, {0x8C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kFormsetD = {0x5A1E0004, 0x4444, 0x4D4D, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kListGuid = {0x5A1E00FF, 0x5555, 0x4E4E, {0x8E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
inline const EFI_GUID kSetupStore = {0x5A1E0100, 0x6666, 0x4F4F, {0x8F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

// A formset with a varstore and Forms forms (ids 1, 2, ...): form 1 links to
// every other form and each form holds Questions one-of questions.
inline Bytes SimpleFormset(const EFI_GUID &Guid, uint16_t Forms = 1, uint16_t Questions = 1, uint16_t Title = 0x10,
                           uint16_t FirstQuestion = 0x100) {
  hiitool::IfrBuilder B;
  B.FormSet(Guid, Title, Title + 1);
  B.VarStore(kSetupStore, 1, 64, "Setup");
  uint16_t Id = FirstQuestion;
  for (uint16_t F = 1; F <= Forms; F++) {
    B.Form(F, (uint16_t)(0x20 + F));
    if (F == 1)
      for (uint16_t G = 2; G <= Forms; G++) B.Ref({.Prompt = 0x30, .Help = 0x31, .Id = 0}, G);
    for (uint16_t Q = 0; Q < Questions; Q++, Id++)
      B.OneOf({.Prompt = 0x40, .Help = 0x41, .Id = Id, .VarStore = 1, .VarOffset = (uint16_t)(Q % 64)},
              EFI_IFR_NUMERIC_SIZE_1)
          .Option(0x42, EFI_IFR_OPTION_DEFAULT, hiitool::IfrValue::U8(0))
          .Option(0x43, 0, hiitool::IfrValue::U8(1))
          .End();
    B.End();
  }
  B.End();
  return B.Package();
}

// Control Index of blob page Page: its opcode and condition offsets.
inline void PatchBlobControl(Bytes &Blob, uint32_t Page, uint32_t Index, uint64_t Opcode, uint64_t Condition = 0) {
  SETUP_DATA_BLOB_HEADER H;
  memcpy(&H, Blob.data(), sizeof H);
  uint32_t PageAt;
  memcpy(&PageAt, Blob.data() + H.PageListOffset + 4 + 4 * Page, 4);
  uint32_t ControlAt;
  memcpy(&ControlAt, Blob.data() + PageAt + sizeof(PAGE_INFO) + 4 * Index, 4);
  uint8_t *C = Blob.data() + H.ControlTableOffset + ControlAt;
  memcpy(C + offsetof(CONTROL_INFO, Opcode), &Opcode, 8);
  memcpy(C + offsetof(CONTROL_INFO, Condition), &Condition, 8);
}

class FormsTest : public StoreTest {
 protected:
  FormsTest() {
    Forms() = this;
    ConnectFormsetLoading();
    EXPECT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  }
  ~FormsTest() override {
    ResetFormTables();
    FreeFormBuildBuffers();
    FreePackageChangeQueue();
    FreeExprStacks();  // the parser's scope stack lives in this machine's pool
    gFormBrowser.Accepted = nullptr;
    gFormBrowser.AcceptedCount = 0;
    gFormBrowser.FormSetGuid = nullptr;
    if (SavedConOut != nullptr) M.SystemTable()->ConOut = SavedConOut;
    Forms() = nullptr;
  }
  static FormsTest *&Forms() {
    static FormsTest *Current = nullptr;
    return Current;
  }

  void LoadBlobBytes(const Bytes &Blob) {
    ASSERT_EQ(blobtool::InstallEngineBlob(Blob), EFI_SUCCESS);
  }

  // The fixed variables and a main page of no controls.
  void LoadPlainBlob() {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = storetest::kMainFormset;
    S.Formsets = {{storetest::kMainFormset, 0, 0, 0}};
    S.Pages.push_back({});
    S.Variables = storetest::FixedVariables();
    LoadBlobBytes(blobtool::BuildBlob(S));
  }

  // Registers a package list of the forms package (and strings) for a new
  // driver handle with a device path of its own.
  EFI_HII_HANDLE Register(const Bytes &Forms, const hiitool::StringMap &Strings = {}, EFI_HANDLE *Driver = nullptr) {
    std::vector<Bytes> Packages = {Forms};
    if (!Strings.empty()) Packages.push_back(hiitool::BuildStringPackage("en-US", Strings));
    EFI_GUID Guid = kListGuid;
    Guid.Data1 += ++ListSerial;
    Bytes List = hiitool::BuildPackageList(Guid, Packages);
    EFI_HANDLE Handle = NewDriverHandle();
    EFI_HII_HANDLE Hii = nullptr;
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(),
                                                  Handle, &Hii),
              EFI_SUCCESS);
    if (Driver != nullptr) *Driver = Handle;
    return Hii;
  }
  // Replaces the forms of a registered list (a remove and an add notification).
  void Update(EFI_HII_HANDLE Hii, const Bytes &Forms) {
    Bytes List = hiitool::BuildPackageList(kListGuid, {Forms});
    EXPECT_EQ(host::HiiDatabase()->UpdatePackageList(host::HiiDatabase(), Hii, (EFI_HII_PACKAGE_LIST_HEADER *)List.data()),
              EFI_SUCCESS);
  }
  void Unregister(EFI_HII_HANDLE Hii) {
    EXPECT_EQ(host::HiiDatabase()->RemovePackageList(host::HiiDatabase(), Hii), EFI_SUCCESS);
  }

  // A handle carrying a vendor device path node numbered by the serial.
  EFI_HANDLE NewDriverHandle() {
    struct {
      EFI_DEVICE_PATH_PROTOCOL Vendor;
      EFI_GUID Guid;
      EFI_DEVICE_PATH_PROTOCOL End;
    } Path = {{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {20, 0}}, kListGuid, {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}}};
    Path.Guid.Data2 = (uint16_t)++PathSerial;
    Paths.push_back(Bytes((uint8_t *)&Path, (uint8_t *)&Path + sizeof Path));
    EFI_HANDLE Handle = nullptr;
    EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &PathGuid, EFI_NATIVE_INTERFACE, Paths.back().data()), EFI_SUCCESS);
    return Handle;
  }

  // Information boxes land in InfoBoxes; with FailBoxes the box fails.
  void InstallPostServices() {
    Post.PostShowTimedInfoBox = [](CHAR16 *Title, CHAR16 *Message, UINTN Seconds, EFI_EVENT *) EFIAPI -> EFI_STATUS {
      Forms()->InfoBoxes.push_back({(const char16_t *)Title, (const char16_t *)Message, Seconds});
      return Forms()->FailBoxes ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    };
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Post), EFI_SUCCESS);
  }
  // Console output lands in ConsoleText.
  void InstallConsole() {
    SavedConOut = M.SystemTable()->ConOut;
    memset(&ConOut, 0, sizeof ConOut);
    ConOut.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, CHAR16 *Text) EFIAPI -> EFI_STATUS {
      Forms()->ConsoleText += (const char16_t *)Text;
      return EFI_SUCCESS;
    };
    M.SystemTable()->ConOut = &ConOut;
  }
  // A device-path-to-text protocol that writes the host's text form.
  void InstallDevicePathText() {
    PathText.ConvertDevicePathToText = [](const EFI_DEVICE_PATH_PROTOCOL *Path, BOOLEAN, BOOLEAN) EFIAPI -> CHAR16 * {
      std::string Text = host::DevicePathToText(Path);
      CHAR16 *Out = (CHAR16 *)AllocateZeroPool((Text.size() + 1) * 2);
      for (size_t I = 0; Out != nullptr && I < Text.size(); I++) Out[I] = (CHAR16)(uint8_t)Text[I];
      return Out;
    };
    EFI_GUID Guid = EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID;
    EFI_HANDLE Handle = nullptr;
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &PathText), EFI_SUCCESS);
  }

  // The current tables.
  static uint32_t PageCount() { return gSetupData.PageList != nullptr ? gSetupData.PageList->Count : 0; }
  static PAGE_INFO *Page(uint32_t Index) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(Index, &P), EFI_SUCCESS);
    return P;
  }
  static CONTROL_INFO *PageControl(uint32_t PageIndex, uint32_t Index) { return GetPageControl(Page(PageIndex), Index); }
  // Pages of a handle, in order.
  static std::vector<uint32_t> PagesOf(EFI_HII_HANDLE Handle) {
    std::vector<uint32_t> Out;
    for (uint32_t P = 1; P < PageCount(); P++)
      if (Page(P)->HiiHandle == (UINT64)(UINTN)Handle) Out.push_back(P);
    return Out;
  }
  static const EFI_GUID *PageFormset(uint32_t PageIndex) {
    FORMSET_GUID_RECORD *R = GetFormsetRecord(Page(PageIndex)->FormsetIndex);
    return R != nullptr ? &R->FormsetGuid : nullptr;
  }
  static uint64_t StoredPageCount(bool *Exists = nullptr, uint32_t *Attributes = nullptr) {
    Bytes Data;
    uint32_t Attr = 0;
    bool Found = host::HostGetVariable(u"DynamicPageCount", storetest::kPageCountGuid, &Data, &Attr);
    if (Exists != nullptr) *Exists = Found && Data.size() == 8;
    if (Attributes != nullptr) *Attributes = Attr;
    uint64_t V = 0;
    if (Data.size() == 8) memcpy(&V, Data.data(), 8);
    return V;
  }

  struct InfoBox {
    std::u16string Title, Message;
    UINTN Seconds;
  };
  std::vector<InfoBox> InfoBoxes;
  bool FailBoxes = false;
  std::u16string ConsoleText;
  POST_SERVICES_PROTOCOL Post{};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL ConOut{};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *SavedConOut = nullptr;
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL PathText{};
  std::vector<Bytes> Paths;
  uint32_t ListSerial = 0;
  uint32_t PathSerial = 0;
};

}  // namespace formstest

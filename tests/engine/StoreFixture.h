// A machine with HII services and a setup-data blob installed straight into
// the engine's tables, for the tests of the variable store, the defaults and
// the exit actions. Fakes for the boot list, the language table and the
// confirmation box are plugged into the store's external slots.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "StandAlone.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "EngineFixture.h"
#include "SetupGuids.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "core/Variables.h"
#include "efi/Guids.h"
#include "engine/store/Defaults.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/SaveActions.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace storetest {

using Bytes = std::vector<uint8_t>;

inline const EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
inline const EFI_GUID kSetupGuid = SETUP_VARIABLE_GUID;
inline const EFI_GUID kPasswordGuid = ELBZOP_SETUP_VARIABLE_GUID;
inline const EFI_GUID kDriveGuid = {0x3DD0DE67, 0x02D7, 0x4129, {0x91, 0x4A, 0x9F, 0x37, 0x7C, 0xC3, 0x4B, 0x0D}};
inline const EFI_GUID kLegacyGuid = LEGACY_DEV_ORDER_GUID;
inline const EFI_GUID kMainFormset = kTestFormsetGuid;
inline const EFI_GUID kPageCountGuid = DYNAMIC_PAGE_COUNT_GUID;
// A fan driver's variable and its varstore, for the tests of other drivers' stores.
inline const EFI_GUID kFanGuid = {0x5C1A8C4E, 0x31F1, 0x4E6D, {0x8B, 0x3A, 0x10, 0x22, 0x9E, 0x51, 0x7A, 0x01}};
inline const EFI_GUID kFanStoreGuid = {0x1D0E3C72, 0x9A41, 0x4B3F, {0xA2, 0x8C, 0x55, 0x1E, 0x7D, 0x90, 0x33, 0x02}};

// The fixed variables 0 to 25 as the sample board lists them: slots without a
// role are cache-only and never written.
inline std::vector<blobtool::VariableSpec> FixedVariables() {
  std::vector<blobtool::VariableSpec> V(26);
  for (unsigned I = 0; I < V.size(); I++) {
    V[I].Guid = kSetupGuid;
    V[I].Name = u"Slot" + std::u16string(1, char16_t(u'A' + I));
    V[I].Flags = VARIABLE_FLAG_NEVER_WRITTEN | VARIABLE_FLAG_CACHE_ONLY;
  }
  V[0] = {kSetupGuid, u"Setup", 7, 1, VARIABLE_FLAG_PLAIN_NVRAM, 32};
  V[1] = {kGlobal, u"PlatformLang", 7, 0, 0, 0};
  V[2] = {kGlobal, u"Timeout", 7, 0, 0, 2};
  V[3] = {kSetupGuid, u"UserDefaults", 7, 0, 0, 0};
  V[4] = {kSetupGuid, u"BoardItems", 7, 0, 0, 4};
  V[5] = {kPasswordGuid, u"ELBZOPSetup", 7, 0, 0, 81};
  V[6] = {kDriveGuid, u"IDESecDev", 7, 0, 0, 16};
  V[7] = {kGlobal, u"BootOrder", 7, 0, 0, 0};
  V[8] = {kLegacyGuid, u"LegacyDevOrder", 7, 0, 0, 0};
  V[15].Size = 2;
  V[18] = {kPageCountGuid, u"DynamicPageCount", 3, 0, VARIABLE_FLAG_PLAIN_NVRAM, 8};
  V[23] = {kGlobal, u"DriverOrder", 7, 0, 0, 0};
  return V;
}

inline Bytes Ascii(const char *S) { return Bytes(S, S + strlen(S) + 1); }

// Boot#### contents: attributes, path length, description, a path and data.
inline Bytes LoadOption(uint32_t Attributes, const Bytes &Path = {0x7F, 0xFF, 4, 0}) {
  Bytes B(6, 0);
  memcpy(B.data(), &Attributes, 4);
  uint16_t Length = (uint16_t)Path.size();
  memcpy(B.data() + 4, &Length, 2);
  for (char16_t C : std::u16string(u"Disk")) B.insert(B.end(), {(uint8_t)C, 0});
  B.insert(B.end(), {0, 0});
  B.insert(B.end(), Path.begin(), Path.end());
  return B;
}

inline Bytes Words(std::initializer_list<uint16_t> W) {
  Bytes B;
  for (uint16_t V : W) B.insert(B.end(), {(uint8_t)V, (uint8_t)(V >> 8)});
  return B;
}

// A question opcode: header, prompt 1, help 2, the question id, varstore 1,
// the offset and the question flags, then Tail (the opcode's own fields).
inline Bytes QuestionOp(uint8_t Op, uint16_t Id, uint16_t Offset, uint8_t Flags, const Bytes &Tail, bool Scope = false) {
  Bytes B = {Op, 0, 1, 0, 2, 0, (uint8_t)Id, (uint8_t)(Id >> 8), 1, 0, (uint8_t)Offset, (uint8_t)(Offset >> 8), Flags};
  B.insert(B.end(), Tail.begin(), Tail.end());
  B[1] = (uint8_t)(B.size() | (Scope ? 0x80 : 0));
  return B;
}
// A one-byte ONE_OF (flags, min, max, step) without options.
inline Bytes OneOfOp(uint16_t Id, uint16_t Offset, uint8_t Flags = 0) {
  return QuestionOp(EFI_IFR_ONE_OF_OP, Id, Offset, Flags, {0, 0, 0, 0});
}

class StoreTest : public EngineTest {
 protected:
  StoreTest() {
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    ResetStoreExternals();
    Self() = this;
    gStoreExternals.LanguageCount = [](VOID) EFIAPI -> UINTN { return Self()->Languages.size(); };
    gStoreExternals.LanguageCode = [](UINTN I) EFIAPI -> const CHAR8 * {
      return I < Self()->Languages.size() ? Self()->Languages[I].c_str() : nullptr;
    };
    gStoreExternals.ShowConfirmBox = [](UINT16 Title, UINT16 Text) EFIAPI -> UINTN {
      Self()->Boxes.push_back({Title, Text});
      return Self()->BoxAnswer;
    };
    gStoreExternals.BootOptionList = [](VOID) EFIAPI -> const BOOT_OPTION_LIST * {
      return Self()->HaveBootList ? &Self()->BootList : nullptr;
    };
    gStoreExternals.DriverOptionList = [](VOID) EFIAPI -> const BOOT_OPTION_LIST * {
      return Self()->HaveDriverList ? &Self()->DriverList : nullptr;
    };
  }
  ~StoreTest() override {
    ResetStoreExternals();
    Self() = nullptr;
  }

  static StoreTest *&Self() {
    static StoreTest *Current = nullptr;
    return Current;
  }

  // Installs a blob as if start-up had read it from the driver's file.
  void LoadBlob(const blobtool::BlobSpec &Desc) {
    ASSERT_EQ(blobtool::InstallEngineBlob(blobtool::BuildBlob(Desc)), EFI_SUCCESS);
  }

  // The fixed variables alone, with one page of no controls.
  void LoadFixedVariables(std::vector<blobtool::VariableSpec> Extra = {}) {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}};
    S.Pages.push_back({});
    S.Variables = FixedVariables();
    S.Variables.insert(S.Variables.end(), Extra.begin(), Extra.end());
    LoadBlob(S);
  }

  // A control of the installed blob, with its opcode pointed at Opcode.
  CONTROL_INFO *Control(uint32_t Page, uint32_t Index, const uint8_t *Opcode = nullptr) {
    PAGE_INFO *P = nullptr;
    EXPECT_EQ(GetPageInfo(Page, &P), EFI_SUCCESS);
    CONTROL_INFO *C = GetPageControl(P, Index);
    if (C != nullptr && Opcode != nullptr) C->Opcode = (UINT64)(UINTN)Opcode;
    return C;
  }
  void SetPageHandle(uint32_t Page, EFI_HII_HANDLE Handle) {
    PAGE_INFO *P = nullptr;
    ASSERT_EQ(GetPageInfo(Page, &P), EFI_SUCCESS);
    P->HiiHandle = (UINT64)(UINTN)Handle;
    for (uint32_t I = 0; I < P->ControlCount; I++) GetPageControl(P, I)->HiiHandle = P->HiiHandle;
  }

  static void Put(const std::u16string &Name, const EFI_GUID &Guid, const Bytes &Data, UINT32 Attributes = 7) {
    ASSERT_EQ(host::HostSetVariable(Name, Guid, Attributes, Data), EFI_SUCCESS);
  }
  static Bytes Get(const std::u16string &Name, const EFI_GUID &Guid, bool *Exists = nullptr) {
    Bytes Data;
    bool Found = host::HostGetVariable(Name, Guid, &Data);
    if (Exists != nullptr) *Exists = Found;
    return Data;
  }
  static Bytes Cached(uint32_t Index) {
    const SETUP_VARIABLE_ARRAY &C = gVariableStore.SetupVariableCache;
    if (C.Entries == nullptr || Index >= C.Count || C.Entries[Index].Buffer == nullptr) return {};
    const uint8_t *B = (const uint8_t *)C.Entries[Index].Buffer;
    return Bytes(B, B + C.Entries[Index].Size);
  }
  static Bytes CopyEntry(const SETUP_VARIABLE_ARRAY &C, uint32_t Index) {
    if (C.Entries == nullptr || Index >= C.Count || C.Entries[Index].Buffer == nullptr) return {};
    const uint8_t *B = (const uint8_t *)C.Entries[Index].Buffer;
    return Bytes(B, B + C.Entries[Index].Size);
  }

  // The phase signals sent since the machine started, by name, in order.
  static std::vector<std::string> Signals() {
    static const std::pair<EFI_GUID, const char *> kKnown[] = {
        {BEFORE_SAVE_SIGNAL_GUID, "before-save"},       {AFTER_SAVE_SIGNAL_GUID, "after-save"},
        {BOOT_ORDER_CHANGED_SIGNAL_GUID, "boot-order"}, {CHANGES_DISCARDED_SIGNAL_GUID, "discarded"},
        {DEFAULTS_LOADED_SIGNAL_GUID, "defaults-loaded"},
    };
    std::vector<std::string> Out;
    for (const std::string &Line : host::TraceLinesOfKind("install"))
      for (const auto &[Guid, Name] : kKnown)
        if (Line.find(host::GuidToText(Guid)) != std::string::npos) Out.push_back(Name);
    return Out;
  }

  // Boot options with the given numbers and attributes, Boot#### stored.
  void MakeBootList(const std::vector<std::pair<uint16_t, uint32_t>> &Options, uint16_t Marker = 0xFFFF) {
    BootRecords.clear();
    for (auto [Number, Attributes] : Options) {
      BOOT_OPTION_RECORD R{};
      R.OptionNumber = Number;
      R.Attributes = Attributes;
      BootRecords.push_back(R);
      char16_t Name[9];
      for (int I = 0; I < 4; I++) Name[4 + I] = u"0123456789ABCDEF"[(Number >> (12 - 4 * I)) & 0xF];
      Name[0] = 'B', Name[1] = 'o', Name[2] = 'o', Name[3] = 't', Name[8] = 0;
      Put(std::u16string(Name), kGlobal, LoadOption(Attributes));
    }
    BootList = {BootRecords.data(), (UINT32)BootRecords.size(), Marker};
    HaveBootList = true;
  }

  std::vector<std::string> Languages = {"en-US", "fr-FR", "de-DE"};
  std::vector<std::pair<UINT16, UINT16>> Boxes;
  UINTN BoxAnswer = CONFIRM_BOX_YES;
  std::vector<BOOT_OPTION_RECORD> BootRecords;
  BOOT_OPTION_LIST BootList{};
  bool HaveBootList = false;
  BOOT_OPTION_LIST DriverList{};
  bool HaveDriverList = false;
};

}  // namespace storetest

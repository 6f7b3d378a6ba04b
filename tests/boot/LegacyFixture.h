// A machine with the engine's variable list (boot order 7, legacy order 8,
// the counts 11, 12, 15 and 22, driver order 23), a Legacy BIOS and helpers
// that write load options, orders and legacy orders to NVRAM.
#pragma once
#include <string>
#include <vector>

#include "BlobBuilder.h"
#include "BootFixture.h"
#include "BootTestOptions.h"
#include "EngineBlob.h"
#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "boot/PostServices.h"
#include "boot/BootOptions.h"
#include "boot/LegacyOrder.h"
#include "core/LegacyBios.h"
#include "core/Variables.h"
#include "efi/Guids.h"
#include "engine/store/VariableStore.h"

namespace legacytest {

inline const char *const kBlob = R"(
blob main-formset=47A9B926-8022-4C21-B5C7-92C8442D1418
variable index=0 name=Slot0 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=1 name=Slot1 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=2 name=Slot2 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=3 name=Slot3 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=4 name=Slot4 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=5 name=Slot5 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=6 name=Slot6 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=7 name=BootOrder guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C
variable index=8 name=LegacyDevOrder guid=A56074DB-65FE-45F7-BD21-2D2BDD8E9652
variable index=9 name=Slot9 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=10 name=Slot10 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=11 name=Slot11 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=12 name=Slot12 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=13 name=Slot13 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=14 name=Slot14 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=15 name=Slot15 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=16 name=Slot16 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=17 name=Slot17 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=18 name=Slot18 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=19 name=Slot19 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=20 name=Slot20 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=21 name=Slot21 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=22 name=Slot22 guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=2 flags=0x6
variable index=23 name=DriverOrder guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C
page
)";

inline EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
inline EFI_GUID kLegacyGuid = LEGACY_DEV_ORDER_GUID;
inline EFI_GUID kBootManagerGuid = BOOT_MANAGER_VARIABLE_GUID;

// A BBS node of Type, then the end node.
inline std::vector<uint8_t> BbsPath(uint16_t Type) {
  std::vector<uint8_t> P = {BBS_DEVICE_PATH, BBS_BBS_DP};
  Put16(P, 12);
  Put16(P, Type);
  Put16(P, 0);
  P.insert(P.end(), {'B', 'B', 'S', 0, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return P;
}

// One group record: type, length, entries.
inline std::vector<uint8_t> Group(uint32_t Type, const std::vector<uint16_t> &Entries) {
  std::vector<uint8_t> G;
  Put32(G, Type);
  Put16(G, (uint16_t)(2 + 2 * Entries.size()));
  for (uint16_t E : Entries) Put16(G, E);
  return G;
}

inline std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>> &Parts) {
  std::vector<uint8_t> All;
  for (const auto &P : Parts) All.insert(All.end(), P.begin(), P.end());
  return All;
}

class LegacyTest : public BootTest {
 protected:
  LegacyTest() {
    blobtool::BlobSpec Desc = blobtool::ParseBlobDescription(kBlob, "legacy");
    EXPECT_EQ(blobtool::InstallEngineBlob(blobtool::BuildBlob(Desc)), EFI_SUCCESS);
  }
  ~LegacyTest() override {
    FreeBootOptions();
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
  }
  // Empty data deletes the variable, whether it was there or not.
  void Set(const char16_t *Name, const std::vector<uint8_t> &Data, EFI_GUID *Guid = &kGlobal) {
    if (Data.empty()) {
      M.RuntimeServices()->SetVariable((CHAR16 *)Name, Guid, 7, 0, nullptr);
      return;
    }
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, Guid, 7, Data.size(), (VOID *)Data.data()),
              EFI_SUCCESS);
  }
  void SetOrder(const std::vector<uint16_t> &Order) {
    std::vector<uint8_t> B;
    for (uint16_t V : Order) Put16(B, V);
    Set(u"BootOrder", B);
  }
  void SetLegacyOrder(const std::vector<uint8_t> &Order) { Set(u"LegacyDevOrder", Order, &kLegacyGuid); }
  std::vector<uint8_t> Read(const char16_t *Name, EFI_GUID *Guid = &kGlobal) {
    std::vector<uint8_t> B(4096);
    UINTN Size = B.size();
    if (M.RuntimeServices()->GetVariable((CHAR16 *)Name, Guid, nullptr, &Size, B.data()) != EFI_SUCCESS) return {};
    B.resize(Size);
    return B;
  }
  std::vector<uint16_t> Order() {
    std::vector<uint8_t> B = Read(u"BootOrder");
    std::vector<uint16_t> O;
    for (size_t I = 0; I + 1 < B.size(); I += 2) O.push_back((uint16_t)(B[I] | (B[I + 1] << 8)));
    return O;
  }
  std::vector<uint8_t> Cached(uint32_t Index) {
    const SETUP_VARIABLE_ARRAY &C = gVariableStore.SetupVariableCache;
    if (C.Entries == nullptr || Index >= C.Count || C.Entries[Index].Buffer == nullptr) return {};
    const auto *P = (const uint8_t *)C.Entries[Index].Buffer;
    return std::vector<uint8_t>(P, P + C.Entries[Index].Size);
  }
  // The POST services protocol, for the menus and boxes that locate it.
  void InstallPostServices() {
    EFI_HANDLE Handle = nullptr;
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gPostServicesProtocol), EFI_SUCCESS);
  }
  // The cache built, then the lists with the rebuilt orders.
  void Enumerate() {
    ASSERT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  }
};

}  // namespace legacytest

// The board's handlers on setup data: the secure-boot pages made top-level
// pages, the CSM setting kept consistent with secure boot when setup saves,
// the count of saves, the load-defaults request, and the TPM's capabilities
// and PCR banks copied into setup.
#include "BoardPlatform.h"
#include "Hardware.h"
#include "SetupGuids.h"
#include "boot/BoardSetupData.h"
#include "boot/SetupVariables.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"

constinit BoardSetupDataState gBoardSetupData = {};

namespace {

struct BOARD_PAGE_ROW {
  EFI_GUID FormsetGuid;
  UINT16 FormId;
  UINT64 HiiHandle;  // 0: any
};

#define SECURE_BOOT_PAGE(FormId) {SECURE_KEY_FORMSET_GUID, FormId, 0}

const BOARD_PAGE_ROW BoardPageTopLevelTable[] = {
    SECURE_BOOT_PAGE(0x2713), SECURE_BOOT_PAGE(0x2714), SECURE_BOOT_PAGE(0x2719), SECURE_BOOT_PAGE(0x271A),
    SECURE_BOOT_PAGE(0x271D), SECURE_BOOT_PAGE(0x271F), SECURE_BOOT_PAGE(0x2721), SECURE_BOOT_PAGE(0x2722),
    {},
};

const BOARD_PAGE_ROW BoardPageFlagTable[] = {
    SECURE_BOOT_PAGE(0x2711),
    SECURE_BOOT_PAGE(0x2723),
    {{0x941BC855, 0xBF7E, 0x4FCB, {0x88, 0x2F, 0x7A, 0xEA, 0xD1, 0x5C, 0x9D, 0x47}}, 0, 0},
    {},
};

// Setup's bytes this code reads and writes.
#define SETUP_SIZE 456
#define SETUP_TPM_SUPPORT 40
#define SETUP_CSM_OVERRIDE 438
#define SETUP_CSM 439
#define SETUP_CSM_RULE_FIRST 444
#define CSM_ON 1
#define CSM_OFF 2
const UINT8 kCsmRuleBytes[5] = {0, 5, 5, 2, 5};

#define TPM_ACCESS_REGISTER 0xFED40000ULL
#define PCR_BITMAP_MAX 20

BOOLEAN IsEndRow(const BOARD_PAGE_ROW &Row) {
  static const BOARD_PAGE_ROW Zero = {};
  return CompareMem(&Row, &Zero, sizeof Row) == 0;
}

BOOLEAN PageMatches(const PAGE_INFO *Page, const BOARD_PAGE_ROW &Row) {
  if (Page->FormId != Row.FormId || (Row.HiiHandle != 0 && Row.HiiHandle != Page->HiiHandle)) return FALSE;
  const FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
  return Formset != NULL && CompareMem(&Formset->FormsetGuid, &Row.FormsetGuid, sizeof(EFI_GUID)) == 0;
}

template <class F>
VOID ForEachMatchingPage(const BOARD_PAGE_ROW *Table, F Apply) {
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (const BOARD_PAGE_ROW *Row = Table; !IsEndRow(*Row); Row++)
    for (UINT32 I = 0; I < Count; I++) {
      PAGE_INFO *Page = NULL;
      if (!EFI_ERROR(GetPageInfo(I, &Page)) && PageMatches(Page, *Row)) Apply(Page);
    }
}

// The cached buffer of a setup variable by name, when it holds Needed bytes.
UINT8 *CachedVariable(const CHAR16 *Name, EFI_GUID Guid, UINT64 Needed) {
  VOID *Buffer = NULL;
  UINT64 Size = 0;
  if (EFI_ERROR(FindSetupVariableByName(Name, &Guid, &Buffer, &Size)) || Buffer == NULL || Size < Needed) return NULL;
  return (UINT8 *)Buffer;
}

VOID DeleteVariable(const CHAR16 *Name, EFI_GUID Guid) {
  EFI_STATUS Status = Rt()->SetVariable((CHAR16 *)Name, &Guid, 0, 0, NULL);
  if (Status != EFI_NOT_FOUND) LOG_IF_FAILED(Status);
}

VOID CloseFixupEvent(VOID) {
  if (gBoardSetupData.CsmFixupEvent == NULL) return;
  LOG_IF_FAILED(Bs()->CloseEvent(gBoardSetupData.CsmFixupEvent));
  gBoardSetupData.CsmFixupEvent = NULL;
}

}  // namespace

VOID EFIAPI ResetBoardSetupDataState(VOID) { gBoardSetupData = {}; }

VOID EFIAPI FreeBoardSetupDataState(VOID) {
  CloseFixupEvent();
  ResetBoardSetupDataState();
}

VOID EFIAPI ApplyBoardItemTables(VOID) {
  ForEachMatchingPage(BoardPageTopLevelTable, [](PAGE_INFO *Page) { Page->ParentPageIndex = 0; });
  ForEachMatchingPage(BoardPageFlagTable, [](PAGE_INFO *Page) {
    Page->Flags = (Page->Flags | PAGE_FLAG_DYNAMIC_TOP) & ~(UINT32)PAGE_FLAG_UNKNOWN_FORMSET;
  });
}

VOID EFIAPI CsmPolicyHook(VOID) {
  BoardSetupDataState &S = gBoardSetupData;
  EFI_GUID SetupGuid = SETUP_VARIABLE_GUID;
  // 1.
  DeleteVariable(u"VgaNotFoundFlag", SetupGuid);
  // 2.
  UINT8 Setup[SETUP_SIZE];
  UINTN Size = sizeof Setup;
  EFI_STATUS Status = Rt()->GetVariable((CHAR16 *)u"Setup", &SetupGuid, NULL, &Size, Setup);
  S.CsmAtEntry = !EFI_ERROR(Status) && Size > SETUP_CSM ? Setup[SETUP_CSM] : CSM_ON;
  // 3.
  UINT8 Force = 0;
  Size = sizeof Force;
  Status = Rt()->GetVariable((CHAR16 *)u"ForceCsmEnable", &SetupGuid, NULL, &Size, &Force);
  S.ForceCsmEnable = Status == EFI_SUCCESS || Status == EFI_BUFFER_TOO_SMALL;
  // 4. One fixup per save: an earlier entry's that no save used is replaced.
  CloseFixupEvent();
  EFI_GUID BeforeSave = BEFORE_SAVE_SIGNAL_GUID;
  Status = Bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CsmBootOrderFixup, NULL, &S.CsmFixupEvent);
  if (!EFI_ERROR(Status)) Status = Bs()->RegisterProtocolNotify(&BeforeSave, S.CsmFixupEvent, &S.CsmFixupRegistration);
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "CSM policy: no fixup before the save: %r\n", Status);
    CloseFixupEvent();
  }
}

VOID EFIAPI CsmBootOrderFixup(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  BoardSetupDataState &S = gBoardSetupData;
  // 1. It runs once.
  CloseFixupEvent();
  // 2.
  UINT8 *Setup = CachedVariable(u"Setup", SETUP_VARIABLE_GUID, SETUP_CSM_RULE_FIRST + sizeof kCsmRuleBytes);
  UINT8 *SecureBoot = CachedVariable(u"SecureBootSetup", SECURE_KEY_FORMSET_GUID, 1);
  if (Setup == NULL || SecureBoot == NULL) return;
  // 3.
  UINT8 Override = Setup[SETUP_CSM_OVERRIDE];
  if (Override != 0) {
    Setup[SETUP_CSM] = Override;
  } else {
    Setup[SETUP_CSM] = SecureBoot[0] == 1 ? CSM_OFF : CSM_ON;
    CopyMem(Setup + SETUP_CSM_RULE_FIRST, kCsmRuleBytes, sizeof kCsmRuleBytes);
  }
  // 4.
  if (Override == 0 && S.ForceCsmEnable) Setup[SETUP_CSM] = CSM_ON;
  // 5. CSM switched on by this save: the default orders no longer fit.
  if (S.CsmAtEntry == CSM_OFF && Setup[SETUP_CSM] == CSM_ON) {
    DebugLog(DEBUG_INFO, "CSM switched on: the default boot orders go\n");
    DeleteVariable(u"DefaultBootOrder", DEFAULT_BOOT_ORDER_GUID);
    DeleteVariable(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID);
  }
}

VOID EFIAPI IncrementUpdateCount(VOID) {
  EFI_GUID Guid = SET_UPDATE_COUNT_VARIABLE_GUID;
  UINT32 Count = 0;
  UINTN Size = sizeof Count;
  if (EFI_ERROR(Rt()->GetVariable((CHAR16 *)u"SetUpdateCountVar", &Guid, NULL, &Size, &Count)) || Size != sizeof Count)
    Count = 0;
  Count++;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"SetUpdateCountVar", &Guid,
                                  EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                      EFI_VARIABLE_RUNTIME_ACCESS,
                                  sizeof Count, &Count));
}

VOID EFIAPI LoadDefaultsHook(VOID *DefaultsCopy, VOID *Box) {
  if (DefaultsCopy == NULL) return;
  LoadDefaults((SETUP_VARIABLE_ARRAY *)DefaultsCopy, (const CONFIRM_BOX *)Box);
}

VOID EFIAPI ApplyPcrBitmap(VOID) {
  UINT8 *Setup = CachedVariable(u"Setup", SETUP_VARIABLE_GUID, SETUP_TPM_SUPPORT + 1);
  if (Setup == NULL) return;
  UINT8 TpmAbsent = Setup[SETUP_TPM_SUPPORT] != 0 && MmioRead8(TPM_ACCESS_REGISTER) == 0xFF ? 1 : 0;
  EFI_GUID InfoGuid = TPM_INFO_PROTOCOL_GUID;
  const UINT8 *Info = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&InfoGuid, NULL, (VOID **)&Info)) || Info == NULL) return;
  UINT8 Record[TPM_INFO_RECORD_SIZE];
  CopyMem(Record, Info, sizeof Record);
  UINT32 Banks = 0;
  CopyMem(&Banks, Record + TPM_INFO_BANK_MASK, sizeof Banks);
  EFI_GUID PcrGuid = PCR_BITMAP_VARIABLE_GUID;
  UINT8 Pcr[PCR_BITMAP_MAX] = {};
  UINTN Size = sizeof Pcr;
  if (EFI_ERROR(Rt()->GetVariable((CHAR16 *)u"PCRBitmap", &PcrGuid, NULL, &Size, Pcr)) || Size == 0) Pcr[0] = 0;
  const struct {
    UINT8 Offset, Value;
  } Bytes[] = {
      {20, Record[19]},         {17, Record[3]},          {9, Record[4]},           {16, Record[8]},
      {10, Record[9]},          {11, Record[10]},         {12, Record[11]},         {14, Record[12]},
      {15, Record[13]},         {19, Record[14]},         {18, TpmAbsent},          {28, (UINT8)(Pcr[0] & 0x01)},
      {29, (UINT8)(Pcr[0] & 0x02)}, {30, (UINT8)(Pcr[0] & 0x04)}, {31, (UINT8)(Pcr[0] & 0x08)},
      {32, (UINT8)(Pcr[0] & 0x10)}, {25, Record[23]},       {33, (UINT8)(Banks & 0x01)},
      {34, (UINT8)(Banks & 0x02)}, {35, (UINT8)(Banks & 0x04)}, {36, (UINT8)(Banks & 0x08)},
      {37, (UINT8)((Banks >> 4) & 1)},
  };
  for (const auto &B : Bytes) LOG_IF_FAILED(SetVariableValue(0, B.Offset, 1, &B.Value));
}

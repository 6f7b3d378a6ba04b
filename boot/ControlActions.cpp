// Running the action of a special setup control.
#include "boot/ControlActions.h"

#include "boot/Handshake.h"
#include "engine/core/DebugLog.h"
#include "engine/health/DriverHealth.h"
#include "engine/core/DriverLib.h"
#include "engine/config/QuestionValues.h"
#include "engine/store/SaveActions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"
#include "textui/ScreenBuffer.h"

SpecialActionExternals gSpecialActionExternals;

const BOARD_ACTION_ROW gBoardActionTable[] = {
    {BOARD_ACTION_FIRMWARE_UPDATE, &SpecialActionExternals::LaunchJxFlash},
    {BOARD_ACTION_SAVE_AND_EXIT, &SpecialActionExternals::ConfirmSaveAndExit},
    {BOARD_ACTION_EXIT_WITHOUT_SAVING, &SpecialActionExternals::ConfirmExitWithoutSaving},
    {BOARD_ACTION_SAVE_EXIT_POPUP, &SpecialActionExternals::ShowSaveExitPopup},
    {BOARD_ACTION_RESET_WITHOUT_SAVING, &SpecialActionExternals::ConfirmResetWithoutSaving},
    {BOARD_ACTION_SAVE_VALUES, &SpecialActionExternals::ConfirmSaveSetupValues},
    {BOARD_ACTION_LOAD_PREVIOUS_VALUES, &SpecialActionExternals::ConfirmLoadPreviousValues},
    {BOARD_ACTION_LOAD_OPTIMIZED_DEFAULTS, &SpecialActionExternals::ConfirmLoadOptimizedDefaults},
    {BOARD_ACTION_SAVE_USER_DEFAULTS, &SpecialActionExternals::ConfirmSaveUserDefaults},
    {BOARD_ACTION_RESTORE_USER_DEFAULTS, &SpecialActionExternals::ConfirmRestoreUserDefaults},
    {BOARD_ACTION_END, NULL},
};

namespace {

// What a run of the action did to the screen and how it went.
struct ActionRun {
  CONTROL_INFO *Control;
  const UINT8 *Record;
  UINT16 Value;
  BOOLEAN ConsoleCleared;
  BOOLEAN Failed;     // a launch failed
  BOOLEAN Succeeded;  // a launch, or leaving or keeping setup instead
};

UINT32 ReadRecordUint32(const UINT8 *At) {
  return (UINT32)At[0] | ((UINT32)At[1] << 8) | ((UINT32)At[2] << 16) | ((UINT32)At[3] << 24);
}

// A character of the path field; records need not be aligned for CHAR16.
CHAR16 PathChar(const UINT8 *Record, UINTN Position) {
  const UINT8 *At = Record + SPECIAL_RECORD_PATHS_OFFSET + 2 * Position;
  return (CHAR16)(At[0] | (At[1] << 8));
}

// The console cleared white on black before something takes the screen.
VOID ClearConsole(ActionRun *Run) {
  Run->ConsoleCleared = TRUE;
  if (St() == NULL || St()->ConOut == NULL) return;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St()->ConOut;
  Out->EnableCursor(Out, FALSE);
  Out->SetAttribute(Out, EFI_TEXT_ATTR(EFI_WHITE, EFI_BLACK));
  Out->ClearScreen(Out);
}

// A reset pending after setup turns a launch into save-and-exit; setup
// asked to stay open skips it. TRUE when either applied.
BOOLEAN LaunchShortCut(ActionRun *Run) {
  if (gSaveActions.SetupResetRequired) {
    // The text application whose exit flag takes the result is never created
    // here; the save sets the engine's own exit request.
    SaveChangesAndExit();
    Run->Succeeded = TRUE;
    return TRUE;
  }
  if (gHandshake.StayInSetup) {
    Run->Succeeded = TRUE;
    return TRUE;
  }
  return FALSE;
}

BOOLEAN BootListEntry(ActionRun *Run) {
  if (LaunchShortCut(Run)) return TRUE;
  gVariableStore.TextRedrawRequest = TRUE;
  ClearConsole(Run);
  gSpecialActionExternals.LaunchBootListEntry(Run->Value, 0);
  return TRUE;
}

BOOLEAN BoardAction(ActionRun *Run) {
  SPECIAL_BOARD_ACTION Action = FindBoardAction(Run->Value);
  if (Action != NULL) Action();
  return TRUE;
}

BOOLEAN ChangedCallback(ActionRun *Run) {
  // The driver gets the record's address as the value, so that it can read
  // the rest of the record.
  SendChangedCallback((EFI_HII_HANDLE)(UINTN)Run->Control->HiiHandle, Run->Value, (UINT64)(UINTN)Run->Record);
  return FALSE;
}

BOOLEAN LegacyGroup(ActionRun *Run) {
  UINT16 Count = gSpecialActionExternals.SelectLegacyBootGroup(Run->Value);
  LOG_IF_FAILED(SetVariableValue(VAR_INDEX_LEGACY_GROUP_COUNT, 0, sizeof Count, &Count));
  return FALSE;
}

BOOLEAN DriveSecurity(ActionRun *Run) {
  const SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (GetVariableCount() <= VAR_INDEX_DRIVE_SECURITY || Cache.Entries == NULL ||
      Cache.Count <= VAR_INDEX_DRIVE_SECURITY)
    return FALSE;
  UINT64 Size = Cache.Entries[VAR_INDEX_DRIVE_SECURITY].Size;
  if (Size == 0) return FALSE;
  PoolPtr<UINT8> Copy((UINT8 *)AllocateZeroPool((UINTN)Size));
  if (!Copy || EFI_ERROR(GetVariableValue(VAR_INDEX_DRIVE_SECURITY, 0, Size, Copy.Get(), FALSE))) return FALSE;
  gSpecialActionExternals.GetHddSecurityStatus(Copy.Get(), (UINTN)Size, Run->Value);
  LOG_IF_FAILED(SetVariableValue(VAR_INDEX_DRIVE_SECURITY, 0, Size, Copy.Get()));
  return FALSE;
}

BOOLEAN DriverHealthDriver(ActionRun *Run) {
  SaveDriverHealthCount(Run->Value);
  return FALSE;
}

BOOLEAN DriverHealthNode(ActionRun *Run) {
  RepairDriverHealth(Run->Control, Run->Value);
  return FALSE;
}

struct KIND_ROW {
  UINT32 Kind;
  BOOLEAN (*Act)(ActionRun *Run);
};
const KIND_ROW kKinds[] = {
    {SPECIAL_KIND_BOOT_ENTRY, BootListEntry},         {SPECIAL_KIND_BOARD_ACTION, BoardAction},
    {SPECIAL_KIND_CHANGED_CALLBACK, ChangedCallback}, {SPECIAL_KIND_LEGACY_GROUP, LegacyGroup},
    {SPECIAL_KIND_DRIVE_SECURITY, DriveSecurity},     {SPECIAL_KIND_DRIVER_HEALTH, DriverHealthDriver},
    {SPECIAL_KIND_HEALTH_NODE, DriverHealthNode},
};

BOOLEAN ActByKind(ActionRun *Run) {
  UINT32 Kind = ReadRecordUint32(Run->Record + SPECIAL_RECORD_KIND_OFFSET);
  for (const KIND_ROW &Row : kKinds)
    if (Row.Kind == Kind) return Row.Act(Run);
  return FALSE;
}

VOID LaunchFirmwareFileOf(ActionRun *Run) {
  if (LaunchShortCut(Run)) return;
  ClearConsole(Run);
  // The GUID is copied: the record need not be aligned for one.
  EFI_GUID File;
  CopyMem(&File, Run->Record + SPECIAL_RECORD_GUID_OFFSET, sizeof File);
  if (!EFI_ERROR(gSpecialActionExternals.LaunchFirmwareFile(&File)))
    Run->Succeeded = TRUE;
  else
    Run->Failed = TRUE;
}

VOID LaunchFilePaths(ActionRun *Run) {
  if (LaunchShortCut(Run)) return;
  CHAR16 Path[SPECIAL_RECORD_PATH_CHARS + 1];
  for (UINTN I = 0; GetSpecialRecordPath(Run->Record, I, Path); I++) {
    if (!Run->ConsoleCleared) ClearConsole(Run);
    if (!EFI_ERROR(gSpecialActionExternals.LaunchFileFromAnyVolume(Path))) {
      Run->Succeeded = TRUE;
      return;
    }
    Run->Failed = TRUE;
  }
}

// Whether the control's record is there and holds every field read here.
BOOLEAN RecordIsWhole(const CONTROL_INFO *Control, const UINT8 *Record) {
  if (Record == NULL) return FALSE;
  if (SpecialRecordSize(Record) >= SPECIAL_RECORD_MIN_SIZE) return TRUE;
  DebugLog(DEBUG_WARN, "The special-control record of question %x is too short for its fields\n",
           (UINT32)Control->QuestionId);
  return FALSE;
}

}  // namespace

SPECIAL_BOARD_ACTION EFIAPI FindBoardAction(UINT16 Code) {
  for (const BOARD_ACTION_ROW *Row = gBoardActionTable; Row->Key != BOARD_ACTION_END; Row++)
    if (Row->Key == Code) return gSpecialActionExternals.*(Row->Action);
  return NULL;
}

UINTN EFIAPI SpecialRecordSize(const UINT8 *Record) {
  const SetupDataState &S = gSetupData;
  const SETUP_OFFSET_TABLE *Table = S.SpecialControlList;
  if (Record == NULL || Table == NULL || S.Blob == NULL || S.BlobSize < sizeof(SETUP_DATA_BLOB_HEADER) ||
      Record < S.Blob || Record >= S.Blob + S.BlobSize)
    return 0;
  UINTN Start = (UINTN)(Record - S.Blob);
  UINTN End = S.BlobSize;
  // Another record or table that begins after this record ends it.
  for (UINT32 I = 0; I < Table->Count; I++) {
    UINTN Other = (UINTN)((const UINT8 *)Table - S.Blob) + OffsetTableEntry(Table, I);
    if (Other > Start && Other < End) End = Other;
  }
  const SETUP_DATA_BLOB_HEADER *H = (const SETUP_DATA_BLOB_HEADER *)S.Blob;
  const UINT32 Tables[] = {H->ScreenHeaderOffset,       H->PageListOffset,           H->ControlTableOffset,
                           H->VariableListOffset,       H->FormsetLengthTableOffset, H->SpecialControlListOffset,
                           H->FormsetGuidListOffset};
  for (UINT32 Offset : Tables)
    if (Offset > Start && Offset < End) End = Offset;
  return End - Start;
}

BOOLEAN EFIAPI GetSpecialRecordPath(const UINT8 *Record, UINTN Index, CHAR16 *Path) {
  if (Record == NULL || Path == NULL) return FALSE;
  UINTN Found = 0;
  UINTN Position = 0;
  while (Position < SPECIAL_RECORD_PATH_CHARS) {
    // One path: up to a separator, a terminator or the field's end.
    UINTN Length = 0;
    CHAR16 Ch = 0;
    while (Position < SPECIAL_RECORD_PATH_CHARS) {
      Ch = PathChar(Record, Position);
      if (Ch == 0 || Ch == SPECIAL_PATH_SEPARATOR) break;
      Path[Length++] = Ch;
      Position++;
    }
    Path[Length] = 0;
    if (Length > 0 && Found++ == Index) return TRUE;
    if (Ch == 0) break;
    Position++;  // past the separator
  }
  Path[0] = 0;
  return FALSE;
}

BOOLEAN EFIAPI RunSpecialControlAction(CONTROL_INFO *Control) {
  if (Control == NULL) return FALSE;
  ActionRun Run = {Control, NULL, 0, FALSE, FALSE, FALSE};
  Run.Value = GetConditionCompareValue(Control, &Run.Record);
  if (Run.Value == SPECIAL_VALUE_NONE || !RecordIsWhole(Control, Run.Record)) return FALSE;

  // 1.
  SCREEN_BUFFER *Saved = SaveScreenBuffer();
  // 2. - 3.
  BOOLEAN Result = FALSE;
  UINT8 Flags = Run.Record[SPECIAL_RECORD_FLAGS_OFFSET];
  if ((Flags & SPECIAL_FLAG_BY_KIND) != 0) {
    Result = ActByKind(&Run);
  } else {
    if ((Flags & SPECIAL_FLAG_FIRMWARE_FILE) != 0) LaunchFirmwareFileOf(&Run);
    if ((Flags & SPECIAL_FLAG_FILE_PATHS) != 0 && !Run.Succeeded) LaunchFilePaths(&Run);
    Result = Run.Succeeded;
  }
  // 4. The text layout would be set again here when the console was
  // cleared; the text-mode application that owns it is never created. The
  // warning is for an action that launched nothing.
  if (Run.Failed && !Run.Succeeded) {
    RestoreScreenBuffer(Saved);
    gSpecialActionExternals.ShowMessageBox(STR_LAUNCH_WARNING_TITLE, STR_LAUNCH_WARNING_TEXT);
  } else {
    FreePool(Saved);
  }
  return Result;
}

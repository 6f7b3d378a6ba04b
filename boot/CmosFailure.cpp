// The CMOS-failure check of the end-of-POST handshake. The platform records a
// lost CMOS in its own protocol; a second platform protocol judges whether
// the user is told, and the platform's prompt may ask for setup.
#include "CmosFailureProtocol.h"
#include "SetupGuids.h"
#include "boot/BootFlow.h"
#include "boot/Handshake.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"

namespace {

EFI_GUID gCmosFailFlagGuid = CMOS_FAIL_FLAG_VARIABLE_GUID;
EFI_GUID gSetupVariableGuid = SETUP_VARIABLE_GUID;

// The bytes of Setup the check reads, all inside this size.
#define SETUP_READ_SIZE 456
#define SETUP_PREPARE_ENABLE 4
#define SETUP_PREPARE_MODE 5
#define SETUP_PREPARE_MODE_SKIP 2
#define SETUP_REPORT_KIND 366
#define SETUP_REPORT_KIND_CMOS 11
#define SETUP_REPORT_ENABLE 367

// Setup into a zeroed buffer of SETUP_READ_SIZE bytes: a shorter variable
// reads as zeros past its end.
BOOLEAN ReadSetupBytes(UINT8 *Data) {
  ZeroMem(Data, SETUP_READ_SIZE);
  UINTN Size = SETUP_READ_SIZE;
  return !EFI_ERROR(Rt()->GetVariable((CHAR16 *)u"Setup", &gSetupVariableGuid, NULL, &Size, Data));
}

VOID Prepare(CMOS_FAILURE_PROTOCOL *Cmos) {
  if (Cmos->Prepare != NULL) Cmos->Prepare();
}

BOOLEAN FailureIsShown(CMOS_FAILURE_PROTOCOL *Cmos) {
  EFI_GUID Guid = CMOS_FAILURE_JUDGE_PROTOCOL_GUID;
  CMOS_FAILURE_JUDGE_PROTOCOL *Judge = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Judge)) || Judge == NULL || Judge->Judge == NULL)
    return FALSE;
  return Judge->Judge(Cmos) == EFI_SUCCESS;
}

}  // namespace

BOOLEAN EFIAPI ReadCmosFailFlag(UINT8 Flag[CMOS_FAIL_FLAG_SIZE]) {
  UINTN Size = CMOS_FAIL_FLAG_SIZE;
  if (EFI_ERROR(Rt()->GetVariable((CHAR16 *)CMOS_FAIL_FLAG_VARIABLE_NAME, &gCmosFailFlagGuid, NULL, &Size, Flag)))
    return FALSE;
  return Size == CMOS_FAIL_FLAG_SIZE;
}

VOID EFIAPI CheckCmosFailure(const UINT8 *FailFlag) {
  EFI_GUID Guid = CMOS_FAILURE_PROTOCOL_GUID;
  CMOS_FAILURE_PROTOCOL *Cmos = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Cmos)) || Cmos == NULL) return;
  UINT8 Setup[SETUP_READ_SIZE];
  BOOLEAN SetupRead = FALSE;
  if (ReadBootFlowVariable(NULL) == BOOT_FLOW_ONE_SHOT) {
    SetupRead = ReadSetupBytes(Setup);
    if (SetupRead && Setup[SETUP_PREPARE_ENABLE] != 0 && Setup[SETUP_PREPARE_MODE] != SETUP_PREPARE_MODE_SKIP)
      Prepare(Cmos);
    Cmos->Failure = 0;
  } else {
    Prepare(Cmos);
  }
  if (!FailureIsShown(Cmos)) return;
  BOOLEAN Reported = SetupRead && Setup[SETUP_REPORT_ENABLE] == 1 && Setup[SETUP_REPORT_KIND] == SETUP_REPORT_KIND_CMOS;
  if (Cmos->Failure != 1 && Cmos->SecondFailure != 1 && !Reported) return;
  ClearGraphicsScreen();
  ClearBgrtDisplayedStatus();
  UINT8 Result = 0;
  EFI_STATUS Status = Cmos->Prompt != NULL ? Cmos->Prompt(&Result) : EFI_UNSUPPORTED;
  if (Status == CMOS_FAILURE_PROMPT_ENTER_SETUP || Result == 1) {
    gHandshake.EnterSetupRequest = 1;
    gHandshake.CurrentBootFlow = 0;
    WriteBootFlowVariable(0);
  }
  // The user has been told: the next boot does not tell again.
  if (FailFlag != NULL && FailFlag[1] == 1) {
    UINT8 Cleared[CMOS_FAIL_FLAG_SIZE] = {FailFlag[0], 0};
    LOG_IF_FAILED(Rt()->SetVariable(
        (CHAR16 *)CMOS_FAIL_FLAG_VARIABLE_NAME, &gCmosFailFlagGuid,
        EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, CMOS_FAIL_FLAG_SIZE,
        Cleared));
  }
}

// The drives at POST: the notification on their arrival, and the unlock
// prompt of each drive that is locked, with the user password first and the
// master password after.
#include "HookIds.h"
#include "SetupGuids.h"
#include "boot/DriveSecurity.h"
#include "boot/Launch.h"
#include "boot/PasswordPrompt.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/hooks/Hooks.h"
#include "engine/passwords/Passwords.h"
#include "textui/GraphicsScreen.h"
#include "textui/ScreenBuffer.h"

namespace {

EFI_GUID gHddSecurityGuid = HDD_SECURITY_PROTOCOL_GUID;
EFI_GUID gHandledGuid = HDD_SECURITY_HANDLED_GUID;
EFI_GUID gRoundDoneGuid = HDD_SECURITY_ROUND_DONE_GUID;
EFI_GUID gUnlockStarts = DRIVE_UNLOCK_STARTS_SIGNAL_GUID;
EFI_GUID gUnlockEnds = DRIVE_UNLOCK_ENDS_SIGNAL_GUID;
EFI_GUID gIdeSecDevGuid = IDE_SECURITY_DEVICE_VARIABLE_GUID;

#define DRIVE_PROMPT_WIDTH 32
#define CLEARED_CONSOLE_ATTRIBUTE 15

EFI_STATUS WriteIdeSecDev(const UINT8 *Data) {
  return Rt()->SetVariable((CHAR16 *)u"IDESecDev", &gIdeSecDevGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                           IDE_SECURITY_DEVICE_SIZE, (VOID *)Data);
}

// IDESecDev as 146 zero bytes with the drive count at offset 0.
VOID ResetIdeSecDev(UINT16 Count) {
  UINT8 Data[IDE_SECURITY_DEVICE_SIZE];
  ZeroMem(Data, sizeof Data);
  Data[0] = (UINT8)Count;
  Data[1] = (UINT8)(Count >> 8);
  EFI_STATUS Status = WriteIdeSecDev(Data);
  if (EFI_ERROR(Status)) DebugLog(DEBUG_WARN, "IDESecDev: %r\n", Status);
}

BOOLEAN CountExpired(const HDD_SECURITY_DEVICE *Device) {
  UINT16 Status = 0;
  HDD_SECURITY_PROTOCOL *P = Device->Protocol;
  return P->ReturnSecurityStatus != NULL && !EFI_ERROR(P->ReturnSecurityStatus(P, &Status)) &&
         (Status & HDD_SECURITY_COUNT_EXPIRED) != 0;
}

// The drive's own attempt counter ran out: only a power cycle helps.
VOID ShowPowerCycle(UINT16 NameId, UINTN Width) {
  UINTN X = 0, Y = 0;
  DrawPasswordBox(NameId, Width, &X, &Y);
  ShowPasswordMessage(Width, STR_HDD_POWER_CYCLE, X, Y, 1);
}

BOOLEAN SomeDriveWaits(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  for (UINT16 I = 0; S.Devices != NULL && I < S.DeviceCount; I++)
    if (S.Devices[I].Locked && !S.Devices[I].Prompted) return TRUE;
  return FALSE;
}

}  // namespace

UINT8 EFIAPI RegisterHddSecurityNotify(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  if (S.ArrivalEvent != NULL) return 0;
  EFI_STATUS Status = Bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnHddSecurityArrival, NULL, &S.ArrivalEvent);
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_WARN, "Drive security notification: %r\n", Status);
    S.ArrivalEvent = NULL;
    return 0;
  }
  Status = Bs()->RegisterProtocolNotify(&gHddSecurityGuid, S.ArrivalEvent, &S.ArrivalRegistration);
  if (EFI_ERROR(Status)) DebugLog(DEBUG_WARN, "Drive security notification: %r\n", Status);
  S.FirstArrival = TRUE;
  LOG_IF_FAILED(Bs()->SignalEvent(S.ArrivalEvent));
  return 0;
}

VOID EFIAPI OnHddSecurityArrival(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  DriveSecurityState &S = gDriveSecurity;
  // 1.
  UINTN Size = 0;
  PoolPtr<VOID> Existing(GetVariableAlloc(u"IDESecDev", &gIdeSecDevGuid, NULL, &Size));
  if (!Existing) ResetIdeSecDev(0);
  // 2. The drives of this round.
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (S.FirstArrival) {
    S.FirstArrival = FALSE;
    if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &gHddSecurityGuid, NULL, &Count,
                                           (EFI_HANDLE **)Handles.Out())))
      return;
  } else {
    EFI_HANDLE Handle = NULL;
    UINTN HandleSize = sizeof Handle;
    if (EFI_ERROR(Bs()->LocateHandle(ByRegisterNotify, NULL, S.ArrivalRegistration, &HandleSize, &Handle))) return;
    Handles.Reset((EFI_HANDLE *)AllocateCopyPool(sizeof Handle, &Handle));
    if (!Handles) return;
    Count = 1;
  }
  // 3.
  UINT16 Drives = EnumerateSecurityDevices();
  if (SomeDriveWaits())
    UnlockLockedDrivesAtPost();
  else
    ResetIdeSecDev(Drives);
  // 4. Unlocked drives get their partitions and file systems.
  for (UINT16 I = 0; S.Devices != NULL && I < S.DeviceCount; I++) {
    // No driver to connect is no failure: the drive may be complete already.
    EFI_STATUS Status = Bs()->ConnectController(S.Devices[I].Controller, NULL, NULL, TRUE);
    if (Status != EFI_NOT_FOUND) LOG_IF_FAILED(Status);
  }
  // 5.-6.
  for (UINTN I = 0; I < Count; I++) {
    EFI_HANDLE Handle = Handles[I];
    LOG_IF_FAILED(Bs()->InstallProtocolInterface(&Handle, &gHandledGuid, EFI_NATIVE_INTERFACE, NULL));
  }
  UINTN DoneCount = 0;
  PoolPtr<EFI_HANDLE> Done;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &gRoundDoneGuid, NULL, &DoneCount, (EFI_HANDLE **)Done.Out())) ||
      DoneCount == 0) {
    EFI_HANDLE New = NULL;
    LOG_IF_FAILED(Bs()->InstallProtocolInterface(&New, &gRoundDoneGuid, EFI_NATIVE_INTERFACE, NULL));
  } else {
    LOG_IF_FAILED(Bs()->ReinstallProtocolInterface(Done[0], &gRoundDoneGuid, NULL, NULL));
  }
}

VOID EFIAPI UnlockLockedDrivesAtPost(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  UINTN Width = 0, Height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Screen = CaptureGraphicsScreen(&Width, &Height);
  EnumerateSecurityDevices();
  for (UINT16 I = 0; !S.DrivesFrozen && S.Devices != NULL && I < S.DeviceCount; I++) {
    HDD_SECURITY_DEVICE &D = S.Devices[I];
    if (!D.Locked || D.Prompted) continue;
    D.Prompted = 1;
    PromptHddUnlockAtPost(D.DisplayNameId, &D);
  }
  ResetIdeSecDev(S.DeviceCount);
  RestoreGraphicsScreen(Screen, Width, Height);
}

VOID EFIAPI PromptHddUnlockAtPost(UINT16 NameId, HDD_SECURITY_DEVICE *Device) {
  if (Device == NULL || Device->Protocol == NULL) return;
  // 1.
  InvokeHookWithArgs(HOOK_POST_KEY_POLL, gHookLinks.PostKeyPollDefault, NULL, NULL);
  if (St() != NULL && St()->ConIn != NULL) St()->ConIn->Reset(St()->ConIn, FALSE);
  UINTN UserWidth = PasswordStringCells(STR_ENTER_USER_PASSWORD, DRIVE_PROMPT_WIDTH);
  UINTN CycleWidth = PasswordStringCells(STR_HDD_POWER_CYCLE, 0);
  UINTN MasterHintWidth = PasswordStringCells(STR_HDD_MASTER_PROMPT, 0);
  SignalGuidEvent(&gUnlockStarts);
  UINTN X = 0, Y = 0;
  DrawPasswordBox(NameId, MasterHintWidth, &X, &Y);
  const UINTN TypedSize = (PROMPT_DRIVE_PASSWORD_CHARS + 1) * sizeof(CHAR16);
  CHAR16 *Typed = (CHAR16 *)AllocateZeroPool(TypedSize);
  EFI_STATUS Result = EFI_ABORTED;
  UINTN Attempt = 0;
  BOOLEAN Expired = FALSE;
  // 2. The user password.
  while (Typed != NULL && Attempt < HDD_USER_ATTEMPTS) {
    if (CountExpired(Device)) {
      ShowPowerCycle(NameId, CycleWidth);
      Expired = TRUE;
      break;
    }
    ShowPasswordMessage(UserWidth, STR_ENTER_USER_PASSWORD, X, Y - 1, 0);
    ShowPasswordMessage(MasterHintWidth, STR_HDD_MASTER_PROMPT, X, Y + 1, 0);
    Result = ReadPasswordText(Typed, PROMPT_DRIVE_PASSWORD_CHARS, X, Y, NULL);
    if (EFI_ERROR(Result)) break;
    Result = UnlockDrive(Typed, Device, TRUE, FALSE);
    WipeMem(Typed, TypedSize);
    if (!EFI_ERROR(Result)) break;
    Attempt++;
    if (Attempt < HDD_USER_ATTEMPTS)
      ShowPasswordMessage(DRIVE_PROMPT_WIDTH, STR_INVALID_PASSWORD, X, Y, 1);
  }
  if (!Expired && Result != EFI_ABORTED && EFI_ERROR(Result))
    ShowPasswordMessage(DRIVE_PROMPT_WIDTH, STR_INVALID_PASSWORD, X, Y, 1);
  // 3. The master password, with the attempts that are left.
  UINT32 Flags = 0;
  HDD_SECURITY_PROTOCOL *P = Device->Protocol;
  if (!Expired && Typed != NULL && EFI_ERROR(Result) && Attempt < HDD_TOTAL_ATTEMPTS &&
      P->ReturnExtendedFlags != NULL && !EFI_ERROR(P->ReturnExtendedFlags(P, &Flags)) &&
      (Flags & HDD_SECURITY_FLAG_MASTER_UNLOCKS) != 0) {
    UINTN MasterWidth = PasswordStringCells(STR_ENTER_MASTER_PASSWORD, DRIVE_PROMPT_WIDTH);
    ClearScreen();
    DrawPasswordBox(NameId, MasterWidth, &X, &Y);
    while (Attempt < HDD_TOTAL_ATTEMPTS) {
      if (CountExpired(Device)) {
        ShowPowerCycle(NameId, CycleWidth);
        Expired = TRUE;
        break;
      }
      ShowPasswordMessage(MasterWidth, STR_ENTER_MASTER_PASSWORD, X, Y - 1, 0);
      Result = ReadPasswordText(Typed, PROMPT_DRIVE_PASSWORD_CHARS, X, Y, NULL);
      if (EFI_ERROR(Result)) break;
      Result = UnlockDrive(Typed, Device, FALSE, FALSE);
      WipeMem(Typed, TypedSize);
      if (!EFI_ERROR(Result)) break;
      if (Attempt != HDD_TOTAL_ATTEMPTS - 1) ShowPasswordMessage(DRIVE_PROMPT_WIDTH, STR_INVALID_PASSWORD, X, Y, 1);
      Attempt++;
    }
  }
  // 4. The typed text goes, and so does any password the drive was given.
  WipeFreePool(Typed, TypedSize);
  WipeMem(Device->Password, sizeof Device->Password);
  if (!Expired && (EFI_ERROR(Result) || Attempt >= HDD_TOTAL_ATTEMPTS)) {
    ShowPasswordMessage(DRIVE_PROMPT_WIDTH, STR_HDD_LOCKED, X, Y, 1);
    ReportPostStatusCode(EFI_ERROR_CODE | EFI_ERROR_MAJOR, STATUS_HDD_LOCKED);
  }
  // 5.
  SignalGuidEvent(&gUnlockEnds);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  if (Out != NULL) {
    Out->EnableCursor(Out, FALSE);
    Out->SetAttribute(Out, CLEARED_CONSOLE_ATTRIBUTE);
    Out->ClearScreen(Out);
  }
}

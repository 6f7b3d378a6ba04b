// The end-of-POST handshake.
#include "Handshake.h"

#include "BootFlow.h"
#include "BootOptions.h"
#include "Hardware.h"
#include "LanguageTable.h"
#include "Launch.h"
#include "PostServices.h"
#include "efi/Guids.h"
#include "boot/BoardHooks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"
#include "textui/VersionLine.h"

namespace {

EFI_GUID gGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;
EFI_GUID gBootFlowGuid = BOOT_FLOW_VARIABLE_GUID;
EFI_GUID gEnterJxUpdateGuid = ENTER_JX_UPDATE_VARIABLE_GUID;
EFI_GUID gKeysPolled = KEYS_POLLED_SIGNAL_GUID;
EFI_GUID gWaitBegins = WAIT_BEGINS_SIGNAL_GUID;
EFI_GUID gWaitEnded = WAIT_ENDED_SIGNAL_GUID;
EFI_GUID gSetupReturned = SETUP_RETURNED_SIGNAL_GUID;
EFI_GUID gFirstBootReturned = FIRST_BOOT_RETURNED_SIGNAL_GUID;

#define KBC_STATUS_PORT 0x64
#define KBC_OUTPUT_FULL 0x01
#define POST_CODE_PORT 0x80
#define TENTH_SECOND 1000000ULL  // in 100 ns units
#define KEY_POLL_PERIOD TENTH_SECOND
#define KEY_POLL_GRACE_US 1000000U
#define FOREVER 0xFFFFU

constexpr HandshakeState kLoadedHandshake = {0, 0, 0, 0, 0, 0, 0, FALSE};

VOID PollKeys(VOID) { InvokeHookWithArgs(HOOK_POST_KEY_POLL, PollPostHotKeys, NULL, NULL); }

VOID EFIAPI PollKeysNotify(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  PollKeys();
}

// A one-shot boot can begin with a key byte already waiting in the keyboard
// controller: the key poll gets a second, every 100 ms, to take it.
VOID PollWaitingKeyboardByte(VOID) {
  if (gHandshake.EnterSetupRequest != 0 || ReadBootFlowVariable(NULL) != BOOT_FLOW_ONE_SHOT) return;
  UINT8 KbcStatus = IoRead8(KBC_STATUS_PORT);
  if (!(KbcStatus & KBC_OUTPUT_FULL)) return;
  EFI_EVENT Timer = NULL;
  if (!EFI_ERROR(Bs()->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PollKeysNotify, NULL, &Timer)))
    LOG_IF_FAILED(Bs()->SetTimer(Timer, TimerPeriodic, KEY_POLL_PERIOD));
  IoWrite8(POST_CODE_PORT, KbcStatus);
  LOG_IF_FAILED(Bs()->Stall(KEY_POLL_GRACE_US));
  PollKeys();
  if (Timer != NULL) LOG_IF_FAILED(Bs()->CloseEvent(Timer));
}

// The timeout in tenths of a second.
UINT16 ReadTimeout(VOID) {
  UINT64 Size = 0;
  PoolPtr<UINT16> Value((UINT16 *)ReadSetupVariable(VAR_INDEX_BOOT_TIMEOUT, &Size));
  UINT16 Seconds = 10;
  if (Value && Size >= 2) {
    Seconds = Value[0];
  } else {
    LOG_IF_FAILED(WriteSetupVariable(VAR_INDEX_BOOT_TIMEOUT, &Seconds, 2));
  }
  if (Seconds == FOREVER) return FOREVER;
  return Seconds < 6553 ? (UINT16)(Seconds * 10) : (UINT16)0xFFFE;
}

// The hot-key wait's one-shot timer of Tenths x 100 ms, which sets the
// wait-done flag. FALSE, with *Timer NULL, when it cannot be made or set.
BOOLEAN ArmWaitTimer(UINT16 Tenths, EFI_EVENT *Timer) {
  *Timer = NULL;
  EFI_STATUS Status =
      Bs()->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetFlagCallback, &gHandshake.WaitDone, Timer);
  if (!EFI_ERROR(Status)) Status = Bs()->SetTimer(*Timer, TimerRelative, (UINT64)Tenths * TENTH_SECOND);
  if (!EFI_ERROR(Status)) return TRUE;
  DebugLog(DEBUG_ERROR, "Hot-key wait: no timer (%r), the polls count the time\n", Status);
  if (*Timer != NULL) LOG_IF_FAILED(Bs()->CloseEvent(*Timer));
  *Timer = NULL;
  return FALSE;
}

// The hot-key wait; EFI_UNSUPPORTED to return at once (one-shot refusal).
EFI_STATUS WaitForHotKeys(VOID) {
  UINT16 Timeout = ReadTimeout();
  gHandshake.WaitDone = Timeout == 0;
  PollKeys();
  if (gHandshake.CurrentBootFlow != 0 || gHandshake.EnterSetupRequest == 1) {
    BOOLEAN Present = FALSE;
    UINT32 Stored = ReadBootFlowVariable(&Present);
    if (Stored == BOOT_FLOW_ONE_SHOT) {
      if (gHandshake.CurrentBootFlow != BOOT_FLOW_ONE_SHOT || gHandshake.EnterSetupRequest) return EFI_UNSUPPORTED;
      gHandshake.CurrentBootFlow = 0;
    } else if (Stored != 0) {
      gHandshake.CurrentBootFlow = 0;
    } else {
      WriteBootFlowVariable(gHandshake.CurrentBootFlow);
    }
  }
  UINT8 FailFlag[CMOS_FAIL_FLAG_SIZE] = {0, 0};
  BOOLEAN FailFlagRead = ReadCmosFailFlag(FailFlag);
  SignalGuidEvent(&gKeysPolled);
  CheckCmosFailure(FailFlagRead ? FailFlag : NULL);
  EFI_STATUS Flow = gHandshakeLinks.BootFlowProcess();
  if (Flow == EFI_UNSUPPORTED) {
    Timeout = FOREVER;
    gHandshake.StayInSetup = 1;
  } else if (Flow == EFI_NOT_STARTED) {
    gHandshake.WaitDone = 1;
  }
  if (gHandshake.CurrentBootFlow == BOOT_FLOW_ONE_SHOT) {
    // A one-shot boot must not pass by a user password nobody has typed yet.
    if (gHandshake.SystemAccessLevel == 0 && (gBootFlowLinks.InstalledPasswords() & PASSWORD_USER_INSTALLED))
      return EFI_UNSUPPORTED;
  } else {
    gHandshake.CurrentBootFlow = 0;
  }
  EFI_EVENT Timer = NULL;
  // Without its timer the wait would never end: each poll stalls 1 ms, so
  // the polls themselves count the timeout then.
  BOOLEAN CountPolls = Timeout != FOREVER && !ArmWaitTimer(Timeout, &Timer);
  UINT64 PollsLeft = (UINT64)Timeout * 100;
  SignalGuidEvent(&gWaitBegins);
  while (!gHandshake.WaitDone) {
    if (gHandshake.EnterSetupRequest || gHandshake.CurrentBootFlow != 0) {
      gHandshake.WaitDone = 1;
      break;
    }
    PollKeys();
    InvokeHook(HOOK_POST_WAIT, NULL);
    LOG_IF_FAILED(Bs()->Stall(1000));  // lets the timer's time pass between polls
    if (CountPolls && PollsLeft-- == 0) gHandshake.WaitDone = 1;
  }
  SignalGuidEvent(&gWaitEnded);
  if (Timer != NULL) LOG_IF_FAILED(Bs()->CloseEvent(Timer));
  if (!gHandshake.StayInSetup && gHandshake.CurrentBootFlow != 0) {
    WriteBootFlowVariable(gHandshake.CurrentBootFlow);
    gHandshakeLinks.BootFlowProcess();
  }
  return EFI_SUCCESS;
}

EFI_STATUS RunSetupOnce(VOID) {
  gPostServices.PostOutputEnabled = 0;
  gHandshake.SetupActive = 1;
  gPostServices.PostState = gPostServices.PostState == 6 ? 6 : 4;
  if (St()->ConIn != NULL) St()->ConIn->Reset(St()->ConIn, FALSE);
  EFI_STATUS Status = gHandshakeLinks.RunSetup();
  SignalGuidEvent(&gSetupReturned);
  gHandshake.SetupActive = 0;
  gPostServices.PostOutputEnabled = 1;
  return Status;
}

enum WALK_RESULT { WalkNoBoot, WalkEnterSetup, WalkReturn };

// A legacy option stands for its group of the legacy order: it is tried only
// when the rebuild gave it a group, that group reads soundly and its first
// device is enabled (a disabled device index carries 0xFF in its high byte).
BOOLEAN LegacyGroupBootable(const BOOT_OPTION_RECORD *R) {
  if (R->LegacyDeviceCount == 0) return FALSE;
  UINT64 Size = 0;
  PoolPtr<UINT8> Order((UINT8 *)ReadSetupVariable(VAR_INDEX_LEGACY_DEV_ORDER, &Size));
  UINT64 At = R->LegacyGroupOffset;
  if (!Order || Size < 8 || At > Size - 8) return FALSE;
  UINT16 Length = 0;
  CopyMem(&Length, Order.Get() + At + 4, 2);
  if (Length == 0 || Length >= Size) return FALSE;
  return Order[At + 7] == 0;
}

// BootNext, once; TRUE when the handshake must return (one-shot flow).
BOOLEAN BootNext(VOID) {
  UINTN Size = 0;
  PoolPtr<UINT16> Next((UINT16 *)GetVariableAlloc(u"BootNext", &gGlobalVariable, NULL, &Size));
  if (!Next || Size != 2) return FALSE;
  UINT16 Number = Next[0];
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootNext", &gGlobalVariable, 0x7, 0, NULL));
  if (gHandshake.CurrentBootFlow == BOOT_FLOW_ONE_SHOT) return TRUE;
  LaunchBootOptionByNumber(Number, NULL, 0);
  return FALSE;
}

// The leading run of active options of BootOrder, tried in turn.
WALK_RESULT WalkBootOrder(EFI_STATUS *Result) {
  UINTN Size = 0;
  PoolPtr<UINT16> Order((UINT16 *)GetVariableAlloc(u"BootOrder", &gGlobalVariable, NULL, &Size));
  UINTN Count = Order ? Size / 2 : 0;
  UINTN Run = 0;
  while (Run < Count) {
    BOOT_OPTION_RECORD *R = FindBootOption(Order[Run]);
    if (R == NULL || !(R->Attributes & BOOT_OPTION_ACTIVE)) break;
    Run++;
  }
  if (Run == 0) {
    // Nothing to boot: tell the user and wait for a key while the failure flow asks to.
    EFI_STATUS Failure = gHandshakeLinks.BootFlowOnBootFailure();
    while (Failure == EFI_NOT_STARTED) {
      if (St()->ConOut != NULL) St()->ConOut->OutputString(St()->ConOut, (CHAR16 *)u"No option to boot to.\r\n\r\n\r");
      UINTN Index = 0;
      if (St()->ConIn != NULL) LOG_IF_FAILED(Bs()->WaitForEvent(1, &St()->ConIn->WaitForKey, &Index));
      PollKeys();
      if (gHandshake.EnterSetupRequest) return WalkEnterSetup;
      Failure = gHandshakeLinks.BootFlowOnBootFailure();
      gHandshake.CurrentBootFlow = 0;
    }
    return WalkNoBoot;
  }
  for (UINTN J = 0; J < Run;) {
    BOOT_OPTION_RECORD *R = FindBootOption(Order[J]);
    if (R != NULL && (R->Attributes & BOOT_OPTION_ACTIVE) && (!IsLegacyBootOption(R) || LegacyGroupBootable(R))) {
      EFI_STATUS Status = LaunchBootOptionByNumber(Order[J], Order.Get() + J, Run - J);
      if (!gHandshake.FirstAttemptDone) {
        gHandshake.FirstAttemptDone = TRUE;
        SignalGuidEvent(&gFirstBootReturned);
        if (gHandshake.CurrentBootFlow == BOOT_FLOW_ONE_SHOT) {
          *Result = Status;
          return WalkReturn;
        }
      }
    }
    if (++J < Run) continue;
    if (gHandshakeLinks.BootFlowOnBootFailure() != EFI_NOT_STARTED) break;
    PollKeys();
    if (gHandshake.EnterSetupRequest) return WalkEnterSetup;
    J = 0;
  }
  return WalkNoBoot;
}

// L1 to L10 of the loop; returns only for the nested call and the one-shot flow.
EFI_STATUS BootLoop(UINT8 Enter, EFI_STATUS Result) {
  for (;;) {
    if (gHandshake.SystemAccessLevel == 1) Enter = 0;
    gHandshake.EnterSetupRequest = Enter;
    BOOLEAN SetupCannotStart = FALSE;
    if (Enter == 1) {
      Result = RunSetupOnce();
      SetupCannotStart = Result == EFI_NOT_FOUND;
    }
    if (gHandshake.Depth != 1) {
      gHandshake.Depth--;
      return Result;
    }
    // Setup that cannot start at all would only be tried again: go on to boot.
    if (gHandshake.StayInSetup && !SetupCannotStart) {
      Enter = 1;
      continue;
    }
    ReloadShortPasswordVariable();
    gPostServices.PostState = 7;
    InvokeHook(HOOK_DEFAULT_BOOT, NULL);
    if (BootNext()) {
      ResetBootFlow();
      return Result;
    }
    WALK_RESULT Walk = WalkBootOrder(&Result);
    if (Walk == WalkReturn) {
      ResetBootFlow();
      return Result;
    }
    // Setup that cannot start leaves nothing more to do once every option failed.
    if (Walk != WalkEnterSetup && SetupCannotStart) {
      ResetBootFlow();
      return EFI_NOT_FOUND;
    }
    // At the user's access level setup is out of reach: the legacy BIOS gets
    // its own try at whatever it can boot, then the sequence starts over.
    if (gHandshake.SystemAccessLevel == 1) {
      EFI_LEGACY_BIOS_PROTOCOL *LegacyBios = NULL;
      if (!EFI_ERROR(LocateLegacyBios(&LegacyBios))) LegacyBios->LegacyBoot(LegacyBios, NULL, 0, NULL);
    }
    Enter = (gHandshake.SystemAccessLevel != 1) ? 1 : gHandshake.EnterSetupRequest;
  }
}

}  // namespace

constinit HandshakeState gHandshake = kLoadedHandshake;
HandshakeLinks gHandshakeLinks;

UINT8 EFIAPI HandshakeSetupActive(VOID) { return gHandshake.SetupActive; }
UINT8 EFIAPI HandshakeEnterSetupRequest(VOID) { return gHandshake.EnterSetupRequest; }
VOID EFIAPI SetHandshakeEnterSetupRequest(UINT8 Request) { gHandshake.EnterSetupRequest = Request; }
UINT8 EFIAPI HandshakeAccessLevel(VOID) { return gHandshake.SystemAccessLevel; }
VOID EFIAPI SetHandshakeAccessLevel(UINT8 Level) { gHandshake.SystemAccessLevel = Level; }

UINT32 EFIAPI ReadBootFlowVariable(BOOLEAN *Present) {
  UINTN Size = 0;
  PoolPtr<UINT8> Data((UINT8 *)GetVariableAlloc(u"BootFlow", &gBootFlowGuid, NULL, &Size));
  UINT32 Value = 0;
  if (Data && Size >= 4) CopyMem(&Value, Data.Get(), 4);
  if (Present != NULL) *Present = Data && Size >= 4;
  return Value;
}

VOID EFIAPI WriteBootFlowVariable(UINT32 Value) {
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootFlow", &gBootFlowGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 4, &Value));
}

VOID EFIAPI ResetHandshakeState(VOID) { gHandshake = kLoadedHandshake; }

VOID EFIAPI EndBootFlow(VOID) {
  gHandshake.CurrentBootFlow = 0;
  WriteBootFlowVariable(0);
}

VOID EFIAPI ResetBootFlow(VOID) {
  gHandshake.CurrentBootFlow = 0;
  if (gHandshake.Depth != 0) gHandshake.Depth--;
  WriteBootFlowVariable(0);
}

EFI_STATUS EFIAPI RunPostHandshake(VOID) {
  if (gHandshake.Depth++ != 0) return BootLoop(1, EFI_UNSUPPORTED);
  UINTN Size = 0;
  PoolPtr<UINT8> Jx((UINT8 *)GetVariableAlloc(u"EnterJxUpdate", &gEnterJxUpdateGuid, NULL, &Size));
  if (Jx && Size >= 1 && Jx[0] == 1) gHandshake.CurrentBootFlow = 0xA001;
  InvokeHook(HOOK_POST_HANDSHAKE_START, NULL);
  PrepareHandshakeConsole();
  PollWaitingKeyboardByte();
  EFI_TPL Old = Bs()->RaiseTPL(TPL_HIGH_LEVEL);
  (VOID) Old;
  Bs()->RestoreTPL(TPL_APPLICATION);
  EnumerateBootOptions();
  InitPlatformLanguages();
  FormatVersionString();
  gPostServices.PostState = 3;
  if (WaitForHotKeys() == EFI_UNSUPPORTED) {
    ResetBootFlow();
    return EFI_UNSUPPORTED;
  }
  return BootLoop(gHandshake.EnterSetupRequest, EFI_UNSUPPORTED);
}

#include "textui/Console.h"

#include "SetupTypes.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/blob/SetupData.h"
#include "textui/Bgrt.h"
#include "textui/Externals.h"
#include "textui/PostMessage.h"
#include "textui/ScreenBuffer.h"
#include "engine/core/TextUtil.h"

TextUiExternals gTextUiExternals;

namespace {

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() { return St() != NULL ? St()->ConOut : NULL; }

VOID FallBackToSmallGeometry() {
  gTextScreen.ScreenColumns = SCREEN_FALLBACK_COLUMNS;
  gTextScreen.ScreenRows = SCREEN_FALLBACK_ROWS;
}

// Byte 80 of the 81-byte password variable.
UINT8 ReadQuietBoot() {
  PoolPtr<UINT8> Buffer;
  UINTN Size = 0;
  if (EFI_ERROR(gTextUiExternals.ReadPasswordVariable(Buffer.Out(), &Size)) || !Buffer || Size < 81) return 0;
  return Buffer[80];
}

// Matches the geometry to the console's current mode: a smaller console
// shrinks the geometry (moving the stored message rows to its stride); a
// larger one is set to the geometry unless the boot logo is up.
VOID FitGeometryToConsole() {
  TextScreenState &S = gTextScreen;
  UINTN Columns = 0, Rows = 0;
  if (EFI_ERROR(QueryCurrentTextMode(&Columns, &Rows))) {
    FallBackToSmallGeometry();
    return;
  }
  if (Columns < S.ScreenColumns && Rows < S.ScreenRows) {
    RepackScreenRows(Columns);
    S.ScreenColumns = (UINT16)Columns;
    S.ScreenRows = (UINT16)Rows;
  } else if (Columns > S.ScreenColumns && Rows > S.ScreenRows && S.QuietBoot == 0) {
    SetTextMode();
  }
}

VOID ShowBootLogo() {
  TextScreenState &S = gTextScreen;
  *gTextUiExternals.PostState = POST_STATE_BOOT_LOGO;
  if (S.ConsoleControl != NULL) S.ConsoleControl->SetMode(S.ConsoleControl, EfiConsoleControlScreenGraphics);
  InvokeHook(HOOK_LOGO, gHookLinks.LogoDefault);
  PROGRESS_BAR_STATE *Bar = gSetupData.ProgressBar;
  if (Bar != NULL) {
    Bar->Shown = 1;
    if (Bar->SetUp) gTextUiExternals.PostAdvanceProgressBar();
  }
}

}  // namespace

EFI_STATUS EFIAPI QueryCurrentTextMode(UINTN *Columns, UINTN *Rows) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = ConOut();
  if (Out == NULL || Out->Mode == NULL) return EFI_NOT_READY;
  EFI_STATUS Status = Out->QueryMode(Out, (UINTN)Out->Mode->Mode, Columns, Rows);
  if (EFI_ERROR(Status)) return Status;
  return *Columns == 0 || *Rows == 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetTextMode(VOID) {
  TextScreenState &S = gTextScreen;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = ConOut();
  if (Out == NULL) return EFI_NOT_READY;
  Out->Reset(Out, FALSE);
  UINTN MaxMode = Out->Mode != NULL && Out->Mode->MaxMode > 0 ? (UINTN)Out->Mode->MaxMode : 0;
  UINTN Mode = 0;
  for (; Mode < MaxMode; Mode++) {
    UINTN Columns = 0, Rows = 0;
    if (!EFI_ERROR(Out->QueryMode(Out, Mode, &Columns, &Rows)) && Columns == S.ScreenColumns && Rows == S.ScreenRows)
      break;
  }
  // With no match the mode tried is MaxMode, which the console refuses.
  EFI_STATUS Status = Out->SetMode(Out, Mode);
  if (!EFI_ERROR(Status)) return Status;
  FallBackToSmallGeometry();
  return Out->SetMode(Out, 0);
}

VOID EFIAPI LocateGraphicsOutput(VOID) {
  TextScreenState &S = gTextScreen;
  S.GraphicsOutput = NULL;
  if (Bs() == NULL) return;
  EFI_GUID GopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &GopGuid, NULL, &Count, (EFI_HANDLE **)Handles.Out()))) return;
  for (UINTN I = 0; I < Count; I++) {
    VOID *Path = NULL;
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &PathGuid, &Path))) continue;
    if (!EFI_ERROR(Bs()->HandleProtocol(Handles[I], &GopGuid, (VOID **)&Gop)) && Gop != NULL) S.GraphicsOutput = Gop;
  }
}

VOID EFIAPI ClearGraphicsScreen(VOID) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  if (Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL) return;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0};
  Gop->Blt(Gop, &Black, EfiBltVideoFill, 0, 0, 0, 0, Gop->Mode->Info->HorizontalResolution,
           Gop->Mode->Info->VerticalResolution, 0);
}

VOID EFIAPI ConsoleInit(VOID) {
  TextScreenState &S = gTextScreen;
  TextUiExternals &X = gTextUiExternals;
  // 1-3. The Console Control instance, the language table, the quiet-boot byte.
  S.ConsoleControl = X.ArrivedConsoleControl();
  X.InitPlatformLanguages();
  S.QuietBoot = ReadQuietBoot();
  // 4. The geometry against the console's mode.
  if (ConOut() != NULL) FitGeometryToConsole();
  // 5. The POST password hook; its result is not needed here.
  InvokePostPasswordHook();
  // 6. The boot logo.
  BOOLEAN GopArrived = (X.ConsoleReadyMask() & CONSOLE_READY_GRAPHICS_OUTPUT) != 0;
  if (GopArrived && S.QuietBoot != 0) ShowBootLogo();
  // 7. Or the text POST screen.
  if (ConOut() != NULL) {
    if (S.QuietBoot == 0 || S.GraphicsOutput == NULL) {
      ClearGraphicsScreen();
      ClearBgrtDisplayedStatus();
      RedrawPostScreen();
    }
    InvokeHook(HOOK_CONSOLE_READY, HookNoOperation);
  }
  // 8.
  StartPostTimer();
}

VOID EFIAPI OnConsoleStarted(VOID) {
  gTextUiExternals.LoadBootOptionHotKeys();
  if ((gTextUiExternals.ConsoleReadyMask() & CONSOLE_READY_GRAPHICS_OUTPUT) != 0) LocateGraphicsOutput();
}

EFI_STATUS EFIAPI StartPostTimer(VOID) {
  TextScreenState &S = gTextScreen;
  if (S.PostTimerEvent != NULL) return EFI_SUCCESS;
  EFI_STATUS Status =
      CreateTimerEvent(&S.PostTimerEvent, PostKeyPollHookEntry, NULL, TimerPeriodic, POST_TIMER_PERIOD, TPL_CALLBACK);
  if (EFI_ERROR(Status)) return Status;
  return Bs()->SignalEvent(S.PostTimerEvent);
}

VOID EFIAPI StopPostTimer(VOID) { CloseEventAndClear(&gTextScreen.PostTimerEvent); }

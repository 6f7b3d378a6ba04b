// The shell arrival notifications of a launch: a shell started by the image
// takes the console over, so the boot logo and the POST screen must go.
#include "boot/Launch.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"

namespace {

const EFI_GUID kShellProtocols[SHELL_NOTIFICATION_COUNT] = {SHELL_ENVIRONMENT_PROTOCOL_GUID, SHELL_PROTOCOL_GUID};

}  // namespace

VOID EFIAPI CloseShellNotifications(VOID) {
  for (UINTN I = 0; I < SHELL_NOTIFICATION_COUNT; I++) {
    if (gLaunch.ShellEvents[I] != NULL) LOG_IF_FAILED(Bs()->CloseEvent(gLaunch.ShellEvents[I]));
    gLaunch.ShellEvents[I] = NULL;
    gLaunch.ShellRegistrations[I] = NULL;
  }
}

EFI_STATUS EFIAPI RegisterShellNotifications(VOID) {
  // Events still open from a launch that did not close them would leak.
  CloseShellNotifications();
  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN I = 0; I < SHELL_NOTIFICATION_COUNT; I++) {
    EFI_EVENT Event = NULL;
    EFI_STATUS Status = Bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnShellArrival, NULL, &Event);
    if (!EFI_ERROR(Status)) {
      EFI_GUID Guid = kShellProtocols[I];
      Status = Bs()->RegisterProtocolNotify(&Guid, Event, &gLaunch.ShellRegistrations[I]);
      if (EFI_ERROR(Status)) {
        LOG_IF_FAILED(Bs()->CloseEvent(Event));
        Event = NULL;
      }
    }
    gLaunch.ShellEvents[I] = Event;
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) Result = Status;
  }
  return Result;
}

VOID EFIAPI OnShellArrival(EFI_EVENT Event, VOID *Context) {
  (VOID) Context;
  ClearBgrtDisplayedStatus();
  ClearGraphicsScreen();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St()->ConOut;
  if (Out != NULL) Out->ClearScreen(Out);
  // This event first, then the other one: the shell is here, neither is needed.
  for (UINTN I = 0; I < SHELL_NOTIFICATION_COUNT; I++)
    if (gLaunch.ShellEvents[I] == Event) {
      LOG_IF_FAILED(Bs()->CloseEvent(Event));
      gLaunch.ShellEvents[I] = NULL;
      gLaunch.ShellRegistrations[I] = NULL;
    }
  if (Out != NULL) Out->EnableCursor(Out, TRUE);
  CloseShellNotifications();
  if (Out != NULL) Out->SetMode(Out, SHELL_TEXT_MODE);
}

// What the handshake makes sure of before it waits and boots: a started
// console, a setup variable cache, no 500 ms key-poll timer left running, and
// a password variable of its full size.
#include "SetupTypes.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "engine/core/DebugLog.h"
#include "engine/store/Defaults.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"

VOID EFIAPI PrepareHandshakeConsole(VOID) {
  // A boot manager may call before the console protocols all arrived: the
  // console is started here, once, and the arrival notification leaves it.
  PostServicesState &S = gPostServices;
  if (!S.ConsoleStarted) {
    ConsoleInit();
    S.ConsoleStarted = TRUE;
    S.ConsoleFlags[0] = 1;
  }
  if (gVariableStore.SetupVariableCache.Entries == NULL) InitVariableCache(NULL);
  // The handshake polls the keys itself from now on.
  if (gTextScreen.PostTimerEvent != NULL) {
    LOG_IF_FAILED(Bs()->CloseEvent(gTextScreen.PostTimerEvent));
    gTextScreen.PostTimerEvent = NULL;
  }
}

VOID EFIAPI ReloadShortPasswordVariable(VOID) {
  // Setup data without the password variable has nothing to repair.
  if (GetVariableInfo(VAR_INDEX_PASSWORD) == NULL) return;
  PoolPtr<VOID> Password;
  UINTN Size = 0;
  if (!EFI_ERROR(gTextUiExternals.ReadPasswordVariable(Password.Out(), &Size)) && Password &&
      Size >= PASSWORD_VARIABLE_SIZE)
    return;
  // The reload writes the variable at its full size; what it built is then
  // released, as setup builds its own on entry.
  gHandshakeLinks.SetupDriverCleanup(ReloadSetupData());
}

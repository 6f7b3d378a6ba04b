// The board's load-defaults hook: the request goes to the engine as it came.
#include "boot/BoardHooks.h"
#include "engine/store/SaveActions.h"

VOID EFIAPI LoadDefaultsHook(VOID *DefaultsCopy, VOID *Box) {
  if (DefaultsCopy == NULL) return;
  LoadDefaults((SETUP_VARIABLE_ARRAY *)DefaultsCopy, (const CONFIRM_BOX *)Box);
}

// The link to the firmware's POST-screen override. The override is located
// once and then held; the shared items and its initialisation are handed over
// again before every forwarded call, so that it always sees this driver's
// current state.
#include "boot/BootFlow.h"
#include "boot/LanguageTable.h"
#include "boot/PostServices.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Bgrt.h"
#include "textui/ScreenBuffer.h"

namespace {

struct SharedItem {
  UINTN Item;
  VOID *First;
  VOID *Second;
};

EFI_STATUS ShareItems(POST_OVERRIDE_PROTOCOL *Override) {
  const SharedItem Items[] = {
      {POST_OVERRIDE_ITEM_HII_HANDLE, &gHiiStrings.SystemHiiHandle, NULL},
      {POST_OVERRIDE_ITEM_LANGUAGE_TABLE, &gLanguageTable.Table, &gLanguageTable.LanguageCount},
      {POST_OVERRIDE_ITEM_GRAPHICS_OUTPUT, &gTextScreen.GraphicsOutput, NULL},
      {POST_OVERRIDE_ITEM_POST_STATE, NULL, &gPostServices.PostState},
      {POST_OVERRIDE_ITEM_QUIET_BOOT, NULL, &gTextScreen.QuietBoot},
      {POST_OVERRIDE_ITEM_CONSOLE_FLAGS, NULL, gPostServices.ConsoleFlags},
      {POST_OVERRIDE_ITEM_NEXT_BOOT_OPTION, NULL, gBootFlowLinks.NextBootOptionNumber},
      {POST_OVERRIDE_ITEM_NEXT_DRIVER_OPTION, NULL, gBootFlowLinks.NextDriverOptionNumber},
      {POST_OVERRIDE_ITEM_BGRT, NULL, &gBgrt.Table},
      {POST_OVERRIDE_ITEM_BGRT_KEY, NULL, &gBgrt.TableKey},
  };
  EFI_STATUS Status = EFI_SUCCESS;
  for (const SharedItem &I : Items) Status = Override->ShareData(I.Item, 1, I.First, I.Second);
  return Status;
}

}  // namespace

EFI_STATUS EFIAPI RegisterWithPostOverride(VOID) {
  PostServicesState &S = gPostServices;
  if (S.Override == NULL) {
    if (Bs() == NULL) return EFI_NOT_READY;
    EFI_GUID Guid = POST_OVERRIDE_PROTOCOL_GUID;
    VOID *Interface = NULL;
    EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, &Interface);
    if (EFI_ERROR(Status) || Interface == NULL) return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
    S.Override = (POST_OVERRIDE_PROTOCOL *)Interface;
  }
  EFI_STATUS Status = ShareItems(S.Override);
  S.Override->Initialise(gDriverLib.ImageHandle, St());
  return Status;
}

POST_OVERRIDE_PROTOCOL *EFIAPI ReachPostOverride(VOID) {
  // The link's result only decides whether the override is there: a failed
  // hand-over still leaves the box to the override that was found.
  RegisterWithPostOverride();
  return gPostServices.Override;
}

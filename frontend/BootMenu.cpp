// The GUI boot menu, run before setup when the boot-menu hot key was pressed
// at POST: a list popup of the boot-list entries and "Enter Setup".
#include "HookIds.h"
#include "PostServicesProtocol.h"
#include "boot/BootOptions.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/hooks/Hooks.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/WidgetFactory.h"
#include "textui/GraphicsScreen.h"
#include "toolkit/FrameBuffer.h"

namespace {

#define STR_ENTER_SETUP 83
#define STR_BOOT_MENU_TITLE 78
#define STR_BOOT_MENU_HELP 82
// The item is skipped in the list.
#define BOOT_MENU_ITEM_SKIP 1

}  // namespace

EFI_STATUS EFIAPI ShowGuiBootMenu(VOID) {
  UINT16 &Selection = *gFrontEndLinks.BootSelection;
  // 1.-2.
  UINT32 Count = GetBootListEntryCount();
  // 3.
  Selection = 0;
  if (Count + 1 > 0xFFFF) return EFI_SUCCESS;
  PoolPtr<POST_MENU_ITEM> Items((POST_MENU_ITEM *)AllocateZeroPool((Count + 1) * sizeof(POST_MENU_ITEM)));
  if (!Items) return EFI_OUT_OF_RESOURCES;
  for (UINT16 I = 0; I < Count; I++) {
    const CHAR16 *Name = GetBootListEntryName(I, 0, FALSE);
    BOOLEAN Hidden = *gFrontEndLinks.HideHiddenOptions && Name == NULL;
    if (gFrontEndLinks.IsBootListEntryDisabled(I, 1, FALSE, FALSE) || Hidden) {
      Items[I].StringId = BOOT_MENU_ITEM_SKIP;
      continue;
    }
    Items[I].StringId = Name != NULL ? AddStringAllLanguages(HII_HANDLE_SYSTEM, Name) : (UINT16)HII_STRING_ID_NONE;
  }
  Items[Count].StringId = STR_ENTER_SETUP;
  // 4.
  ShowPage(&gGraphicalSetup.BlankPageNode, NULL);
  UINT16 Chosen = 0;
  EFI_STATUS Status = gFrontEndLinks.ShowListPopup(HII_HANDLE_SYSTEM, STR_BOOT_MENU_TITLE, STR_BOOT_MENU_HELP, Items,
                                                   Count + 1, &Chosen);
  // 5. The list popup answers Esc (a close without a choice) with
  // Unsupported; the menu promises "ESC to boot using defaults" either way.
  if (Status == EFI_ABORTED || Status == EFI_UNSUPPORTED) {
    InvokeHook(HOOK_DEFAULT_BOOT, HookNoOperation);
    Selection = 0;
  } else if (EFI_ERROR(Status)) {
    Selection = 0;
  } else if (Chosen == Count) {
    *gFrontEndLinks.EnterSetup = 1;
  } else {
    Selection = Chosen;
  }
  return Status;
}

VOID EFIAPI RunGuiBootMenu(VOID) {
  GraphicalSetupState &G = gGraphicalSetup;
  // 1.
  UINTN Width = G.ScreenWidth, Height = G.ScreenHeight;
  CFrameBuffer *Frame = GetFrameBuffer();
  if (Frame != NULL) Frame->ReadScreenToFrameBuffer();
  // 2.
  LOG_IF_FAILED(gFrontEndLinks.PrepareBootMenuList());
  ShowGuiBootMenu();
  // 3. The pointer rests while the chosen entry boots.
  POINTER_DEVICE_PROTOCOL *Pointer = G.PointerDevice;
  if (G.PointerObject != NULL && Pointer != NULL) {
    if (Pointer->Disable != NULL) Pointer->Disable(Pointer);
    if (Pointer->ResetMode != NULL) Pointer->ResetMode(Pointer);
  }
  // 4. The hook's handlers boot the entry; the default is the table's.
  InvokeHook(HOOK_BOOT_MENU, HookNoOperation);
  // 5.
  if (G.PointerObject != NULL && Pointer != NULL) {
    if (Pointer->SetMode != NULL) Pointer->SetMode(Pointer, 3);
    if (Pointer->Enable != NULL) Pointer->Enable(Pointer);
  }
  // 6.
  SetClosestGraphicsMode(&Width, &Height);
  if (Frame != NULL) Frame->FlushFrameBuffer();
}

// What the driver stands in for until the modules that own it are built: the
// board's hook handlers and the callers' defaults that the hook table names,
// the routines of the front end, the popups, the image decoders, the legacy
// order and the firmware update that other modules' slots take, and the run
// of setup. Each does the least that lets the driver run.
//
// Every stand-in is on kNotBuiltYet with the slot it fills, and so is every
// hook id that no built module invokes yet. When the real routine lands, the
// wiring points the slot at it and the stand-in and its entry are deleted;
// the list is empty once every module is built.
#pragma once
#include "HookIds.h"
#include "SetupTypes.h"
#include "SetupVariableProtocol.h"
#include "engine/store/StoreExternals.h"
#include "frontend/FrontEndLinks.h"
#include "efi/Efi.h"

// On the host the stand-ins sit in sections of their own, so that the
// start-up test can tell every slot that still points at one.
#if defined(__ELF__)
#define STAND_IN __attribute__((section("x900_stand_ins"), used))
#define STAND_IN_DATA __attribute__((section("x900_stand_in_data"), used))
#else
#define STAND_IN
#define STAND_IN_DATA
#endif

// What the wiring puts into other modules' slots until their owners are built.
// The setup-variable protocol's front-end parts: no volume list, no profile
// page.
EFI_STATUS EFIAPI NoVolumeList(VOID);
UINTN EFIAPI NoUsbVolumes(VOID);
VOID EFIAPI NoVolumeListToFree(VOID);
VOID EFIAPI NoUserProfilePage(USER_PROFILE_CALLBACK Callback);
// The firmware update: logs that this build has none.
VOID EFIAPI NoFirmwareUpdate(VOID);
// The function keys of the pages not built yet (F3, F4, F6, F9, F12): logs
// that there is none.
VOID EFIAPI NoFunctionKeyAction(VOID *Container, VOID *Object, VOID *Context);

// The graphical setup's pages and popups that are not built yet: no page is
// made; JX Mode, My Favorite and the board's hardware information do nothing.
GuiNode *EFIAPI NoFixedPage(VOID);
// The information lines of the model, the processor's name and the fans.
BOOLEAN EFIAPI NoPendingInfoText(UINT32 Code, CHAR16 *Text, UINTN Chars, UINT64 *Raw);
VOID EFIAPI NoItemAction(GuiItem *Item, VOID *Parameter);
VOID EFIAPI NoPageToBuild(VOID);
GuiNode *EFIAPI NoPageRoot(VOID);
CHAR16 *EFIAPI NoReadoutText(UINT16 PromptId, UINT8 Index);

// One entry of what is not built yet.
struct NOT_BUILT_ENTRY {
  const CHAR8 *Owner;   // what brings the real routine
  const VOID *Slot;     // the slot word the stand-in fills; NULL for a hook handler, default or id
  const VOID *StandIn;  // NULL for a hook id
  // With a stand-in, the id whose default it is (it is no handler); without,
  // an id that no built module invokes yet. 0 otherwise.
  UINT32 HookId;
};
extern const NOT_BUILT_ENTRY kNotBuiltYet[];
extern const UINTN kNotBuiltYetCount;

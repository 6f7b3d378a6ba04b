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


// The front end's handling of a driver's ActionRequest: FORM_SUBMIT_EXIT and
// FORM_APPLY submit the current page (the variable store's CurrentPageIndex),
// FORM_DISCARD_EXIT and FORM_DISCARD set ActionRequestHandled and discard it,
// RESET asks for the exit and the reset, SUBMIT saves everything and asks for
// the exit, EXIT asks for the exit; then the visited-page list is emptied.
// EFI_SUCCESS.
EFI_STATUS EFIAPI DefaultBrowserActionRequest(UINT64 ActionRequest);

// What the wiring puts into other modules' slots until their owners are built.
// The graphical setup.
EFI_STATUS EFIAPI NoGraphicalSetup(VOID);  // the handshake's: EFI_NOT_FOUND
VOID EFIAPI NoPageNodes(UINT32 PageIndex);
// The widgets' links: the message box, the page shown again on a field, the
// password field that commits.
VOID EFIAPI LogWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8 BoxType);
VOID EFIAPI KeepPageShown(UINT64 CommandId);
BOOLEAN EFIAPI NoPasswordCommitItem(UINT64 CommandId);
VOID EFIAPI NoPageWidgets(const SETUP_OFFSET_TABLE *PageList);
UINT16 EFIAPI MainPageAsParent(VOID);
VOID EFIAPI SaveAndExit(VOID);
VOID EFIAPI ExitWithoutSaving(VOID);
VOID EFIAPI ResetWithoutSaving(VOID);
VOID EFIAPI SaveValues(VOID);
VOID EFIAPI LoadPreviousValues(VOID);
VOID EFIAPI LoadOptimizedDefaults(VOID);
VOID EFIAPI SaveAsUserDefaults(VOID);
VOID EFIAPI RestoreAsUserDefaults(VOID);
// The setup-variable protocol's front-end parts: no input flags, no edit
// box, no volume list, the message through the POST services' box, no
// profile page.
UINT64 EFIAPI NoGuiInputFlags(VOID);
VOID EFIAPI NoEditBoxPopup(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text, UINTN TextChars);
EFI_STATUS EFIAPI NoVolumeList(VOID);
UINTN EFIAPI NoUsbVolumes(VOID);
VOID EFIAPI NoVolumeListToFree(VOID);
VOID EFIAPI PostServicesMessagePopup(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type, UINT8 *Choice);
VOID EFIAPI NoUserProfilePage(USER_PROFILE_CALLBACK Callback);
// The graphical setup's one-time entry: nothing.
VOID EFIAPI NoSetupEntry(VOID);
// The firmware update: logs that this build has none.
VOID EFIAPI NoFirmwareUpdate(VOID);
// The graphical setup's function keys, which the text-mode pages take too.
VOID EFIAPI NoFunctionKeyAction(VOID *Container, VOID *Object, VOID *Context);

// A scripted session: what a user would do between setup's start and end
// (tests and the simulator set one). Its status becomes setup's.
typedef EFI_STATUS(EFIAPI *SETUP_SESSION_SCRIPT)(VOID *Context);

struct SetupSessionState {
  // The session RunSetupSession plays; none: setup opens and closes at once.
  SETUP_SESSION_SCRIPT Script;
  VOID *Context;
};
extern SetupSessionState gSetupSession;

// The graphical setup as SendForm runs it: parses the formsets (the accepted
// handles' alone during SendForm), sends FORM_OPEN to every interactive
// control, builds the defaults and the variable cache, sends RETRIEVE, plays
// the session script, and ends as setup ends (FORM_CLOSE and the driver's
// clean-up). SetupActive is set while it runs.
EFI_STATUS EFIAPI RunSetupSession(VOID);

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

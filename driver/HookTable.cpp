// SetupHookTable: every hook id in ascending order, with its shape, its entry
// function and its handlers in the order they run. The board maker extends the
// engine by adding functions to these lists.
#include "driver/HookTable.h"

#include "boot/BoardHooks.h"
#include "boot/BootMenu.h"
#include "boot/DriveSecurity.h"
#include "boot/PasswordPrompt.h"
#include "boot/PlatformQueries.h"
#include "driver/StandIns.h"
#include "textui/UiControls.h"
#include "engine/core/Support.h"
#include "engine/passwords/Passwords.h"

namespace {

// Entry functions: each invokes its id through the id's shape with the id's default.
template <UINT32 Id, HOOK_VOID_FN Default>
VOID EFIAPI VoidEntry(VOID) {
  InvokeHook(Id, Default);
}
template <UINT32 Id, HOOK_ARG_FN Default>
UINTN EFIAPI ArgEntry(VOID *Argument) {
  return InvokeHookWithArg(Id, Default, Argument);
}
template <UINT32 Id, HOOK_ARGS_FN Default>
VOID EFIAPI ArgsEntry(VOID *First, VOID *Second) {
  InvokeHookWithArgs(Id, Default, First, Second);
}
UINT8 EFIAPI PostPasswordEntry(VOID) { return InvokePostPasswordHook(); }
UINT32 EFIAPI KeyToActionEntry(UI_KEY_RECORD *Key) { return InvokeKeyToActionHook(Key); }
EFI_STATUS EFIAPI TextColorsEntry(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                  UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                  UINT8 *C15) {
  return InvokeTextColorsHook(C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15);
}
UINT32 EFIAPI PointerToActionEntry(VOID *EventRecord) { return InvokePointerToActionHook(EventRecord); }

#define V(F) \
  { .Void = F }
#define GROUP(Id, Shape, Entry, List) \
  { Id, Shape, Entry, List, ARRAY_SIZE(List) }
#define VOID_GROUP(Id, Default, List) GROUP(Id, HookShapeVoid, {.Void = (VoidEntry<Id, Default>)}, List)

const HOOK_HANDLER kEmpty[] = {V(HookNoOperation)};
const HOOK_HANDLER kEmptyArgs[] = {{.Args = HookNoOperationArgs}};
const HOOK_HANDLER kReturnZero[] = {{.Arg = ReturnZero}};

const HOOK_HANDLER kLogo[] = {V(ShowBootLogoAndPrompt), V(HandlePendingResetRequest), V(ShowHighResBootLogo),
                              V(SignalBoardReadyEvent), V(BlankHighResBootLogo)};
const HOOK_HANDLER kPostPassword[] = {{.Byte = CheckUserPasswordHook}, {.Byte = RegisterHddSecurityNotify}};
const HOOK_HANDLER kSetupEntry[] = {V(CheckPasswordAtSetupEntry), V(UpdateBootOptionNames), V(SetupEntryPlatformHook)};
const HOOK_HANDLER kDriverInit[] = {V(PostDriverInit), V(InstallPostKeyQueryProtocol)};
const HOOK_HANDLER kKeyToAction[] = {{.Key = MapKeyToAction}};
const HOOK_HANDLER kPostKeyPoll[] = {{.Args = PollPostHotKeys}, {.Args = PostKeyPollPlatformHook}};
const HOOK_HANDLER kBeforeLegacyBoot[] = {V(SelectGopModeFromEdid), V(ClearLegacyRegionHook)};
const HOOK_HANDLER kAfterLegacyBoot[] = {V(RetryLegacyBootInGroup)};
const HOOK_HANDLER kBeforeEfiBoot[] = {V(SelectGopModeFromEdid), V(ExitFlagHook), V(BeforeEfiBootPlatformHook),
                                       V(FindWindowsBootManager)};
const HOOK_HANDLER kAfterEfiBoot[] = {V(AfterEfiBootPlatformHook)};
const HOOK_HANDLER kAfterSave[] = {V(IncrementUpdateCount)};
const HOOK_HANDLER kAfterLoadDefaults[] = {V(UpdateSecureVarPresent), V(ApplyPcrBitmap)};
const HOOK_HANDLER kPasswordEncode[] = {{.Args = EncodePasswordDefault}};
const HOOK_HANDLER kTextColors[] = {{.Colors = GetTextUiColors}};
const HOOK_HANDLER kAfterDiscard[] = {V(UpdateSecureVarPresent)};
const HOOK_HANDLER kBbsMenu[] = {V(ShowBootPopupMenu)};
const HOOK_HANDLER kBootMenu[] = {V(BootFromBootMenuHook)};
const HOOK_HANDLER kLoadDefaultsAction[] = {{.Args = LoadDefaultsHook}};
const HOOK_HANDLER kBeforeReset[] = {V(ClearExtCmos84Bit1), V(DisableDriveSettingsPreservation)};
const HOOK_HANDLER kPointerToAction[] = {{.Pointer = MapClickToAction}};
const HOOK_HANDLER kBootByIndex[] = {V(ColdResetOnFlashUpdateBoot)};
const HOOK_HANDLER kSetupDataLoaded[] = {V(ApplyBoardItemTables), V(InstallDateTimeHandlers)};
const HOOK_HANDLER kPostScreenShown[] = {V(SignalBoardReadyEvent)};
const HOOK_HANDLER kSetupDataLoadedLate[] = {V(CsmPolicyHook), V(InstallSetupVariableProtocol)};

}  // namespace

const HOOK_GROUP SetupHookTable[] = {
    VOID_GROUP(HOOK_LOGO, ShowBootLogoAndPrompt, kLogo),
    GROUP(HOOK_POST_PASSWORD, HookShapePassword, {.Byte = PostPasswordEntry}, kPostPassword),
    VOID_GROUP(HOOK_SETUP_ENTRY, CheckPasswordAtSetupEntry, kSetupEntry),
    VOID_GROUP(HOOK_DEFAULT_BOOT, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_DRIVER_INIT, PostDriverInit, kDriverInit),
    VOID_GROUP(HOOK_POST_HANDSHAKE_START, HookNoOperation, kEmpty),
    GROUP(HOOK_KEY_TO_ACTION, HookShapeKey, {.Key = KeyToActionEntry}, kKeyToAction),
    GROUP(HOOK_POST_KEY_POLL, HookShapeArgs, {.Args = PostKeyPollHookEntry}, kPostKeyPoll),
    VOID_GROUP(HOOK_BEFORE_LEGACY_BOOT, HookNoOperation, kBeforeLegacyBoot),
    VOID_GROUP(HOOK_AFTER_LEGACY_BOOT, HookNoOperation, kAfterLegacyBoot),
    VOID_GROUP(HOOK_BEFORE_EFI_BOOT, HookNoOperation, kBeforeEfiBoot),
    VOID_GROUP(HOOK_AFTER_EFI_BOOT, HookNoOperation, kAfterEfiBoot),
    VOID_GROUP(HOOK_AFTER_SAVE, HookNoOperation, kAfterSave),
    VOID_GROUP(HOOK_AFTER_LOAD_DEFAULTS, HookNoOperation, kAfterLoadDefaults),
    VOID_GROUP(HOOK_POST_WAIT, HookNoOperation, kEmpty),
    GROUP(HOOK_RESERVED_10, HookShapeArg, {.Arg = (ArgEntry<HOOK_RESERVED_10, ReturnZero>)}, kReturnZero),
    GROUP(HOOK_RESERVED_11, HookShapeArg, {.Arg = (ArgEntry<HOOK_RESERVED_11, ReturnZero>)}, kReturnZero),
    GROUP(HOOK_RESERVED_12, HookShapeArg, {.Arg = (ArgEntry<HOOK_RESERVED_12, ReturnZero>)}, kReturnZero),
    GROUP(HOOK_RESERVED_13, HookShapeArg, {.Arg = (ArgEntry<HOOK_RESERVED_13, ReturnZero>)}, kReturnZero),
    GROUP(HOOK_PASSWORD_ENCODE, HookShapeArgs, {.Args = (ArgsEntry<HOOK_PASSWORD_ENCODE, EncodePasswordDefault>)},
          kPasswordEncode),
    GROUP(HOOK_TEXT_COLORS, HookShapeColors, {.Colors = TextColorsEntry}, kTextColors),
    VOID_GROUP(HOOK_PASSWORD_KEY_ERROR, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_AFTER_RESTORE_USER_DEFAULTS, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_AFTER_INIT_DEFAULTS, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_AFTER_DISCARD, HookNoOperation, kAfterDiscard),
    VOID_GROUP(HOOK_VALUE_CHANGED, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_BBS_MENU, TextBootMenu, kBbsMenu),
    VOID_GROUP(HOOK_BOOT_MENU, BootChosenEntryThenOthers, kBootMenu),
    GROUP(HOOK_LOAD_DEFAULTS_ACTION, HookShapeArgs, {.Args = (ArgsEntry<HOOK_LOAD_DEFAULTS_ACTION, LoadDefaultsHook>)},
          kLoadDefaultsAction),
    VOID_GROUP(HOOK_BEFORE_RESET, HookNoOperation, kBeforeReset),
    GROUP(HOOK_POINTER_TO_ACTION, HookShapePointer, {.Pointer = PointerToActionEntry}, kPointerToAction),
    VOID_GROUP(HOOK_BOOT_BY_INDEX, HookNoOperation, kBootByIndex),
    VOID_GROUP(HOOK_CONSOLE_READY, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_SETUP_DATA_LOADED, ApplyBoardItemTables, kSetupDataLoaded),
    VOID_GROUP(HOOK_POST_SCREEN_SHOWN, HookNoOperation, kPostScreenShown),
    GROUP(HOOK_RESERVED_24, HookShapeArgs, {.Args = (ArgsEntry<HOOK_RESERVED_24, HookNoOperationArgs>)}, kEmptyArgs),
    VOID_GROUP(HOOK_LOGO_DISMISSED, HookNoOperation, kEmpty),
    VOID_GROUP(HOOK_SETUP_DATA_LOADED_LATE, HookNoOperation, kSetupDataLoadedLate),
    // Its group ends at once: no handler at all.
    {HOOK_RESERVED_27, HookShapeVoid, {.Void = VoidEntry<HOOK_RESERVED_27, HookNoOperation>}, NULL, 0},
    {HOOK_ID_END, HookShapeVoid, {.Void = HookNoOperation}, NULL, 0},
};

// The hook table and its dispatch. At fixed points the engine invokes a hook
// id; the table, built with the firmware, lists the handlers that run for it
// in order. A missing id runs the caller's default instead; a present id never
// runs the default, even when its group has no handlers.
//
// The table is an array of groups ending with the id HOOK_ID_END. Each group
// carries its id, its dispatch shape, its entry function (a ready-made
// callback that invokes the id with its default; only the key-poll hook's is
// used, as a timer notify function) and its handlers. Handlers are kept in
// their own typed array, so a handler's address can never be taken for an id.
#pragma once
#include "HookIds.h"
#include "efi/Efi.h"

enum HOOK_SHAPE : UINT8 {
  HookShapeVoid,      // InvokeHook
  HookShapeArg,       // InvokeHookWithArg
  HookShapeArgs,      // InvokeHookWithArgs
  HookShapePassword,  // InvokePostPasswordHook
  HookShapeKey,       // InvokeKeyToActionHook
  HookShapeColors,    // InvokeTextColorsHook
  HookShapePointer,   // InvokePointerToActionHook
};

union HOOK_HANDLER {
  HOOK_VOID_FN Void;
  HOOK_ARG_FN Arg;
  HOOK_ARGS_FN Args;
  HOOK_BYTE_FN Byte;
  HOOK_KEY_FN Key;
  HOOK_COLORS_FN Colors;
  HOOK_POINTER_FN Pointer;
};

struct HOOK_GROUP {
  UINT32 Id;
  HOOK_SHAPE Shape;
  HOOK_HANDLER Entry;
  const HOOK_HANDLER *Handlers;  // in the order they run
  UINT32 HandlerCount;
};

// The empty function of each shape: what a group without board handlers holds.
VOID EFIAPI HookNoOperation(VOID);
VOID EFIAPI HookNoOperationArgs(VOID *First, VOID *Second);

struct HookState {
  const HOOK_GROUP *Table;  // a test's table; NULL: the firmware's
};
extern HookState gHooks;

// What the dispatcher takes from the driver that holds it: the firmware's
// table and the defaults of the ids whose callers do not name one (their
// owners sit above the engine). Set by the driver's wiring; while a slot is
// NULL its id runs nothing.
struct HookLinks {
  const HOOK_GROUP *FirmwareTable;
  HOOK_VOID_FN LogoDefault;
  HOOK_BYTE_FN PostPasswordDefault;
  HOOK_KEY_FN KeyToActionDefault;
  HOOK_ARGS_FN PostKeyPollDefault;
  HOOK_COLORS_FN TextColorsDefault;
  HOOK_POINTER_FN PointerToActionDefault;
};
extern HookLinks gHookLinks;

// Makes Table the one the dispatcher reads (NULL: the firmware's); returns the
// previous choice. For tests that need handlers of their own.
const HOOK_GROUP *EFIAPI SelectHookTable(const HOOK_GROUP *Table);

// The group of Id in the current table, or NULL when the id is absent.
const HOOK_GROUP *EFIAPI FindHookGroup(UINT32 Id);

// The dispatch shapes. Each runs the handlers of Id in table order (a
// handler's failure does not stop the others), or the default when Id is
// absent; a group of another shape than the call runs nothing and is logged.
VOID EFIAPI InvokeHook(UINT32 Id, HOOK_VOID_FN Default);
// The last handler's result; 0 for an empty group.
UINTN EFIAPI InvokeHookWithArg(UINT32 Id, HOOK_ARG_FN Default, VOID *Argument);
VOID EFIAPI InvokeHookWithArgs(UINT32 Id, HOOK_ARGS_FN Default, VOID *First, VOID *Second);
// HOOK_POST_PASSWORD with its default: the OR of the handlers' bytes.
UINT8 EFIAPI InvokePostPasswordHook(VOID);
// HOOK_KEY_TO_ACTION with its default. Every handler (and the default) gets
// its own copy of Key, so none sees another's changes; Key itself is not
// changed. The last handler's action code; 0 for an empty group.
UINT32 EFIAPI InvokeKeyToActionHook(const UI_KEY_RECORD *Key);
// HOOK_TEXT_COLORS with its default; the last handler's result.
EFI_STATUS EFIAPI InvokeTextColorsHook(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                       UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                       UINT8 *C15);
// HOOK_POINTER_TO_ACTION with its default; the last handler's action code.
UINT32 EFIAPI InvokePointerToActionHook(VOID *EventRecord);

// The same three with the id and default given, for tables of tests.
UINT8 EFIAPI InvokeByteOrHook(UINT32 Id, HOOK_BYTE_FN Default);
UINT32 EFIAPI InvokeKeyHook(UINT32 Id, HOOK_KEY_FN Default, const UI_KEY_RECORD *Key);
EFI_STATUS EFIAPI InvokeColorsHook(UINT32 Id, HOOK_COLORS_FN Default, UINT8 *const Colors[15]);
UINT32 EFIAPI InvokePointerHook(UINT32 Id, HOOK_POINTER_FN Default, VOID *EventRecord);

// The entry function of HOOK_POST_KEY_POLL: the notify function of the POST
// key-poll timers.
VOID EFIAPI PostKeyPollHookEntry(EFI_EVENT Event, VOID *Context);

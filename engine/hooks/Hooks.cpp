#include "engine/hooks/Hooks.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"

HookState gHooks;
HookLinks gHookLinks;

VOID EFIAPI HookNoOperation(VOID) {}
VOID EFIAPI HookNoOperationArgs(VOID *, VOID *) {}

const HOOK_GROUP *EFIAPI SelectHookTable(const HOOK_GROUP *Table) {
  const HOOK_GROUP *Previous = gHooks.Table;
  gHooks.Table = Table;
  return Previous;
}

const HOOK_GROUP *EFIAPI FindHookGroup(UINT32 Id) {
  if (Id == HOOK_ID_END) return NULL;
  const HOOK_GROUP *Table = gHooks.Table != NULL ? gHooks.Table : gHookLinks.FirmwareTable;
  for (const HOOK_GROUP *G = Table; G != NULL && G->Id != HOOK_ID_END; G++)
    if (G->Id == Id) return G;
  return NULL;
}

namespace {

// The group that a call of the given shape runs; NULL when the default runs
// instead (*RunDefault set) or when the group has another shape.
const HOOK_GROUP *GroupFor(UINT32 Id, HOOK_SHAPE Shape, BOOLEAN *RunDefault) {
  const HOOK_GROUP *G = FindHookGroup(Id);
  *RunDefault = G == NULL;
  if (G != NULL && G->Shape != Shape) {
    DebugLog(DEBUG_ERROR, "Hook %08X has shape %d, invoked as shape %d\n", Id, (int)G->Shape, (int)Shape);
    return NULL;
  }
  return G;
}

}  // namespace

VOID EFIAPI InvokeHook(UINT32 Id, HOOK_VOID_FN Default) {
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapeVoid, &RunDefault);
  if (RunDefault) {
    if (Default != NULL) Default();
    return;
  }
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++) G->Handlers[I].Void();
}

UINTN EFIAPI InvokeHookWithArg(UINT32 Id, HOOK_ARG_FN Default, VOID *Argument) {
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapeArg, &RunDefault);
  if (RunDefault) return Default != NULL ? Default(Argument) : 0;
  UINTN Result = 0;
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++) Result = G->Handlers[I].Arg(Argument);
  return Result;
}

VOID EFIAPI InvokeHookWithArgs(UINT32 Id, HOOK_ARGS_FN Default, VOID *First, VOID *Second) {
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapeArgs, &RunDefault);
  if (RunDefault) {
    if (Default != NULL) Default(First, Second);
    return;
  }
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++) G->Handlers[I].Args(First, Second);
}

UINT8 EFIAPI InvokeByteOrHook(UINT32 Id, HOOK_BYTE_FN Default) {
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapePassword, &RunDefault);
  if (RunDefault) return Default != NULL ? Default() : 0;
  UINT8 Result = 0;
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++) Result |= G->Handlers[I].Byte();
  return Result;
}

UINT32 EFIAPI InvokeKeyHook(UINT32 Id, HOOK_KEY_FN Default, const UI_KEY_RECORD *Key) {
  const UI_KEY_RECORD Original = Key != NULL ? *Key : UI_KEY_RECORD{};
  UI_KEY_RECORD Copy = Original;
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapeKey, &RunDefault);
  if (RunDefault) return Default != NULL ? Default(&Copy) : 0;
  UINT32 Result = 0;
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++) {
    Copy = Original;
    Result = G->Handlers[I].Key(&Copy);
  }
  return Result;
}

EFI_STATUS EFIAPI InvokeColorsHook(UINT32 Id, HOOK_COLORS_FN Default, UINT8 *const C[15]) {
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapeColors, &RunDefault);
  if (RunDefault) {
    if (Default == NULL) return 0;
    return Default(C[0], C[1], C[2], C[3], C[4], C[5], C[6], C[7], C[8], C[9], C[10], C[11], C[12], C[13], C[14]);
  }
  EFI_STATUS Result = 0;
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++)
    Result = G->Handlers[I].Colors(C[0], C[1], C[2], C[3], C[4], C[5], C[6], C[7], C[8], C[9], C[10], C[11], C[12],
                                   C[13], C[14]);
  return Result;
}

UINT32 EFIAPI InvokePointerHook(UINT32 Id, HOOK_POINTER_FN Default, VOID *EventRecord) {
  BOOLEAN RunDefault;
  const HOOK_GROUP *G = GroupFor(Id, HookShapePointer, &RunDefault);
  if (RunDefault) return Default != NULL ? Default(EventRecord) : 0;
  UINT32 Result = 0;
  for (UINT32 I = 0; G != NULL && I < G->HandlerCount; I++) Result = G->Handlers[I].Pointer(EventRecord);
  return Result;
}

UINT8 EFIAPI InvokePostPasswordHook(VOID) { return InvokeByteOrHook(HOOK_POST_PASSWORD, gHookLinks.PostPasswordDefault); }

UINT32 EFIAPI InvokeKeyToActionHook(const UI_KEY_RECORD *Key) {
  return InvokeKeyHook(HOOK_KEY_TO_ACTION, gHookLinks.KeyToActionDefault, Key);
}

EFI_STATUS EFIAPI InvokeTextColorsHook(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                       UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                       UINT8 *C15) {
  UINT8 *const C[15] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15};
  return InvokeColorsHook(HOOK_TEXT_COLORS, gHookLinks.TextColorsDefault, C);
}

UINT32 EFIAPI InvokePointerToActionHook(VOID *EventRecord) {
  return InvokePointerHook(HOOK_POINTER_TO_ACTION, gHookLinks.PointerToActionDefault, EventRecord);
}

VOID EFIAPI PostKeyPollHookEntry(EFI_EVENT Event, VOID *Context) {
  InvokeHookWithArgs(HOOK_POST_KEY_POLL, gHookLinks.PostKeyPollDefault, Event, Context);
}

// The two root classes of the text-mode user interface, UiObject and
// UiControl, the shared slot bodies and forwarders, and the action codes and
// colours that every class reads through the hooks.
#include "textui/UiObject.h"

#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "textui/TextLayout.h"

EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self) {
  (VOID) Self;
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, UI_ACTION *Action) {
  (VOID) Self;
  (VOID) Action;
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, UINT8 Flag) {
  (VOID) Self;
  (VOID) Flag;
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, VOID *Frame, UINT16 *Height) {
  (VOID) Self;
  (VOID) Frame;
  (VOID) Height;
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context) {
  (VOID) Self;
  (VOID) Container;
  (VOID) Callback;
  (VOID) Context;
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI UiReturnZero(VOID *Self) {
  (VOID) Self;
  return 0;
}
EFI_STATUS EFIAPI UiReturnZero(VOID *Self, VOID *Data) {
  (VOID) Self;
  (VOID) Data;
  return 0;
}
EFI_STATUS EFIAPI UiReturnZero(VOID *Self, UINT8 Flag) {
  (VOID) Self;
  (VOID) Flag;
  return 0;
}

UI_METHOD_TABLE gUiObjectMethods = {
    UiObjectCreate,      UiObjectDestroy, UiReturnZero, UiReturnZero, UiMethodUnsupported, UiObjectSetCallback,
    {NULL},              NULL,            NULL,         NULL,         NULL,
};

UI_METHOD_TABLE gUiControlMethods = {
    UiControlCreate,          UiControlDestroy,       UiControlInitialize,    UiReturnZero,
    UiMethodUnsupported,      UiObjectSetCallbackForward, {UiMethodUnsupported}, UiControlSetPosition,
    UiControlSetDimensions,   UiControlSetAttributes, UiMethodUnsupported,
};

EFI_STATUS EFIAPI UiCreateObject(VOID **Object, UINTN Size, UI_CREATE ParentCreate, UI_METHOD_TABLE *Table) {
  if (Object == NULL) return EFI_INVALID_PARAMETER;
  if (*Object == NULL) {
    *Object = AllocateZeroPool(Size);
    if (*Object == NULL) return EFI_OUT_OF_RESOURCES;
  }
  if (ParentCreate != NULL) {
    EFI_STATUS Status = ParentCreate(Object);
    if (EFI_ERROR(Status)) return Status;
  }
  ((UI_OBJECT *)*Object)->Methods = Table;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiObjectCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_OBJECT), NULL, &gUiObjectMethods);
}

EFI_STATUS EFIAPI UiObjectDestroy(VOID *Self, UINT8 Free) {
  if (Self != NULL && Free != 0) FreePool(Self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiObjectSetCallback(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_OBJECT *O = (UI_OBJECT *)Self;
  O->Container = Container;
  O->Callback = Callback;
  O->Context = Context;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiObjectSetCallbackForward(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context) {
  return gUiObjectMethods.SetCallback(Self, Container, Callback, Context);
}

EFI_STATUS EFIAPI UiControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_CONTROL), gUiObjectMethods.Create, &gUiControlMethods);
}

EFI_STATUS EFIAPI UiControlDestroy(VOID *Self, UINT8 Free) { return gUiObjectMethods.Destroy(Self, Free); }

EFI_STATUS EFIAPI UiControlInitialize(VOID *Self, VOID *ControlInfo) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  gUiObjectMethods.Initialize(Self, ControlInfo);
  const CONTROL_INFO *Info = (const CONTROL_INFO *)ControlInfo;
  if (Info == NULL || Info->Opcode == 0 || (Info->Flags & CONTROL_FLAG_VALID) == 0) return EFI_UNSUPPORTED;
  CopyMem(&UiControlOf(Self)->Record, Info, sizeof(CONTROL_INFO));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiControlSetPosition(VOID *Self, UINT16 Left, UINT16 Top) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UiControlOf(Self)->Left = Left;
  UiControlOf(Self)->Top = Top;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiControlSetDimensions(VOID *Self, UINT16 Width, UINT16 Height) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UiControlOf(Self)->Width = Width;
  UiControlOf(Self)->Height = Height;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiControlSetAttributes(VOID *Self, UINT8 Foreground, UINT8 Background) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  if (Foreground != 0) UiControlOf(Self)->Foreground = Foreground;
  if (Background != 0) UiControlOf(Self)->Background = Background;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiControlSetCallbackForward(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context) {
  return gUiControlMethods.SetCallback(Self, Container, Callback, Context);
}

EFI_STATUS EFIAPI UiControlSetPositionForward(VOID *Self, UINT16 Left, UINT16 Top) {
  return gUiControlMethods.SetPosition(Self, Left, Top);
}

EFI_STATUS EFIAPI UiControlSetDimensionsForward(VOID *Self, UINT16 Width, UINT16 Height) {
  return gUiControlMethods.SetDimensions(Self, Width, Height);
}

EFI_STATUS EFIAPI UiControlSetAttributesForward(VOID *Self, UINT8 Foreground, UINT8 Background) {
  return gUiControlMethods.SetAttributes(Self, Foreground, Background);
}

UINT32 EFIAPI UiActionCode(const UI_ACTION *Action) {
  if (Action == NULL) return UI_CODE_NONE;
  if (Action->Type == UI_ACTION_KEY) {
    UI_KEY_RECORD Key = Action->Data.Key;
    return InvokeKeyToActionHook(&Key);
  }
  if (Action->Type == UI_ACTION_POINTER) {
    UI_POINTER_RECORD Pointer = Action->Data.Pointer;
    return InvokePointerToActionHook(&Pointer);
  }
  return UI_CODE_NONE;
}

VOID EFIAPI UiRunCallback(VOID *Self, VOID *Context) {
  UI_OBJECT *O = (UI_OBJECT *)Self;
  if (O != NULL && O->Callback != NULL) O->Callback(O->Container, Self, Context);
}

VOID EFIAPI UiReadTextColours(UINT8 Colours[UI_COLOUR_POSITIONS]) {
  ZeroMem(Colours, UI_COLOUR_POSITIONS);
  UINT8 *C = Colours;
  InvokeTextColorsHook(&C[0], &C[1], &C[2], &C[3], &C[4], &C[5], &C[6], &C[7], &C[8], &C[9], &C[10], &C[11], &C[12],
                       &C[13], &C[14]);
  // A frame being filled gives its controls its own background.
  for (UINTN I = 0; I < UI_COLOUR_POSITIONS; I++)
    if ((gTextLayout.ColourOverrideMask & (1U << I)) != 0) C[I] = gTextLayout.ColourOverride[I];
}

// The engine's text-mode user-interface classes: C-style objects whose first
// member points at their class's method table. A class is its table plus a
// Create function; the tables are writable and shared by every object of the
// class, so a slot patched at run time is seen by existing objects at once.
//
// A child class's table starts with its parent's slots. An inherited slot
// holds either the parent's own function or a forwarder that calls the same
// slot of the parent's table as it is at the time of the call.
//
// UiObject fills slots 0-5; UiControl slots 0-10; later slots belong to the
// class. An object of a class starts with the object of its parent class.
#pragma once
#include "HookIds.h"
#include "SetupTypes.h"
#include "efi/Efi.h"

// What a handler is offered: a key, a count of timer ticks or a pointer event.
#define UI_ACTION_NONE 0
#define UI_ACTION_KEY 1
#define UI_ACTION_TIMER 2
#define UI_ACTION_POINTER 3

struct UI_ACTION {
  UINT16 Type;
  union {
    UI_KEY_RECORD Key;
    UINT32 Ticks;  // 100 ms ticks since the last timer action
    UI_POINTER_RECORD Pointer;
    UINT8 Bytes[20];
  } Data;
};
static_assert(sizeof(UI_ACTION::Data) == 20, "action data layout");

// Action codes of KeyToActionHook and PointerToActionHook.
#define UI_CODE_NONE 0
#define UI_CODE_LEFT 1
#define UI_CODE_RIGHT 2
#define UI_CODE_UP 3
#define UI_CODE_DOWN 4
#define UI_CODE_PAGE_UP 5
#define UI_CODE_PAGE_DOWN 6
#define UI_CODE_TAB 7
#define UI_CODE_SHIFT_TAB 8
#define UI_CODE_ENTER 9
#define UI_CODE_PLUS 10
#define UI_CODE_MINUS 11
#define UI_CODE_BACKSPACE 12
#define UI_CODE_ESC 13
#define UI_CODE_LETTER 14
#define UI_CODE_DIGIT 15
#define UI_CODE_SCROLL_UP 16    // "k"
#define UI_CODE_SCROLL_DOWN 17  // "m"
#define UI_CODE_HOME 18
#define UI_CODE_END 19
#define UI_CODE_CLICK_AWAY 20
#define UI_CODE_DRAG 21
#define UI_CODE_SPACE 24

// A callback is called as Callback(container, object, context); its result
// is not used.
typedef VOID(EFIAPI *UI_CALLBACK)(VOID *Container, VOID *Object, VOID *Context);

// The context record a value callback gets: the question's variable, its
// offset and width there, and the new value.
#define UI_CONTEXT_VALUE 2
#define UI_CONTEXT_PASSWORD 7
struct UI_VALUE_CONTEXT {
  UINT32 Kind;
  UINT32 Size;
  UINT32 VariableIndex;
  UINT32 Offset;
  UINT32 Width;
  VOID *Value;
};

typedef EFI_STATUS(EFIAPI *UI_CREATE)(VOID **Object);
typedef EFI_STATUS(EFIAPI *UI_DESTROY)(VOID *Self, UINT8 Free);
typedef EFI_STATUS(EFIAPI *UI_INITIALIZE)(VOID *Self, VOID *Data);
typedef EFI_STATUS(EFIAPI *UI_DRAW)(VOID *Self);
typedef EFI_STATUS(EFIAPI *UI_HANDLE_ACTION)(VOID *Self, UI_ACTION *Action);
typedef EFI_STATUS(EFIAPI *UI_SET_CALLBACK)(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context);
typedef EFI_STATUS(EFIAPI *UI_SET_FOCUS)(VOID *Self, UINT8 Focus);
typedef EFI_STATUS(EFIAPI *UI_SET_POSITION)(VOID *Self, UINT16 Left, UINT16 Top);
typedef EFI_STATUS(EFIAPI *UI_SET_DIMENSIONS)(VOID *Self, UINT16 Width, UINT16 Height);
typedef EFI_STATUS(EFIAPI *UI_SET_ATTRIBUTES)(VOID *Self, UINT8 Foreground, UINT8 Background);
typedef EFI_STATUS(EFIAPI *UI_GET_CONTROL_HEIGHT)(VOID *Self, VOID *Frame, UINT16 *Height);
typedef EFI_STATUS(EFIAPI *UI_ADD_ITEM)(VOID *Self, VOID *Record);

struct UI_METHOD_TABLE {
  UI_CREATE Create;                      // 0
  UI_DESTROY Destroy;                    // 1
  UI_INITIALIZE Initialize;              // 2: a CONTROL_INFO for controls
  UI_DRAW Draw;                          // 3
  UI_HANDLE_ACTION HandleAction;         // 4: EFI_UNSUPPORTED when not taken
  UI_SET_CALLBACK SetCallback;           // 5
  union {                                // 6
    UI_SET_FOCUS SetFocus;               // controls
    UI_ADD_ITEM AddControl;              // a frame: a CONTROL_INFO
    UI_ADD_ITEM AddPage;                 // the application: a PAGE_INFO
  };
  UI_SET_POSITION SetPosition;           // 7
  UI_SET_DIMENSIONS SetDimensions;       // 8
  UI_SET_ATTRIBUTES SetAttributes;       // 9
  UI_GET_CONTROL_HEIGHT GetControlHeight;  // 10
};

struct UI_OBJECT {
  UI_METHOD_TABLE *Methods;
  UI_CALLBACK Callback;  // NULL: none
  VOID *Container;       // the callback's first argument
  VOID *Context;         // its third
};

// The control record is a copy of the control's CONTROL_INFO.
struct UI_CONTROL {
  UI_OBJECT Object;
  CONTROL_INFO Record;
  UINT16 Left, Top, Width, Height;  // screen cells
  UINT8 Foreground, Background;     // drawn as Foreground | Background
  UINT8 Focus;
  UINT8 Editing;  // 1 while the control has a popup open or holds typed input
  UINT32 FrameType;
};

// Frame types; the help frame scrolls its memo.
#define UI_FRAME_HELP 2

extern UI_METHOD_TABLE gUiObjectMethods;
extern UI_METHOD_TABLE gUiControlMethods;

inline UI_METHOD_TABLE *UiMethods(VOID *Object) { return ((UI_OBJECT *)Object)->Methods; }
inline UI_CONTROL *UiControlOf(VOID *Object) { return (UI_CONTROL *)Object; }

// The shared bodies of the slots a class does not implement: one refuses
// with EFI_UNSUPPORTED, the other does nothing and returns 0.
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self);
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, UINT8 Flag);
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, VOID *Frame, UINT16 *Height);
EFI_STATUS EFIAPI UiMethodUnsupported(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context);
EFI_STATUS EFIAPI UiReturnZero(VOID *Self);
EFI_STATUS EFIAPI UiReturnZero(VOID *Self, VOID *Data);
EFI_STATUS EFIAPI UiReturnZero(VOID *Self, UINT8 Flag);

// Allocates a zero-filled object of Size bytes when *Object is NULL
// (EFI_OUT_OF_RESOURCES when that fails), runs the parent class's Create on
// it and then installs Table. The object is left to the caller when the
// parent's Create fails.
EFI_STATUS EFIAPI UiCreateObject(VOID **Object, UINTN Size, UI_CREATE ParentCreate, UI_METHOD_TABLE *Table);

EFI_STATUS EFIAPI UiObjectCreate(VOID **Object);
// Frees the object only when Free is non-zero; NULL is ignored.
EFI_STATUS EFIAPI UiObjectDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiObjectSetCallback(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context);
EFI_STATUS EFIAPI UiObjectSetCallbackForward(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context);

EFI_STATUS EFIAPI UiControlCreate(VOID **Object);
EFI_STATUS EFIAPI UiControlDestroy(VOID *Self, UINT8 Free);
// Copies the record's first 64 bytes; EFI_UNSUPPORTED, copying nothing, for a
// record without an opcode or without CONTROL_FLAG_VALID (which every record
// the parser makes carries).
EFI_STATUS EFIAPI UiControlInitialize(VOID *Self, VOID *ControlInfo);
EFI_STATUS EFIAPI UiControlSetPosition(VOID *Self, UINT16 Left, UINT16 Top);
EFI_STATUS EFIAPI UiControlSetDimensions(VOID *Self, UINT16 Width, UINT16 Height);
// Stores each colour that is not 0; a 0 keeps the old one.
EFI_STATUS EFIAPI UiControlSetAttributes(VOID *Self, UINT8 Foreground, UINT8 Background);
EFI_STATUS EFIAPI UiControlSetCallbackForward(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context);
EFI_STATUS EFIAPI UiControlSetPositionForward(VOID *Self, UINT16 Left, UINT16 Top);
EFI_STATUS EFIAPI UiControlSetDimensionsForward(VOID *Self, UINT16 Width, UINT16 Height);
EFI_STATUS EFIAPI UiControlSetAttributesForward(VOID *Self, UINT8 Foreground, UINT8 Background);

// The action code of an action: a key through KeyToActionHook, a pointer
// event through PointerToActionHook; 0 for anything else.
UINT32 EFIAPI UiActionCode(const UI_ACTION *Action);
// Calls the object's callback with Context when one is set.
VOID EFIAPI UiRunCallback(VOID *Self, VOID *Context);

// The 15 colour positions of TextColorsHook, position 1 at index 0.
#define UI_COLOUR_POSITIONS 15
VOID EFIAPI UiReadTextColours(UINT8 Colours[UI_COLOUR_POSITIONS]);

// CWidget: the base of every widget, container and control.
//
// On top of the styled view it keeps what the front end binds to a widget:
// a command id and an event callback through which it reports, a typed
// value (WidgetValues.h) with its data and value record, a state (normal,
// disabled, hidden), hover and focus flags with a colour row per state, the
// per-state content images and icons, the attribute list that configured
// it, the turn of navigation keys into events for the enclosing container,
// the focus-chain queries of the key listeners, and a short move animation
// that scrolls an item into view.
#pragma once
#include "efi/protocols/KeyCodeInput.h"
#include "toolkit/Animation.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/StyledView.h"
#include "toolkit/widgets/WidgetEvents.h"

// Rows of the per-state colour tables and content entries.
enum WidgetStateRow : UINT32 {
  RowNormal = 0,
  RowFocused = 1,
  RowDisabled = 2,
  RowHover = 3,
  RowHoverFocused = 4,
  kWidgetStateRows = 5,
};

enum WidgetState : UINT32 { WidgetNormal = 0, WidgetDisabled = 1, WidgetHidden = 2 };

// Image slots 0-4 are the state contents (in WidgetStateRow order), 5-9 the
// state icons in the order normal, focused, hover, hover-focused, disabled.
#define WIDGET_IMAGE_SLOTS 10
#define WIDGET_ICON_NORMAL 5
#define WIDGET_ICON_FOCUSED 6
#define WIDGET_ICON_HOVER 7
#define WIDGET_ICON_HOVER_FOCUSED 8
#define WIDGET_ICON_DISABLED 9

// The pointer image over an active widget, in the toolkit's image package.
#define TOOLKIT_ACTIVE_POINTER_IMAGE_ID 2561
#define WIDGET_MOVE_DURATION_MS 100

struct WidgetImageSlot {
  UINT16 Id;
  EFI_GUID *Package;  // a 16-byte pool buffer; NULL when it could not be had
};

// TRUE when the element sizes its own height (width) to its content.
inline BOOLEAN SizesOwnHeight(const CElement *E) { return E->GetAutoSize() || E->GetAutoHeight(); }
inline BOOLEAN SizesOwnWidth(const CElement *E) { return E->GetAutoSize() || E->GetAutoWidth(); }

// Module state of the widgets.
struct WidgetModuleState {
  // The element of the widget that most recently gained the focus; the
  // containers read it when the focus event reaches them.
  CElement *LastFocusedElement;
  // 1 while no page transition or drop-down animation runs.
  UINT8 TransitionIdle;
  // Bit 0 while a '+', bit 1 while a '-' commits a string field; other
  // drivers read it through the setup-variable protocol.
  UINT64 GuiInputFlags;
};
#define GUI_INPUT_PLUS_COMMIT 0x1ULL
#define GUI_INPUT_MINUS_COMMIT 0x2ULL
extern WidgetModuleState gWidgets;

// Readers of attribute values: a shorter value reads as far as it goes.
UINT32 AttributeU32(const AttributeNode *Node);
UINT16 AttributeU16(const AttributeNode *Node);
UINT8 AttributeByte(const AttributeNode *Node);
// Copies a 16-byte value; FALSE (nothing copied) for a shorter one.
BOOLEAN AttributeGuid(const AttributeNode *Node, EFI_GUID *Out);
// A terminated copy of a text value in a new pool buffer; NULL when it
// cannot be had.
CHAR16 *AttributeText(const AttributeNode *Node);

class CWidget : public CStyledView, public CAnimationTarget {
 public:
  static CWidget *Create(CElement *Parent);

  // View operations.
  VOID SetElement(CElement *NewElement) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  // Navigation actions become events for the enclosing container.
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  // Passes focus and scroll-into-view events on to the owner ancestor.
  VOID OnEvent(UINT32 Code) override;
  VOID OnSelectedChanged() override { SyncSelectedFlag(); }

  // Widget operations.
  // Reads the element's selected flag into the widget and returns it.
  virtual BOOLEAN SyncSelectedFlag();
  virtual VOID OnSelect() {}
  virtual VOID ApplyAttributes(const AttributeNode *List);
  virtual VOID SetCommandId(UINT64 Id) { CommandId = Id; }
  virtual UINT64 GetCommandId() { return CommandId; }
  virtual VOID SetValueType(UINT32 Type) { ValueType = Type; }
  virtual VOID SetValueKind(UINT32 Kind) { ValueKind = Kind; }
  virtual VOID SetCallback(WIDGET_EVENT_CALLBACK NewCallback) { Callback = NewCallback; }
  // The widget takes ownership of the pool buffer; the old one is freed.
  virtual VOID SetData(VOID *NewData);
  virtual VOID SetState(UINT32 NewState);
  virtual UINT32 GetState() { return State; }
  // The old value record is released by the current value kind.
  virtual VOID SetValue(VOID *NewValue);
  virtual VOID SetFocusable(BOOLEAN Focusable);
  // A focusable element joins (or updates) the focus chain of every key
  // listener, enabled while the state is normal.
  virtual VOID RequestFocus();
  // The element under which children are created; NULL for a plain widget.
  virtual CElement *GetChildHost() { return NULL; }
  virtual UINT16 GetLastKeyChar();
  virtual UINT16 GetLastKeyScanCode();
  // Asks every key listener for a focus-chain neighbour of Kind
  // (FocusNeighbourKind); the last one that finds one wins, and Out is left
  // alone when none does.
  virtual VOID FindFocusable(UINT8 Kind, CElement **Out);
  virtual VOID ReorderFocusChain(CElement **Elements, UINT32 Count);
  virtual VOID InsertIntoFocusChain(CElement *Anchor, CElement **Elements, UINT32 Count);
  virtual VOID RemoveFromFocusChain(CElement *Anchor, CElement **Elements, UINT32 Count);
  // The GUI manager's last key; NULL for Extended when keys do not come
  // through the firmware's key-code protocol.
  virtual const KEY_CODE_RECORD *GetLastKey(BOOLEAN Extended);
  // The frame colours of the current state's row.
  virtual VOID UpdateStateColors();

  // Animation interface: the move animation positions the moved element.
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;

  // State contents: a non-zero image id stores Data as the slot's package,
  // else Data is the name GUID of a firmware-volume file. None redraws.
  VOID SetNormalContent(UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID SetHoverContent(UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID SetFocusedContent(UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID SetFontFamily(UINT16 Length, const CHAR16 *Text);

  // Moves Moved over WIDGET_MOVE_DURATION_MS so that Item's edge lines up
  // with Viewport's: axis 0 vertical, 1 horizontal; edge 1 the top (left)
  // at the viewport's plus Offset, edge 2 the bottom (right) at the
  // viewport's minus Offset.
  VOID AnimateIntoView(CElement *Moved, CElement *Item, CElement *Viewport, INT32 Offset, UINT32 Axis, UINT32 Edge);
  // The same vertical target, set at once.
  VOID PlaceIntoView(CElement *Moved, CElement *Item, CElement *Viewport, INT32 Offset, UINT32 Edge);

  // TRUE when the widget reports: it has a callback and a command id.
  BOOLEAN CanReport() const;
  // Calls the callback with an event of Kind when the widget reports; 0 when it does not.
  UINTN Report(UINT32 Kind, VOID *Extra);
  // The row of the current state: disabled, hover-focused, hover, focused, normal.
  UINT32 CurrentStateRow() const;
  // TRUE when the row has a content file or a content image id.
  BOOLEAN HasStateContent(UINT32 Row) const;
  // Target draws the row's content (the file, else the slot's image); FALSE
  // when the row has none.
  BOOLEAN ShowStateContent(CElement *Target, UINT32 Row);
  // The hover and leave of the controls that follow the pointer only while
  // normal: the base step, the hover flag and the state colours.
  BOOLEAN TrackHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  BOOLEAN TrackLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  // Gives Child the inner part's width (or height) unless it sizes itself in
  // that direction.
  VOID FillInner(CElement *Child, BOOLEAN Horizontal);

  // The containers' step for a focus that a descendant gained: the element
  // remembers LastFocusedElement as its current child, becomes
  // LastFocusedElement itself, passes the event to its owner ancestor and,
  // with Mark, redraws its selection mark.
  VOID PassFocusUp(BOOLEAN Mark);
  // Focuses the first element found in the children of Container after (or
  // before) the current child, continuing once from the other end with
  // Wrap; FALSE when none takes the focus.
  BOOLEAN FocusNextChild(CElement *Container, BOOLEAN Forward, BOOLEAN Wrap);

  UINT32 State = WidgetNormal;
  UINT32 Hover = 0;
  BOOLEAN HasFocusedContent = FALSE, HasDisabledContent = FALSE, HasHoverContent = FALSE,
          HasHoverFocusedContent = FALSE;
  BOOLEAN Focused = FALSE;
  BOOLEAN Selected = FALSE;
  BOOLEAN DisabledLook = FALSE;
  UINT64 CommandId = 0;
  UINT32 ValueType = 0;
  UINT32 ValueKind = 0;
  WIDGET_EVENT_CALLBACK Callback = NULL;
  VOID *Data = NULL;
  VOID *Value = NULL;
  const AttributeNode *Attributes = NULL;  // the list last applied (not owned)
  UINT32 TextColours[kWidgetStateRows] = {0xFF404040, 0, 0, 0, 0};
  UINT32 BackgroundColours[kWidgetStateRows] = {};
  UINT32 StateForeground[kWidgetStateRows] = {0xFFFFFFFF, 0xFFF2B700, 0, 0xFFF2B700, 0};
  UINT32 StateFill[kWidgetStateRows] = {0x33FFFFFF, 0x33FFFFFF, 0x0CFFFFFF, 0x33FFFFFF, 0};
  UINT32 ExtraColour = 0;
  EFI_GUID *ContentFiles[kWidgetStateRows] = {};
  WidgetImageSlot Images[WIDGET_IMAGE_SLOTS] = {};
  UINT32 FontSize = 0;
  CHAR16 *FontFamily = NULL;
  UINT32 HorizontalAlignment = 0;
  INT32 Orientation = -1;
  INT32 Spacing = 0;
  INT32 LayoutStartX = 0, LayoutStartY = 0, HorizontalGap = 0, VerticalGap = 0;
  INT32 ListStartOffset = 0, ListGap = 0;
  CAnimationRecord MoveAnimation;
  INT32 MoveStartX = 0, MoveStartY = 0, MoveEndX = 0, MoveEndY = 0;
  CElement *MovedElement = NULL;  // holds a reference while it is set

 protected:
  CWidget() = default;
  ~CWidget() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID SetContent(UINT32 Row, UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID ApplyOne(const AttributeNode *Node);
  VOID ShowSlotImage(UINT32 Slot);
  VOID SetPointerImage(UINT16 ImageId);
  VOID HoldMovedElement(CElement *Moved);
};

extern const ClassRecord CWidgetClass;

// Gives E the focus through the GUI manager's key listeners; NULL is ignored.
VOID FocusElement(CElement *E);

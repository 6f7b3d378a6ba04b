// The styled view, base of every widget, container and control: a framed
// rounded rectangle (shadow, border, fill) drawn into its element's cache,
// an inner part that holds the contents, and three embedded pointer
// behaviours (move, resize, kinetic scroll) that a press starts when enabled.
//
// CWidget adds what every widget shares: its state, hover and focus, the
// command id and callback it reports through, per-state colours and images,
// the attribute list that styles it, and a move animation that scrolls an
// item into view. Its construction clears the inner offsets, so the inner
// part covers the element.
#pragma once
#include "toolkit/View.h"
#include "toolkit/widgets/DragTracker.h"
#include "toolkit/widgets/WidgetEvents.h"

class CStyledView : public CView {
 public:
  // A styled view under Parent; NULL when an element cannot be made.
  static CStyledView *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  // A copy of the move tracker (its Dragging flag tells whether the view is dragged).
  virtual DragTracker *GetDragTracker(DragTracker *Out);

  CElement *GetInner() const { return Inner; }

  INT32 InnerOffsetX = 30, InnerOffsetY = 30;
  UINT32 FillColour = 0x80FFFFFF;
  UINT32 BorderColour = 0xFF404040;
  UINT32 ShadowColour = 0xFF000000;
  INT32 CornerRadius = 5;
  INT32 Margin = 10;
  BOOLEAN MoveEnabled = FALSE, ResizeEnabled = FALSE, KineticEnabled = FALSE;
  CElement *Inner = NULL;
  DragTracker MoveTracker;
  SimpleDragTracker ResizeTracker;
  KineticScroller Kinetic;

 protected:
  CStyledView() = default;
  ~CStyledView() override = default;
  // The element, the inner part, and the trackers bound to the element.
  EFI_STATUS Construct(CElement *Parent);
  VOID PlaceInner();
};

// The state indices of the widget's per-state colours and contents.
enum WidgetStateIndex : UINT32 {
  WidgetLookNormal = 0,
  WidgetLookFocused = 1,
  WidgetLookDisabled = 2,
  WidgetLookHover = 3,
  WidgetLookHoverFocused = 4,
  WidgetLookCount = 5,
};
enum WidgetState : UINT32 { WidgetNormal = 0, WidgetDisabled = 1, WidgetHidden = 2 };

#define WIDGET_IMAGE_SLOTS 10
// Slots 5-9 hold the state icons: normal, focused, hover, hover-focused, disabled.
#define WIDGET_ICON_SLOT_FIRST 5

struct WidgetImageSlot {
  UINT16 Id;
  EFI_GUID *Package;  // owned; NULL when it could not be allocated
};

struct AttributeNode;

// The move animation's id; subclasses with animations of their own use others.
#define WIDGET_MOVE_ANIMATION_ID 0

class CWidget : public CStyledView, public CAnimationTarget {
 public:
  static CWidget *Create(CElement *Parent);
  // Reads the element's selected flag into the widget and returns it.
  virtual BOOLEAN SyncSelectedFlag();
  VOID OnSelectedChanged() override { SyncSelectedFlag(); }

  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  // Navigation actions become events for the owner ancestor (TRUE); others are not handled.
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  // Focus and scroll events go on to the owner ancestor; others are dropped.
  VOID OnEvent(UINT32 Code) override;
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;

  virtual VOID OnSelect() {}
  // Applies a {id, size, value} list (the values already scaled to the screen).
  virtual VOID ApplyAttributes(const AttributeNode *List);
  VOID SetCommandId(UINT64 Id) { CommandId = Id; }
  UINT64 GetCommandId() const { return CommandId; }
  VOID SetValueType(UINT32 Type) { ValueType = Type; }
  VOID SetCallback(WIDGET_EVENT_CALLBACK NewCallback) { Callback = NewCallback; }
  // Takes ownership of a pool buffer, freeing the one held before.
  virtual VOID SetData(VOID *NewData);
  // Visible unless hidden, enabled only when normal.
  virtual VOID SetState(UINT32 NewState);
  UINT32 GetState() const { return State; }
  VOID SetFocusable(BOOLEAN Focusable);
  // Enters the element in the focus chains (enabled while normal).
  VOID RequestFocus();
  // The element child widgets are created under; NULL for a plain widget.
  virtual CElement *GetChildHost() { return NULL; }
  UINT16 GetLastKeyScanCode() const;
  virtual VOID UpdateStateColors();

  // TRUE when the widget may report: a callback, a command id and a focusable element.
  BOOLEAN CanReport() const;
  // Calls the callback with an event of Kind (and Value when given); 0 without one.
  UINTN Report(UINT32 Kind, UINT32 *Value);
  // Moves Content (animated, or at once) so that Item's top meets the
  // viewport's top plus Margin (mode 1) or its bottom the viewport's bottom
  // minus Margin (mode 2); Axis 0 is Y, 1 is X.
  VOID AnimateChildIntoView(CElement *Content, CElement *Item, CElement *Viewport, INT32 Margin, UINT32 Axis,
                            UINT32 Mode);
  VOID ScrollChildIntoView(CElement *Content, CElement *Item, CElement *Viewport, INT32 Margin, UINT32 Mode);
  // A focus gain below a container: its element remembers the focus trail
  // as its current child, becomes the trail, and tells its owner ancestor.
  VOID PassFocusTrailUp();

  UINT32 State = WidgetNormal;
  UINT32 Hover = 0;
  BOOLEAN HasContent[WidgetLookCount] = {};
  BOOLEAN Focused = FALSE;
  BOOLEAN Selected = FALSE;
  BOOLEAN DisabledLook = FALSE;
  UINT64 CommandId = 0;
  UINT32 ValueType = 0;
  UINT32 ValueKind = 0;
  WIDGET_EVENT_CALLBACK Callback = NULL;
  VOID *Data = NULL;
  const AttributeNode *Attributes = NULL;
  UINT32 TextColours[WidgetLookCount] = {0xFF404040, 0, 0, 0, 0};
  UINT32 BackgroundColours[WidgetLookCount] = {};
  UINT32 StateForeground[WidgetLookCount] = {0xFFFFFFFF, 0xFFF2B700, 0, 0xFFF2B700, 0};
  UINT32 StateFill[WidgetLookCount] = {0x33FFFFFF, 0x33FFFFFF, 0x0CFFFFFF, 0x33FFFFFF, 0};
  UINT32 ExtraColour = 0;
  EFI_GUID *ContentFiles[WidgetLookCount] = {};  // owned
  WidgetImageSlot Images[WIDGET_IMAGE_SLOTS] = {};
  UINT32 FontSize = 0;
  CHAR16 *FontFamily = NULL;  // owned
  UINT32 HorizontalAlignment = 0;
  INT32 Orientation = -1;
  INT32 Spacing = 0;
  INT32 LayoutValues[4] = {};  // attributes 342-345
  INT32 ListStart = 0, ListGap = 0;  // attributes 346, 347
  CAnimationRecord MoveAnimation;
  INT32 MoveStartX = 0, MoveStartY = 0, MoveEndX = 0, MoveEndY = 0;
  CElement *MovedElement = NULL;

 protected:
  CWidget() = default;
  ~CWidget() override;
  EFI_STATUS Construct(CElement *Parent);
  // Computes the move target of the into-view operations; FALSE when nothing moves.
  BOOLEAN IntoViewTarget(CElement *Content, CElement *Item, CElement *Viewport, INT32 Margin, UINT32 Axis,
                         UINT32 Mode);
};

extern const ClassRecord CStyledViewClass;
extern const ClassRecord CWidgetClass;

// The element of the widget that last passed a focus-gained event up the
// container chain (the containers remember it as their current child).
CElement *GetFocusTrailElement();
VOID SetFocusTrailElement(CElement *E);
// Gives E the focus through the GUI manager's key listeners; NULL is ignored.
VOID FocusElement(CElement *E);

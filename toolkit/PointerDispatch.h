// The two dispatchers that turn the GUI manager's raw input into element
// events. CPointerDispatcher, the first pointer listener, hit-tests the tree
// and delivers hover, leave, press, release, click and drag. CInputDispatcher,
// the first key listener, keeps the focus chain and offers each action to
// the focused element and then to its ancestors.
#pragma once
#include "toolkit/Element.h"
#include "toolkit/GuiInterfaces.h"

// A release within this many pixels of the press, in x and in y, is a click.
#define POINTER_CLICK_SLOP 20
#define POINTER_ROOT_STACK 16
#define FOCUS_CHAIN_BATCH 20

enum FocusNeighbourKind : UINT32 {
  FocusPrevEnabled = 1,
  FocusNextEnabled = 2,
  FocusFirstNode = 3,
  FocusLastNode = 4,
  FocusLastEnabled = 5,  // End
  FocusFirstEnabled = 6, // Home
  FocusCurrentNode = 7,
};

struct FocusNode {
  BOOLEAN Enabled;
  CElement *Element;
  FocusNode *Next;
  FocusNode *Prev;
};

class CInputDispatcher : public CKeyListener, public ToolkitObject {
 public:
  FocusNode *Last;
  FocusNode *First;
  FocusNode *Current;
  UINT32 Count;
  UINT32 ListenerIndex;  // among the GUI manager's key listeners, GUI_NO_SLOT when none was free

  VOID DispatchKey(UINT32 Action) override;
  VOID AddOrUpdate(CElement *Element, BOOLEAN Enabled) override;
  VOID FocusFirst() override;
  VOID Reorder(CElement **Elements, UINT32 Count) override;
  VOID InsertAfter(CElement *After, CElement **Elements, UINT32 Count) override;
  VOID RemoveRange(CElement *After, CElement **Elements, UINT32 Count) override;
  VOID Clear() override;
  VOID EnsureFocus() override;
  VOID SetFocus(CElement *Element) override;
  VOID ClearFocus(CElement *Element) override;
  VOID GetNeighbour(UINT32 Kind, CElement **Out) override;

  // The node of Element, searched from Last along Prev; NULL when absent.
  FocusNode *FindNode(const CElement *Element) const;
  CElement *GetCurrentElement() const { return Current != NULL ? Current->Element : NULL; }
  // An element that dies leaves the chain.
  VOID ForgetElement(CElement *Element);
  ~CInputDispatcher() override;

 private:
  VOID Unlink(FocusNode *Node);
};

// The dispatcher's second face, shaped as a key listener: it forwards
// actions to KeyTarget. Nothing registers it with the GUI manager.
class CPointerKeyFace : public CKeyListener {
 public:
  class CPointerDispatcher *Owner = NULL;
  VOID DispatchKey(UINT32 Action) override;
  VOID Clear() override;
  VOID SetFocus(CElement *Element) override;
};

class CPointerDispatcher : public CPointerListener, public ToolkitObject {
 public:
  CPointerKeyFace KeyFace;
  CElement *KeyTarget;
  CElement *RootStack[POINTER_ROOT_STACK];  // earlier hit-test roots, oldest first
  UINT32 RootDepth;
  CElement *RootElement;
  CElement *PressedElement;
  BOOLEAN Suspended;
  UINT32 ListenerIndex;  // among the GUI manager's pointer listeners, GUI_NO_SLOT when none was free
  CElement *HoveredElement;
  INT32 PressX, PressY;  // the last primary press; -1, -1 when none
  CInputDispatcher *FocusDispatcher;

  VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnPrimaryDown(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnPrimaryUp(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnSecondaryDown(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnSecondaryUp(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnTertiaryButton(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID Reserved6(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID Reserved7(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID Reserved8(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID Reset() override { HoveredElement = NULL; }
  BOOLEAN GetPressPosition(INT32 *X, INT32 *Y) override;
  VOID SetPressPosition(INT32 X, INT32 Y) override;

  // A popup takes the input: the current root is kept on the stack and
  // NewRoot becomes the root. FALSE when the stack is full (nothing changes).
  BOOLEAN PushRoot(CElement *NewRoot);
  // Back to the root before the last PushRoot; FALSE when none was pushed.
  BOOLEAN PopRoot();
  // An element that dies is forgotten by both dispatchers.
  VOID ForgetElement(CElement *Element);
  ~CPointerDispatcher() override;

 private:
  BOOLEAN Ignored() const { return Suspended || RootElement == NULL; }
  CElement *HitAt(INT32 X, INT32 Y) { return RootElement->HitTest(X, Y, TRUE); }
};

// The singleton with its focus dispatcher, created on first use and
// registered as a pointer listener and a key listener.
CPointerDispatcher *GetPointerDispatcher();
CPointerDispatcher *PeekPointerDispatcher();
// The focus dispatcher of the singleton (created with it).
CInputDispatcher *GetInputDispatcher();

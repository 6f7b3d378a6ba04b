// Views: the objects that give an element its content and behaviour.
//
// CView is the root of every view class. A view owns one element, paints the
// element's cache when the element renders, and receives the element's
// pointer, focus, action, geometry, timer and event notifications. A view
// lives as long as its element holds it: the element's death releases it.
//
// Views are made by factories that can fail: a class's Create allocates the
// object, runs Construct (which creates the element under the parent) and
// returns NULL when either fails. Create hands back the view with the
// creator's reference already dropped, so the element holds the only one.
#pragma once
#include "toolkit/ClassRecord.h"
#include "toolkit/Element.h"

class CView : public ToolkitObject {
 public:
  // A plain view: a 32 x 32 element under Parent that draws nothing.
  static CView *Create(CElement *Parent);

  virtual CElement *GetElement() { return Element; }
  virtual VOID SetElement(CElement *NewElement);
  // Draws the element's content into its cache canvas.
  virtual VOID Paint(CGfxCanvas *Canvas) { (VOID) Canvas; }
  virtual VOID Reserved() {}
  virtual VOID OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerUpElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  virtual VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  virtual VOID OnMiddleButton(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerDrag(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { Ignore(X, Y, Buttons, Hit); }
  virtual VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit);
  // TRUE when the action was handled.
  virtual BOOLEAN HandleAction(UINT32 Action) {
    (VOID) Action;
    return FALSE;
  }
  virtual VOID OnFocus() {}
  virtual VOID OnBlur() {}
  virtual VOID OnXChanged() {}
  virtual VOID OnYChanged() {}
  virtual VOID OnWidthChanged() {}
  virtual VOID OnHeightChanged() {}
  virtual VOID OnTimer(UINT32 Param) { (VOID) Param; }
  virtual UINTN QueryOwnerA() { return 0; }
  virtual VOID NotifyOwnerA() {}
  virtual UINTN QueryOwnerB() { return 0; }
  virtual VOID NotifyOwnerB() {}
  virtual VOID OnEvent(UINT32 Code) { (VOID) Code; }
  virtual VOID OnSelectedChanged() {}
  // TRUE when the view's class record is Record (the exact class).
  virtual BOOLEAN IsKindOf(const ClassRecord *Record) const {
    return ClassRecordPtr != NULL && ClassRecordPtr == Record;
  }
  // TRUE when the view's class is Record's class or derives from it.
  BOOLEAN DerivesFrom(const ClassRecord *Record) const { return ClassDerivesFrom(ClassRecordPtr, Record); }
  VOID SetClassRecord(const ClassRecord *Record) { ClassRecordPtr = Record; }
  const ClassRecord *GetClassRecord() const { return ClassRecordPtr; }

  VOID AddRef() { RefCount++; }
  // Drops one reference; the last one deletes the view. Returns the count left.
  INT32 Release();
  INT32 GetRefCount() const { return RefCount; }

  // Makes the element show the toolkit's normal pointer image. Only the
  // view whose job is to show the pointer calls it.
  VOID ShowPointerImage();

 protected:
  CView() : ClassRecordPtr(NULL), Element(NULL), RefCount(2) {}
  virtual ~CView();
  // Creates the element under Parent, owned by this view, 32 x 32.
  // EFI_OUT_OF_RESOURCES when the element cannot be made.
  EFI_STATUS Construct(CElement *Parent);
  // The factories' tail: on success drops the creator's reference and
  // returns the view; on failure destroys it and returns NULL.
  template <class T> static T *Finish(T *View, EFI_STATUS Status) {
    if (View == NULL) return NULL;
    if (EFI_ERROR(Status)) {
      View->DestroyUnbuilt();
      return NULL;
    }
    View->Release();
    return View;
  }
  // Deletes a view whose construction failed, with the element if one was made.
  VOID DestroyUnbuilt();

  const ClassRecord *ClassRecordPtr;
  CElement *Element;
  INT32 RefCount;

 private:
  static VOID Ignore(INT32, INT32, UINT32, CElement *) {}
};

extern const ClassRecord CViewClass;

class CTextObject;

// A label: a white box 6 pixels larger than its text, which sits 3 pixels
// inside it. The label keeps its own copy of the text.
class CLabelView : public CView {
 public:
  // A hidden 100 x 100 label under Parent; NULL when it cannot be made.
  static CLabelView *Create(CElement *Parent);
  // Copies and shows the text, and sizes the box to it. FALSE when the copy
  // cannot be allocated (the label is then empty).
  BOOLEAN SetLabel(const CHAR16 *Text);
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  CTextObject *TextObject = NULL;
  CHAR16 *LabelText = NULL;

 protected:
  CLabelView() = default;
  ~CLabelView() override;
  EFI_STATUS Construct(CElement *Parent);
};

extern const ClassRecord CLabelViewClass;

// The one top view of the screen: the screen-sized root of the tree, the page
// layer (this view's own element) under which pages and popups are built,
// the cursor view that shows the pointer image, and the label view.
class CApplicationView : public CView {
 public:
  CElement *RootElement;
  CView *CursorView;
  CLabelView *Label;  // the hint label
  INT32 ScreenWidth;
  INT32 ScreenHeight;

  // Builds the screen's layers: the parentless root, the page layer, the
  // label and the cursor view (showing the pointer image, in the middle of the
  // screen, in front), and hands the root, label and cursor to the render
  // manager (CRenderManager::AttachScreen). EFI_OUT_OF_RESOURCES when an
  // element or the back buffer cannot be made; EFI_INVALID_PARAMETER for a
  // size that is not positive; EFI_ALREADY_STARTED when built already.
  EFI_STATUS BuildScreen(INT32 Width, INT32 Height);

  CApplicationView() : RootElement(NULL), CursorView(NULL), Label(NULL), ScreenWidth(0), ScreenHeight(0) {
    RefCount = 1;
  }
  ~CApplicationView() override;
};

// The application view, created on first use; NULL when it cannot be made.
CApplicationView *GetApplicationView();

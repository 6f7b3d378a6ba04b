#include "toolkit/View.h"

#include "toolkit/ImageCache.h"
#include "toolkit/RenderManager.h"

TOOLKIT_CLASS_RECORD(CView, NULL);

CView *CView::Create(CElement *Parent) {
  CView *View = new CView();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

// A bare view is a 32 x 32 element that draws nothing: the pointer image is
// shown only by the view that exists to show it (ShowPointerImage).
EFI_STATUS CView::Construct(CElement *Parent) {
  CElement *New = CElement::Create(Parent);
  if (New == NULL) return EFI_OUT_OF_RESOURCES;
  New->SetOwner(this);
  if (Parent != NULL) Parent->NotifyChildAdded(New);
  New->SetWidth(32);
  New->SetHeight(32);
  return EFI_SUCCESS;
}

VOID CView::ShowPointerImage() {
  if (Element == NULL) return;
  const EFI_GUID Package = TOOLKIT_IMAGE_PACKAGE_GUID;
  Element->SetImageById(&Package, TOOLKIT_POINTER_IMAGE_ID);
  Element->SetDrawImage(TRUE);
}

VOID CView::DestroyUnbuilt() {
  CElement *Own = Element;
  if (Own == NULL) {
    delete this;
    return;
  }
  // The element holds the view: its death releases one reference, and the
  // creator's is dropped here.
  CElement *Parent = Own->GetParent();
  if (Parent != NULL) Parent->RemoveChild(Own);
  else Own->Release();
  Release();
}

// The element calls SetElement (itself) from SetOwner and (NULL) from its
// destructor. The pointer is cleared before the reference is dropped, so a
// view that lives on never points at a dead element.
VOID CView::SetElement(CElement *NewElement) {
  if (NewElement != NULL || Element == NULL) {
    Element = NewElement;
    return;
  }
  Element = NULL;
  Release();
}

INT32 CView::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

CView::~CView() {
  // A view deleted while its element lives must not stay its owner.
  if (Element != NULL && Element->GetOwner() == this) Element->SetOwner(NULL);
  Element = NULL;
}

#define CLIMB_TO_PARENT(Name)                                               \
  VOID CView::Name(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {       \
    CElement *Parent = Element != NULL ? Element->GetParent() : NULL;       \
    if (Parent != NULL) Parent->Name(X, Y, Buttons, Hit);                   \
  }
CLIMB_TO_PARENT(OnPointerDown)
CLIMB_TO_PARENT(OnPointerUp)
CLIMB_TO_PARENT(OnPointerUpElsewhere)
CLIMB_TO_PARENT(OnClick)
CLIMB_TO_PARENT(OnMiddleButton)
CLIMB_TO_PARENT(OnPointerHover)
CLIMB_TO_PARENT(OnPointerLeave)

namespace {
CApplicationView *gApplicationView;

VOID ReleaseApplicationView() {
  CApplicationView *View = gApplicationView;
  gApplicationView = NULL;
  // The tree goes with it, whatever references its page layer still holds.
  delete View;
}
}  // namespace

CApplicationView *GetApplicationView() {
  if (gApplicationView != NULL || !ToolkitCanCreate()) return gApplicationView;
  CApplicationView *View = new CApplicationView();
  if (View == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseApplicationView)) {
    delete View;
    return NULL;
  }
  gApplicationView = View;
  return View;
}

EFI_STATUS CApplicationView::BuildScreen(INT32 Width, INT32 Height) {
  if (Width <= 0 || Height <= 0) return EFI_INVALID_PARAMETER;
  if (RootElement != NULL) return EFI_ALREADY_STARTED;
  CRenderManager *Render = GetRenderManager();
  CElement *Root = CElement::Create(NULL);
  if (Render == NULL || Root == NULL) {
    if (Root != NULL) Root->Release();
    return EFI_OUT_OF_RESOURCES;
  }
  Root->SetWidth(Width);
  Root->SetHeight(Height);
  Root->SetHasContent(FALSE);
  RootElement = Root;
  ScreenWidth = Width;
  ScreenHeight = Height;
  // The page layer is this view's own element.
  CElement *Layer = CElement::Create(Root);
  if (Layer == NULL) return EFI_OUT_OF_RESOURCES;
  Layer->SetOwner(this);
  AddRef();  // the element now holds the view too
  Layer->SetWidth(Width);
  Layer->SetHeight(Height);
  Label = CLabelView::Create(Root);
  CursorView = CView::Create(Root);
  if (Label == NULL || CursorView == NULL) return EFI_OUT_OF_RESOURCES;
  CursorView->ShowPointerImage();
  CElement *Cursor = CursorView->GetElement();
  Cursor->SetX(Width / 2);
  Cursor->SetY(Height / 2);
  EFI_STATUS Status = Render->AttachScreen(Root);
  if (EFI_ERROR(Status)) return Status;
  Render->CursorElement = Cursor;
  Render->LabelElement = Label->GetElement();
  return EFI_SUCCESS;
}

CApplicationView::~CApplicationView() {
  if (Element != NULL) {
    CElement *Own = Element;
    Element = NULL;
    Own->SetOwner(NULL);
  }
  if (RootElement != NULL) {
    CElement *Root = RootElement;
    RootElement = NULL;
    CursorView = NULL;
    Label = NULL;
    Root->Release();
  }
}

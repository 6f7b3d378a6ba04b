// CElement: the retained render node of the toolkit.
//
// Every view owns one element; the elements form the scene tree that the
// render manager composes into the screen. An element keeps its geometry
// (position relative to its origin element, size, rotation about a pivot),
// alpha and colours, flags that steer drawing, input and focus, a cached
// bitmap of its own content, an optional image, an optional layout delegate,
// observers and its tree links. Setters carry their own redraw side effects:
// they tell the render manager what area to recompose (AddDirtyRect) and
// whose content to re-render (InvalidateElement). Only the compose pass
// copies pixels to the screen.
//
// Elements are reference counted: one reference is held by the parent's
// child list (or by the creator of an element without parent); the last
// Release deletes the element with its subtree.
#pragma once
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/UpdateList.h"
#include "toolkit/gfx/GfxCanvas.h"

class CView;
class CElement;

// Observer codes (a bitwise AND with the observer's mask selects who hears them).
enum ElementNotifyCode : UINT32 {
  ElementXChanged = 1,
  ElementYChanged = 2,
  ElementWidthChanged = 4,
  ElementHeightChanged = 8,
  ElementContentInvalidated = 16,
  ElementBroughtToFront = 17,
  ElementLaidOut = 18,
};

// Alignment in the parent.
enum ElementAlign : INT32 { AlignStart = 0, AlignCentre = 1, AlignEnd = 2, AlignNone = 3 };

// Positions an element's children. AddRef attaches it to an element, Release
// detaches it.
class CLayoutDelegate {
 public:
  virtual VOID LayoutChildren(CElement *Element) = 0;
  virtual VOID OnChildAdded(CElement *Element, CElement *Child) {
    (VOID) Element;
    (VOID) Child;
  }
  virtual VOID OnChildRemoved(CElement *Element, CElement *Child) {
    (VOID) Element;
    (VOID) Child;
  }
  virtual VOID AddRef() = 0;
  virtual INT32 Release() = 0;
  // Relinks the element's children in the delegate's own order and lays
  // them out again; a delegate without an order only lays them out.
  virtual VOID Reorder(CElement *Element) { LayoutChildren(Element); }

 protected:
  virtual ~CLayoutDelegate() {}
};

// The cached bitmap of an element's own content, with the canvas that draws into it.
// The bitmap is marked opaque when the element's Opaque flag asked for it at
// creation (MarkedOpaque), or when a render left every pixel opaque.
struct ElementCache {
  CGfxCanvas *Canvas;
  CGfxBitmap *Bitmap;
  INT32 Width, Height;
  BOOLEAN MarkedOpaque;
};

struct ElementObserverEntry {
  CElementObserver *Observer;
  UINT64 Mask;
};

#define ELEMENT_PLAIN_PROPERTY(Type, Name) \
  Type Get##Name() const { return Name; }  \
  VOID Set##Name(Type Value) { Name = Value; }

class CElement : public ToolkitObject {
 public:
  // A new element under Parent (which then holds its one reference), or a
  // parentless one held by the caller. NULL when the pool is exhausted.
  static CElement *Create(CElement *Parent);

  VOID AddRef() { RefCount++; }
  // Drops one reference; the last one deletes the element. Returns the count left.
  INT32 Release();

  // Tree.
  INT32 GetAbsoluteX() const { return AbsoluteX; }
  INT32 GetAbsoluteY() const { return AbsoluteY; }
  INT32 GetOffsetX(const CElement *Other) const { return Other->AbsoluteX - AbsoluteX; }
  INT32 GetOffsetY(const CElement *Other) const { return Other->AbsoluteY - AbsoluteY; }
  // Own alpha times each ancestor's alpha / 255 (up to, not including, Stop).
  UINT32 GetEffectiveAlpha(const CElement *Stop = NULL) const;
  CElement *GetParent() const { return Parent; }
  VOID SetParent(CElement *NewParent);
  CView *GetOwner() const { return Owner; }
  VOID SetOwner(CView *View);
  CElement *AppendChild(CElement *Child);
  VOID NotifyChildAdded(CElement *Child);
  VOID RemoveChild(CElement *Child);
  VOID MoveChildToEnd(CElement *Child);
  VOID BringToFront();
  VOID MoveChildToStart(CElement *Child);
  VOID SendToBack();
  CElement *GetNextSibling() const { return NextSibling; }
  VOID SetNextSibling(CElement *E) { NextSibling = E; }
  CElement *GetPrevSibling() const { return PrevSibling; }
  VOID SetPrevSibling(CElement *E) { PrevSibling = E; }
  CElement *GetFirstChild() const { return FirstChild; }
  VOID SetFirstChild(CElement *E) { FirstChild = E; }
  CElement *GetLastChild() const { return LastChild; }
  VOID SetLastChild(CElement *E) { LastChild = E; }
  CElement *FindById(UINT32 WantedId);
  // TRUE when this element is Other or lies in Other's subtree.
  BOOLEAN IsInSubtreeOf(const CElement *Other) const;

  // Redraw.
  VOID MarkDirtyRect();
  VOID Invalidate();
  VOID InvalidateContent();
  VOID InvalidateComposite() { CompositeValid = FALSE; }
  BOOLEAN IsDirty() const { return Dirty; }
  // Render pass: re-renders the caches of dirty elements of the subtree.
  virtual VOID Render();
  // Compose pass: draws the subtree into Canvas inside the Count dirty
  // rectangles (screen coordinates); Clip is the screen, the offsets are 0
  // for the screen and the composite owner's position inside a composite.
  virtual VOID Draw(CGfxCanvas *Canvas, INT32 Count, const CGfxRect *Rects, const CGfxRect *Clip, INT32 OffsetX,
                    INT32 OffsetY);
  // One step of an occluding compose pass (the render manager plans them):
  // the element's own bitmap (its composite, or its cache) drawn inside
  // Area; with Subtree, the element and its subtree drawn through the Count
  // dirty rectangles, clipped to Area.
  VOID DrawComposeStep(CGfxCanvas *Canvas, const CGfxRect &Area, BOOLEAN Subtree, INT32 Count, const CGfxRect *Rects,
                       const CGfxRect &Screen);
  VOID DropCache();
  BOOLEAN IsCulled();
  VOID GetBounds(CGfxRect *Out) const;
  const ElementCache *GetCache() const { return Cache; }
  const CGfxBitmap *GetCompositeBitmap() const { return CompositeBitmap; }
  // The cache's pixels, creating the cache when missing; NULL on failure.
  UINT32 *GetPixels();
  BOOLEAN ContainsPoint(INT32 Px, INT32 Py) const;
  BOOLEAN IsOnScreen() const;

  // Observers.
  VOID AddObserver(CElementObserver *Observer, UINT64 Mask);
  VOID RemoveObserver(CElementObserver *Observer);
  VOID NotifyObservers(UINT32 Code);
  INT32 GetObserverCapacity() const { return ObserverCapacity; }
  INT32 GetObserverCount() const { return ObserverCount; }

  // Owner forwarding.
  UINTN QueryOwnerA();
  VOID NotifyOwnerA();
  UINTN QueryOwnerB();
  VOID NotifyOwnerB();
  virtual VOID Focus();
  virtual VOID Blur();
  virtual BOOLEAN HandleAction(UINT32 Action);
  VOID ForwardReserved();
  virtual VOID OnPointerDown(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerUp(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnClick(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerUpElsewhere(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnSecondaryDown(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnSecondaryUp(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnMiddleButton(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnReservedButton(UINT32 Which, INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerDrag(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerHover(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnPointerLeave(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit);
  virtual VOID OnTimer(UINT32 Param);
  VOID BroadcastEvent(UINT32 Code);
  VOID PostEvent(UINT32 Code);
  VOID PostEventToOwnerAncestor(UINT32 Code);

  // Layout, hit testing and focus.
  VOID KeepInsideClipArea();
  virtual CElement *HitTest(INT32 Px, INT32 Py, BOOLEAN NeedInput);
  CElement *GetClipAncestor();
  VOID FitToChildren();
  VOID OnChildGeometryChanged(BOOLEAN Relayout);
  VOID DoLayout();
  CLayoutDelegate *GetLayout() const { return Layout; }
  CLayoutDelegate *SetLayout(CLayoutDelegate *Delegate);
  static CElement *FindFirstFocusable(CElement *Start);
  static CElement *FindLastFocusable(CElement *Start);
  CElement *GetRememberedFocus() const { return RememberedFocus; }
  VOID SetRememberedFocus(CElement *E) { RememberedFocus = E; }
  VOID UpdateSelectionMark();

  // Images (the image cache owns them; the element only points at them).
  VOID SetColorMatrix(const float Values[20]);
  const float *GetColorMatrix() const { return ColorMatrix; }
  VOID SetImageById(const EFI_GUID *PackageGuid, UINT32 ImageId);
  VOID SetImageFromMemory(const VOID *Data, UINTN Size, const EFI_GUID *Key);
  VOID SetImageByName(const CHAR16 *Name);
  const VOID *GetImageName() const { return ImageName; }
  const CGfxBitmap *GetImage() const { return Image; }
  INT32 GetImageWidth() const { return ImageWidth; }
  INT32 GetImageHeight() const { return ImageHeight; }

  // Properties with side effects.
  INT32 GetX() const { return X; }
  VOID SetX(INT32 Value);
  INT32 GetY() const { return Y; }
  VOID SetY(INT32 Value);
  INT32 GetWidth() const { return Width; }
  VOID SetWidth(INT32 Value);
  INT32 GetHeight() const { return Height; }
  VOID SetHeight(INT32 Value);
  INT32 GetRotation() const { return Rotation; }
  VOID SetRotation(INT32 Value);
  INT32 GetPivotX() const { return PivotX; }
  VOID SetPivotX(INT32 Value);
  INT32 GetPivotY() const { return PivotY; }
  VOID SetPivotY(INT32 Value);
  UINT8 GetAlpha() const { return Alpha; }
  VOID SetAlpha(UINT8 Value);
  UINT32 GetBackgroundColor() const { return BackgroundColor; }
  VOID SetBackgroundColor(UINT32 Value);
  UINT32 GetTextColor() const { return TextColor; }
  VOID SetTextColor(UINT32 Value);
  BOOLEAN GetComposite() const { return Composite; }
  VOID SetComposite(BOOLEAN Value);
  BOOLEAN GetClipChildren() const { return ClipChildren; }
  VOID SetClipChildren(BOOLEAN Value);
  BOOLEAN GetShadow() const { return Shadow; }
  VOID SetShadow(BOOLEAN Value);
  BOOLEAN GetStroke() const { return Stroke; }
  VOID SetStroke(BOOLEAN Value);
  BOOLEAN GetFill() const { return Fill; }
  VOID SetFill(BOOLEAN Value);
  INT32 GetHAlign() const { return HAlign; }
  VOID SetHAlign(INT32 Value);
  INT32 GetVAlign() const { return VAlign; }
  VOID SetVAlign(INT32 Value);
  BOOLEAN GetVisible() const { return Visible; }
  VOID SetVisible(BOOLEAN Value);
  CElement *GetOrigin() const { return Origin; }
  VOID SetOrigin(CElement *Value);
  BOOLEAN GetOutlined() const { return Outlined; }
  VOID SetOutlined(BOOLEAN Value);
  INT32 GetOutlineWidth() const { return OutlineWidth; }
  VOID SetOutlineWidth(INT32 Value);
  float GetUserValue() const { return UserValue; }
  VOID SetUserValue(float Value);
  BOOLEAN GetDrawImage() const { return DrawImage; }
  VOID SetDrawImage(BOOLEAN Value);
  float GetScale() const { return Scale; }
  VOID SetScale(float Value);
  BOOLEAN GetBlurBehind() const { return BlurBehind; }
  VOID SetBlurBehind(BOOLEAN Value);

  // Plain properties: they only store the value.
  ELEMENT_PLAIN_PROPERTY(UINT32, Id)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, Focusable)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, KeyRedirect)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, UserFlag)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, Enabled)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, FixedOrigin)
  ELEMENT_PLAIN_PROPERTY(CElement *, ChildOrigin)
  ELEMENT_PLAIN_PROPERTY(INT32, BlurStyle)
  ELEMENT_PLAIN_PROPERTY(INT32, HMargin)
  ELEMENT_PLAIN_PROPERTY(INT32, VMargin)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, AcceptsInput)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, HasContent)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, Opaque)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, NoParentRelayout)
  ELEMENT_PLAIN_PROPERTY(UINT8, Tag)
  ELEMENT_PLAIN_PROPERTY(INT32, InsetLeft)
  ELEMENT_PLAIN_PROPERTY(INT32, InsetRight)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, AutoSize)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, AutoWidth)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, AutoHeight)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, KeepInsideClip)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, UseColorMatrix)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, NoClear)
  ELEMENT_PLAIN_PROPERTY(CElement *, SelectedChild)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, SelectionMarking)
  ELEMENT_PLAIN_PROPERTY(BOOLEAN, Selected)

 protected:
  explicit CElement(CElement *ParentElement);
  virtual ~CElement();

  // The parts of Draw (ElementDraw.cpp).
  struct DrawContext;
  VOID DrawWith(DrawContext &Context);
  VOID DrawBitmapThroughRects(DrawContext &Context, const CGfxBitmap &Bitmap, BOOLEAN IsCache);
  BOOLEAN BuildComposite();
  VOID FreeCache();
  BOOLEAN CreateCache(BOOLEAN MarkOpaque);
  VOID UpdateChildPositions(BOOLEAN Horizontal);
  VOID AfterSizeChange(INT32 OldValue, INT32 NewValue, UINT32 Code, BOOLEAN Horizontal);
  VOID AfterPositionChange(INT32 OldValue, INT32 NewValue, UINT32 Code, BOOLEAN Horizontal);
  VOID TakeImage(const CGfxBitmap *Bitmap);

  // Fields in the order of the element's record.
  CElement *Parent{};
  CElement *FirstChild{}, *LastChild{};
  CElement *NextSibling{}, *PrevSibling{};
  BOOLEAN Dirty{};
  CView *Owner{};
  ElementCache *Cache{};
  BOOLEAN CompositeValid{};
  CGfxBitmap *CompositeBitmap{};
  INT32 AbsoluteX{}, AbsoluteY{};
  CLayoutDelegate *Layout{};
  CElement *RememberedFocus{};
  UINT32 Id{};
  INT32 X{}, Y{};
  INT32 Width{}, Height{};
  INT32 Rotation{};
  INT32 PivotX{}, PivotY{};
  UINT8 Alpha{};
  UINT32 BackgroundColor{};
  UINT32 TextColor{};
  BOOLEAN Composite{};
  BOOLEAN Focusable{};
  BOOLEAN KeyRedirect{};
  BOOLEAN ClipChildren{};
  BOOLEAN UserFlag{};
  BOOLEAN Enabled{};
  BOOLEAN Shadow{};
  BOOLEAN Stroke{};
  BOOLEAN Fill{};
  INT32 HAlign{}, VAlign{};
  BOOLEAN Visible{};
  BOOLEAN FixedOrigin{};
  CElement *ChildOrigin{};
  CElement *Origin{};
  BOOLEAN Outlined{};
  INT32 BlurStyle{};
  INT32 OutlineWidth{};
  INT32 HMargin{}, VMargin{};
  float UserValue{};
  BOOLEAN AcceptsInput{};
  BOOLEAN BlurBehind{};
  const VOID *ImageName{};
  BOOLEAN DrawImage{};
  BOOLEAN HasContent{};
  BOOLEAN Opaque{};
  BOOLEAN NoParentRelayout{};
  UINT8 Tag{};
  INT32 InsetLeft{}, InsetRight{};
  BOOLEAN AutoSize{}, AutoWidth{}, AutoHeight{};
  BOOLEAN KeepInsideClip{};
  BOOLEAN UseColorMatrix{};
  float Scale{};
  BOOLEAN NoClear{};
  CElement *SelectedChild{};
  BOOLEAN SelectionMarking{};
  BOOLEAN Selected{};
  INT32 ObserverCapacity{};
  INT32 ObserverCount{};
  ElementObserverEntry *Observers{};
  const CGfxBitmap *Image{};
  INT32 ImageWidth{}, ImageHeight{};
  float ColorMatrix[20]{};
  INT32 RefCount{};

  // Beyond the record: the colour filter made from ColorMatrix (dropped when
  // the matrix changes), the destruction guard, and the mark that this
  // element or one below it has something for the render pass (so the pass
  // skips subtrees where nothing changed).
  CGfxColorFilter *ColorFilter{};
  BOOLEAN Destroying{};
  BOOLEAN RenderVisit{};
  // This element or one below it may draw something (a cache, a composite,
  // blur-behind): set when one appears, cleared by a compose pass that
  // finds none, so empty subtrees are not walked.
  BOOLEAN HasDrawable{};

  VOID MarkHasDrawable();
  VOID MarkRenderVisit();
  VOID MarkSubtreeRenderVisit();

  friend class CRenderManager;
};

// Module state of the elements.
struct ElementModuleState {
  UINT64 Live;              // elements alive now
  UINT32 BlurBehindCount;   // live elements with BlurBehind set
};
extern ElementModuleState gElements;

// Applies HAlign and VAlign of E in its parent, then of its children.
VOID ApplyAlignment(CElement *E);
// Every element from Start up through its ancestors with Composite set loses
// its composite bitmap's validity.
VOID InvalidateCompositeAncestors(CElement *Start);
// Blurs 32-bit pixels in place with a 21-pixel box window, horizontally and
// then vertically; the result is opaque. FALSE when the planes cannot be allocated.
BOOLEAN BoxBlur(UINT32 *Pixels, INT32 Width, INT32 Height);

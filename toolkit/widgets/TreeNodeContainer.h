// One node of an expandable tree inside a vertical list (type 2008): a
// 23-pixel header with a title, an expand image at its left edge and a
// button image at its right, and below it the child nodes, indented. Keys
// move the focus through the visible nodes in tree order and expand or
// collapse them; the node keeps itself in view in its list and reports its
// button and Enter to the owner.
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/widgets/Widget.h"
#include "toolkit/widgets/TreeLayout.h"

class CVerticalListContainer;

// The image ids of attributes 599-603.
enum TreeNodeImage : UINT32 {
  TreeImageExpanded = 0,
  TreeImageCollapsed = 1,
  TreeImageSpare = 2,
  TreeImageButton = 3,
  TreeImageButtonHover = 4,
  TreeImageCount = 5,
};

class CTreeNodeContainer : public CWidget {
 public:
  static CTreeNodeContainer *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return ChildrenArea; }

  VOID Collapse();
  VOID Expand();
  // The node before (after) Node in tree order among those shown; NULL at
  // the start (end). Start -1 makes Node's own element the first candidate
  // (FindNextNode: its next sibling, without descending).
  static CTreeNodeContainer *FindPreviousNode(CTreeNodeContainer *Node, INT32 Start);
  static CTreeNodeContainer *FindNextNode(CTreeNodeContainer *Node, INT32 Start);
  CTreeNodeContainer *FindParentNode() const;
  CVerticalListContainer *FindEnclosingList() const;
  static VOID ScrollIntoList(CElement *Content, CElement *Node, CElement *Viewport, UINT32 Mode);
  VOID FireCallback();
  BOOLEAN HasChildNodes() const;

  static const INT32 kHeaderHeight = 23;

  CElement *ChildrenArea = NULL;
  CTreeLayout *Layout = NULL;
  CHAR16 *FormattedTitle = NULL;  // owned
  INT32 LastContentHeight = -1;
  CTextObject *Title = NULL;
  BOOLEAN Expandable = FALSE;
  BOOLEAN Expanded = FALSE;
  const CGfxBitmap *CurrentImage = NULL;  // the image cache's
  UINT16 ImageIds[TreeImageCount] = {};
  BOOLEAN Excluded = FALSE;
  BOOLEAN ButtonHover = FALSE;

 protected:
  CTreeNodeContainer() = default;
  ~CTreeNodeContainer() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID ShowChildren(BOOLEAN Show);
  VOID PageUp();
  VOID PageDown();
  BOOLEAN HeightListenerAdded = FALSE;
};

extern const ClassRecord CTreeNodeContainerClass;

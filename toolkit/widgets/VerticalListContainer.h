// The scrolling column of the setup pages (type 2002): child widgets stacked
// top to bottom in a content element that scrolls inside a vertical
// viewport. Keys move the focus item by item, page by page and to the ends,
// scrolling so that the focused item stays in view; the list remembers which
// of its items had the focus.
#pragma once
#include "toolkit/widgets/ListLayout.h"
#include "toolkit/widgets/ScrollViewport.h"
#include "toolkit/widgets/Widget.h"

class CVerticalListContainer : public CWidget {
 public:
  static CVerticalListContainer *Create(CElement *Parent);

  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnEvent(UINT32 Code) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Content; }

  CElement *GetViewportElement() const { return Viewport != NULL ? Viewport->GetElement() : NULL; }

  CScrollViewport *Viewport = NULL;
  CElement *Content = NULL;
  CListLayout *Layout = NULL;

 protected:
  CVerticalListContainer() = default;
  ~CVerticalListContainer() override = default;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // The list margin of attribute 347 on the screen's horizontal or vertical scale.
  INT32 MarginX() const;
  INT32 MarginY() const;
  BOOLEAN InContent(const CElement *E) const { return E != NULL && E != Content && E->IsInSubtreeOf(Content); }
  VOID MoveUp();
  VOID MoveDown();
  VOID GoToEnd(UINT32 Action);
  VOID GoHome();
  VOID PageUp();
  VOID PageDown();
  // Focuses the first element of the content whose top lies strictly inside the list.
  VOID FocusFirstInside();
};

extern const ClassRecord CVerticalListContainerClass;

// CHorizontalListContainer (type 2003): a row of items that scrolls
// sideways, such as the menu tabs of the setup page or the strip of buttons
// at the top of JX Mode. Left and Right step through the items, wrapping at
// the ends unless told not to, and scroll the focused item into view; with
// activate-on-focus, stepping to an item also opens it.
#pragma once
#include "toolkit/widgets/ListLayout.h"
#include "toolkit/widgets/ScrollViewport.h"
#include "toolkit/widgets/Widget.h"

class CHorizontalListContainer : public CWidget {
 public:
  static CHorizontalListContainer *Create(CElement *Parent);

  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Content; }

  CScrollViewport *Viewport = NULL;
  CElement *Content = NULL;
  CListLayout *Layout = NULL;  // held by the content element
  BOOLEAN ActivateOnFocus = FALSE;
  BOOLEAN NoWrap = FALSE;

 protected:
  CHorizontalListContainer() = default;
  ~CHorizontalListContainer() override = default;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // The gap of attribute 347 on the screen's horizontal scale.
  INT32 Gap() const;
  BOOLEAN InContent(const CElement *E) const { return E != NULL && E != Content && E->IsInSubtreeOf(Content); }
  // The child of the content that holds the remembered focus; NULL for none.
  CElement *CurrentItem() const;
  BOOLEAN Step(BOOLEAN Forward);
  BOOLEAN GoToEnd(BOOLEAN Last);
  VOID Resize();
};

extern const ClassRecord CHorizontalListContainerClass;

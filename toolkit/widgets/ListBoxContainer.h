// CListBoxContainer (type 2004): a box around a group of widgets laid out in
// rows by a flow layout, such as the row of one setup question or the bar of
// buttons at the bottom of the setup page. It lights up, by its focused
// image or by a bar colour, while one of its widgets holds the focus or the
// pointer is over it, and reports the focus entering and leaving it.
#pragma once
#include "toolkit/widgets/FlowLayout.h"
#include "toolkit/widgets/Widget.h"

class CListBoxContainer;

// Runs the box's height step when its content has been laid out.
class CListBoxHeightNode : public CRegisteredNode {
 public:
  VOID Update() override;
  CListBoxContainer *Owner = NULL;
};

// Navigation modes: 0 leaves Left, Right and Tab to the enclosing container.
enum ListBoxNavigation : UINT32 { ListBoxPassNavigation = 0, ListBoxTabLikeRight = 1 };

class CListBoxContainer : public CWidget {
 public:
  static CListBoxContainer *Create(CElement *Parent);

  // The box handles no action itself.
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Content; }

  CElement *Bar = NULL;
  CElement *Content = NULL;
  CFlowLayout *Flow = NULL;  // held by the content element
  INT32 LastContentHeight = -1;
  BOOLEAN BoxFocused = FALSE;
  UINT32 NavigationMode = ListBoxPassNavigation;
  CListBoxHeightNode *HeightNode = NULL;  // the box holds a reference

 protected:
  CListBoxContainer() = default;
  ~CListBoxContainer() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID ReportBoxFocus(BOOLEAN Leaving);
};

extern const ClassRecord CListBoxContainerClass;

// A widget that logs the actions it is offered, for the list containers' tests.
#pragma once
#include <vector>

#include "toolkit/widgets/Widget.h"

// A class of its own, so that what looks for widgets must follow the records' bases.
const ClassRecord CActionLogWidgetClass = {u"CActionLogWidget", &CWidgetClass};

class CActionLogWidget : public CWidget {
 public:
  static CActionLogWidget *Create(CElement *Parent) {
    CActionLogWidget *W = new CActionLogWidget();
    EFI_STATUS Status = W != nullptr ? W->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) W->SetClassRecord(&CActionLogWidgetClass);
    return Finish(W, Status);
  }
  BOOLEAN HandleAction(UINT32 Action) override {
    Actions.push_back(Action);
    return CWidget::HandleAction(Action);
  }
  std::vector<UINT32> Actions;
};

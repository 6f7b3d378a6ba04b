// CVexoSetupPageContainer (type 2011): the container of the setup page. It
// takes no actions itself, hands Left and Right to the horizontal list (the
// menu tabs) among its children, and tells its callback which widget inside
// a sub-page holds the focus.
#pragma once
#include "toolkit/widgets/PageContainer.h"

class CVexoSetupPageContainer : public CPageContainer {
 public:
  static CVexoSetupPageContainer *Create(CElement *Parent);

  BOOLEAN HandleAction(UINT32) override { return FALSE; }
  VOID OnEvent(UINT32 Code) override;

 protected:
  CVexoSetupPageContainer() = default;
  ~CVexoSetupPageContainer() override = default;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // Reports the command id of the widget at the end of the current child's
  // chain of remembered focus, when the current child is a page container.
  VOID ReportSubPageFocus();
};

extern const ClassRecord CVexoSetupPageContainerClass;

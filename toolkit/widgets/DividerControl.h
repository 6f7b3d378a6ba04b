// A thin horizontal separator (type 1018): a centred divider line 2 pixels
// high across the widget's inner width.
#pragma once
#include "toolkit/widgets/DividerLine.h"
#include "toolkit/widgets/Widget.h"

class CDividerControl : public CWidget {
 public:
  static CDividerControl *Create(CElement *Parent);
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Line != NULL ? Line->GetElement() : NULL; }

  static const INT32 kLineHeight = 2;
  DividerLine *Line = NULL;

 protected:
  CDividerControl() = default;
  ~CDividerControl() override = default;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID Centre();
};

extern const ClassRecord CDividerControlClass;

// CProgressBarControl (type 1012): a bar whose width shows a value as a
// share of a maximum, for download and flash progress.
#pragma once
#include "toolkit/widgets/Widget.h"

#define PROGRESS_BAR_COLOUR 0xFFF08040
#define PROGRESS_DEFAULT_MAXIMUM 100

class CProgressBarControl : public CWidget {
 public:
  static CProgressBarControl *Create(CElement *Parent);

  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // A u32 value of the default maximum.
  VOID SetData(VOID *NewData) override { SetData(NewData, 0); }
  // The u32 the data points to as a share of Maximum (0 means 100); a value
  // beyond the maximum fills the bar and no more.
  VOID SetData(VOID *NewData, UINT32 Maximum);
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Element; }

  // The bar's width for a value of a maximum on an element Width wide.
  static INT32 BarWidth(INT32 Width, UINT32 Value, UINT32 Maximum);

  CElement *Bar = NULL;

 protected:
  CProgressBarControl() = default;
  ~CProgressBarControl() override = default;
  EFI_STATUS Construct(CElement *Parent);
};

extern const ClassRecord CProgressBarControlClass;

// CTwoElementControl (type 1005): a picture of two stacked layers. The base
// layer shows the normal, disabled or only image; the overlay above it shows
// the hover image. The two-element text control builds on it.
#pragma once
#include "toolkit/widgets/Widget.h"

class CTwoElementControl : public CWidget {
 public:
  static CTwoElementControl *Create(CElement *Parent);

  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Base; }
  // The pictures of the current state; the frame colours are not used.
  VOID UpdateStateColors() override;

  CElement *Base = NULL;
  CElement *Overlay = NULL;

 protected:
  CTwoElementControl() = default;
  ~CTwoElementControl() override = default;
  EFI_STATUS Construct(CElement *Parent);
};

extern const ClassRecord CTwoElementControlClass;

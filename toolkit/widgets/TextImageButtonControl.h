// A row of text and image with a small button at its right edge (type
// 1022): it reports a click on the button and Delete as value 0, a middle
// click elsewhere, F4 and selection as value 3, and shows its state by
// colours and images.
#pragma once
#include "toolkit/RefCounted.h"
#include "toolkit/TextObject.h"
#include "toolkit/widgets/Widget.h"

class CTextImageButtonControl;

// Holds the control for those who select it; Invoke reports the selection.
class CButtonListener : public CRefCounted {
 public:
  explicit CButtonListener(CTextImageButtonControl *Owner) : Control(Owner) {}
  VOID Invoke();
  CTextImageButtonControl *Control;
};

enum TextImageButtonLayout : UINT32 { TextOnly = 0, ImageThenText = 1, TextThenImage = 2 };

class CTextImageButtonControl : public CWidget {
 public:
  static CTextImageButtonControl *Create(CElement *Parent);

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnMiddleButton(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  BOOLEAN SyncSelectedFlag() override;
  VOID OnSelect() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return TextHost; }
  VOID UpdateStateColors() override;
  // The callback with value 3.
  VOID Notify();

  // The button's click box: the right 23 pixels.
  static const INT32 kButtonBox = 23;
  static const UINT16 kScanF4 = 0x0E, kScanDelete = 0x08;

  CHAR16 *ValueText = NULL;  // owned
  CTextObject *Title = NULL;
  CElement *TextHost = NULL;
  CElement *ImageElement = NULL;
  CElement *ButtonElement = NULL;
  UINT32 LayoutMode = TextOnly;
  INT32 TextWidth = 200;
  UINT8 Attribute392 = 0;
  UINT32 FocusedTextBackground = 0;
  UINT32 NormalTextBackground = 0;
  UINT16 RememberedAlpha = 255;
  UINT16 ButtonIds[2] = {};  // normal, while the pointer is on the button
  BOOLEAN HasButtonImages = FALSE;
  BOOLEAN ButtonHover = FALSE;
  CButtonListener *Listener = NULL;

 protected:
  CTextImageButtonControl() = default;
  ~CTextImageButtonControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  BOOLEAN Inactive() const { return State == WidgetDisabled || State == WidgetHidden; }
  VOID ReportValue(UINT32 Value);
  // Shows the state's image on the text host, or sets the colour (0 keeps it).
  VOID ShowBackground(UINT32 Look, UINT32 Colour, BOOLEAN NoImageClears);
  VOID ShowIcon(UINT32 Slot);
  VOID ShowButton(BOOLEAN Show);
  VOID PlaceButton();
};

extern const ClassRecord CTextImageButtonControlClass;

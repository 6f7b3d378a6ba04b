// CTextControl (type 1001): a label that shows the widget's value as text,
// with a text and background colour per state; a click reports event 32.
// The list rows build on it.
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/widgets/Widget.h"

// The font size of the controls' texts in the 1024 x 768 design.
#define WIDGET_TEXT_FONT_SIZE 20.0f

// A text object under Parent that the control holds a reference to, at a
// font size of the design scaled to the screen; NULL when out of memory.
CTextObject *NewControlText(CElement *Parent, float DesignSize);
// Lets go of such a text object (its text first, which its owner frees).
VOID DropControlText(CTextObject **Text);

class CTextControl : public CWidget {
 public:
  static CTextControl *Create(CElement *Parent);

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // Formats the data by the value type and sizes the control to the text.
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override;
  // The text and background colour of the current state's row; the frame
  // colours stay.
  VOID UpdateStateColors() override;

  CHAR16 *FormattedText = NULL;
  UINT16 TextLength = 0;
  CTextObject *Text = NULL;  // the control holds a reference
  UINT16 FixedHeight = 0;

 protected:
  CTextControl() = default;
  ~CTextControl() override;
  EFI_STATUS Construct(CElement *Parent);
};

extern const ClassRecord CTextControlClass;

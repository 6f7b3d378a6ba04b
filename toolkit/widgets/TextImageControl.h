// CTextImageControl (type 1002): the button-like item of the setup pages. A
// content element shows the value text or a per-state image, an optional
// icon sits beside or above it, and the control reports selection, focus and
// pointer hover. It is also the inner field of the date and time edits, the
// clock display and the drop-down.
#pragma once
#include "toolkit/widgets/TextControl.h"

enum TextImageLayout : UINT32 {
  TextImageTextOnly = 0,
  TextImageIconLeft = 1,
  TextImageIconRight = 2,
  TextImageIconAbove = 3,
};

class CTextImageControl : public CWidget {
 public:
  static CTextImageControl *Create(CElement *Parent);

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  // Enter selects.
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  BOOLEAN SyncSelectedFlag() override;
  VOID OnSelect() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // Formats the data and lays out text, content and icon by the layout mode.
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Content; }
  VOID UpdateStateColors() override;

  // Lays out a text of the caller's (which must outlive its showing).
  VOID SetText(const CHAR16 *Text);
  // The hover (title) and focused (value) contents, with their has-content flags.
  VOID SetTitleText(UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID SetValueText(UINT16 Length, const VOID *Data, UINT16 ImageId);
  // Reports a selection: 29 when hover is reported, then 9.
  VOID SelectNotify();

  CHAR16 *FormattedText = NULL;
  CTextObject *Text = NULL;  // the control holds a reference
  CElement *Content = NULL;
  CElement *Icon = NULL;
  UINT32 LayoutMode = TextImageTextOnly;
  UINT32 FixedWidth = 200;
  BOOLEAN SelectOnFocus = FALSE;
  UINT32 FocusedTextBackground = 0;
  UINT32 TextBackground = 0;
  UINT16 NormalContentAlpha = 255;
  BOOLEAN ReportWhenNotFocusable = FALSE;
  BOOLEAN ReportHover = FALSE;

 protected:
  CTextImageControl() = default;
  ~CTextImageControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  BOOLEAN HasIcon() const;
  BOOLEAN Focusable() const { return Element != NULL && Element->GetFocusable(); }
  VOID ReportValue(UINT32 Kind, UINT32 ValueWord);
  // Places icon, content and text for a shown text (modes 1 and 2).
  VOID PlaceBeside();
  VOID LayOut(const CHAR16 *Shown, BOOLEAN Outside);
  VOID ShowIcon(UINT32 Slot);
  VOID SetColour(UINT32 Colour, BOOLEAN EvenZero, BOOLEAN Background, CElement *Target);
};

extern const ClassRecord CTextImageControlClass;

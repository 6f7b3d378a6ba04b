// CDropDown (type 1008): the one-of selector of the setup pages. A field
// shows the chosen entry of a list value, with a button at its right;
// Enter, a click on the field or on the button opens an item list below the
// field (above it when it would leave its container), and the row chosen
// there is reported and closes the list. A value whose third and last entry
// is a bracket tag makes the field a coloured read-only display of the
// tag's text.
#pragma once
#include "toolkit/widgets/ItemList.h"
#include "toolkit/widgets/TextImageControl.h"

#define BRACKET_TAG_TEXT_AT 13
// At most this many characters of a bracket tag's text are read.
#define BRACKET_TAG_TEXT_MAX 128
#define DROP_DOWN_LIST_ROWS 10

// A bracket tag: mode 1 (letter 'N', or no tag), else 2; the length and
// colour it gives; its text.
struct BracketTag {
  UINT32 Mode;
  UINT32 Length;
  UINT32 Colour;
  const CHAR16 *Text;
  UINT32 TextLength;  // the characters the text holds, up to BRACKET_TAG_TEXT_MAX
};
BOOLEAN IsBracketTag(const CHAR16 *Text);
// Reads a tag; the length is held to the characters its text holds.
VOID ParseBracketTag(const CHAR16 *Text, BracketTag *Out);

class CDropDown : public CWidget {
 public:
  static CDropDown *Create(CElement *Parent);

  VOID OnPointerUpElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32) override {}
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetValueType(UINT32 Type) override;
  VOID SetValueKind(UINT32 Kind) override;
  // The data and value are the list's: it owns and releases them.
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  VOID SetValue(VOID *NewValue) override;
  CElement *GetChildHost() override { return Display != NULL ? Display->GetElement() : NULL; }
  VOID UpdateStateColors() override;

  VOID OpenList();
  VOID CloseList();
  VOID OnButtonEvent(const WIDGET_EVENT *Event);
  VOID OnListEvent(WIDGET_EVENT *Event, VOID *Extra);

  CTextObject *Display = NULL;  // the control holds references to its parts
  CTextImageControl *Button = NULL;
  CItemList *List = NULL;
  CHAR16 *DisplayString = NULL;
  BOOLEAN Open = FALSE;
  BOOLEAN TagMode = FALSE;
  UINT32 SavedTextColours[4] = {};  // normal, focused, disabled, hover
  BOOLEAN FlipAbove = TRUE;
  CElement *Container = NULL;
  // Where the field stood among its siblings before the list came to the
  // front, and where the owned element holding it (a row of a page) stood.
  CElement *PlaceBefore = NULL;
  CElement *Holder = NULL;
  CElement *HolderBefore = NULL;

 protected:
  CDropDown() = default;
  ~CDropDown() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID SetFrame(BOOLEAN On);
  VOID RestorePlace();
  VOID ShowDisplay(CHAR16 *Text, UINT32 Length);
};

extern const ClassRecord CDropDownClass;

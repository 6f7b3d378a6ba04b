// CItemList (type 1004): the entries of a list value as a column of text
// rows in a clipping window. One row is highlighted; the arrows, page keys,
// Home and End move the highlight and scroll it into view; Enter or a click
// reports the chosen row's index. The drop-down opens one as its pop-up
// list; a modal list popup receives the index through ListPopupState.
//
// Also here: CListRow (a text control that tells a listener it was
// selected), CListItem (type 1013, a row standing alone in a page) and
// CSubItemControl (type 1021, a two-image toggle button).
#pragma once
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/TwoElementControl.h"

// The value of a list (value kind 202).
struct ListEntry {
  UINT64 Reserved;
  UINT32 ValueType;
  VOID *Data;  // a UTF-16 text for the string types
};
struct ListValue {
  UINT32 Reserved;
  UINT8 Count;
  ListEntry *Entries;
  VOID *DisplayData;  // optional; the drop-down shows it in place of the chosen entry
};

#define ITEM_LIST_VISIBLE_ROWS 10
// The kind of a cancel report.
#ifndef WIDGET_EVENT_CANCEL
#define WIDGET_EVENT_CANCEL 13
#endif
// Where an entry's colour tag puts its parts.
#define COLOUR_TAG_LENGTH_AT 4
#define COLOUR_TAG_TEXT_COLOUR_AT 7
#define COLOUR_TAG_BACK_COLOUR_AT 16
#define COLOUR_TAG_TEXT_AT 25

// The list popup's globals: a running modal popup receives the chosen row here.
struct ListPopupState {
  UINT8 GuiPopupActive;
  UINT32 PopupChosenIndex;
  UINT8 PopupChoiceMade;
};
extern ListPopupState gListPopup;

// The value of a hexadecimal digit; any other character counts as 0.
UINT32 HexDigitAt(const CHAR16 *Text, UINT32 At);
// TRUE when the text begins "[:C".
BOOLEAN HasColourTag(const CHAR16 *Text);
// The shown part of a colour-tagged text. The length is held to what the
// text holds after its tag, so a short text is never read past its end.
struct ColourTag {
  UINT32 Length;
  UINT32 TextColour;
  UINT32 BackColour;
  const CHAR16 *Text;
};
// FALSE when the text has no tag or ends inside it.
BOOLEAN ParseColourTag(const CHAR16 *Text, ColourTag *Out);
// TRUE when a three-entry value's third entry only instructs the drop-down.
BOOLEAN HasHiddenThirdEntry(const ListValue *Value);

class CWidget;

// What a row calls when it is selected.
class ListItemListener : public ToolkitObject {
 public:
  virtual VOID AddRef() { RefCount++; }
  virtual INT32 Release();
  virtual VOID Invoke(UINT32 Index) = 0;
  CWidget *Target = NULL;
  INT32 RefCount = 1;

 protected:
  virtual ~ListItemListener() = default;
};

class ItemListListener : public ListItemListener {
 public:
  static ItemListListener *Create(CWidget *List);
  VOID Invoke(UINT32 Index) override;
};

class SubItemListener : public ListItemListener {
 public:
  static SubItemListener *Create(CWidget *Target);
  VOID Invoke(UINT32 Index) override;
};

class CListRow : public CTextControl {
 public:
  static CListRow *Create(CElement *Parent, INT32 Width);

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnFocus() override;
  VOID OnSelect() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return NULL; }
  // Keeps the listener (with a reference) and the row's index.
  VOID SetListener(ListItemListener *NewListener, UINT32 NewIndex);

  ListItemListener *Listener = NULL;
  UINT32 Index = 0;

 protected:
  CListRow() = default;
  ~CListRow() override;
  EFI_STATUS Construct(CElement *Parent, INT32 Width);
};

class CListItem : public CListRow {
 public:
  static CListItem *Create(CElement *Parent);
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;

 protected:
  CListItem() = default;
  ~CListItem() override = default;
};

class CItemList : public CWidget {
 public:
  static CItemList *Create(CElement *Parent);

  VOID OnPointerUpElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // Value type 106: the first i16 is the chosen row.
  VOID SetData(VOID *NewData) override;
  // A list value (kind 202) builds the rows.
  VOID SetValue(VOID *NewValue) override;
  CElement *GetChildHost() override { return Content; }

  // The list's own colours and the row overrides (ids 1010-1023); FALSE for any other id.
  BOOLEAN ApplyColourAttribute(const AttributeNode *Node);
  // Reports the row (or hands it to a running list popup).
  VOID FireItemChosen(UINT32 Index);
  CListRow *RowAt(INT32 I) const { return I >= 0 && I < RowCount && Rows != NULL ? Rows[I] : NULL; }

  INT16 ChosenIndex = 0;
  INT16 CurrentIndex = 0;
  INT16 VisibleRows = ITEM_LIST_VISIBLE_ROWS;
  INT32 RowCount = 0;
  CElement *Content = NULL;
  CElement *Viewport = NULL;
  CLayoutDelegate *RowLayout = NULL;
  CListRow **Rows = NULL;
  UINT32 RowTextOverrides[4] = {};  // normal, focused, hover, hover-focused
  UINT32 RowBackOverrides[4] = {};
  BOOLEAN CancelOnOutsideRelease = FALSE;

 protected:
  CItemList() = default;
  ~CItemList() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID MoveHighlight(INT32 To);
  VOID BringIntoView(INT32 Row, UINT32 Edge);
  VOID ReportCancel();
  CListRow *MakeRow(UINT32 Index);
  VOID StepChosen(BOOLEAN Forward);
};

class CSubItemControl : public CTwoElementControl {
 public:
  static CSubItemControl *Create(CElement *Parent);

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnSelect() override;
  VOID UpdateStateColors() override;

  ListItemListener *Listener = NULL;
  UINT8 On = 0;  // the front end writes it to show a switched-on item

 protected:
  CSubItemControl() = default;
  ~CSubItemControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID ShowId(CElement *Target, UINT32 Slot);
};

extern const ClassRecord CListRowClass;
extern const ClassRecord CListItemClass;
extern const ClassRecord CItemListClass;
extern const ClassRecord CSubItemControlClass;

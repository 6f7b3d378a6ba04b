// CDateEdit (type 1010) and CTimeEdit (type 1011): a date or a time shown as
// one line of text, edited in place. Enter opens an editor below the text:
// three number fields with step-up buttons above and step-down buttons
// below, and "Set" and "Cancel". The fields are written into the control's
// EFI_TIME record only on "Set" (or Enter on a field).
//
// The two share every field and operation but the three fields they edit,
// which CDateTimeEdit leaves to them.
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/FlowLayout.h"
#include "toolkit/widgets/TextImageControl.h"

// The event kind of the editor's opening and closing reports, and what they carry.
#define WIDGET_EVENT_EDITOR 23
#define EditorOpenedCode 3001
#define EditorClosedCode 3002
// The kind of a cancel report.
#ifndef WIDGET_EVENT_CANCEL
#define WIDGET_EVENT_CANCEL 13
#endif

#define DATE_EDIT_FIELDS 3
#define DATE_EDIT_BUTTONS 11
#define DATE_EDIT_FIELD_CHARS 6
#define DATE_EDIT_FIRST_YEAR 1990
#define DATE_EDIT_LAST_YEAR 2100

enum DateEditButton : UINT32 {
  DateButtonUp1 = 0,
  DateButtonUp2 = 1,
  DateButtonUp3 = 2,
  DateButtonDown1 = 3,
  DateButtonDown2 = 4,
  DateButtonDown3 = 5,
  DateButtonOk = 6,
  DateButtonCancel = 7,
};

// The last day of a month of the Gregorian calendar; 31 for a month
// outside 1-12.
UINT8 DaysInMonth(INT32 Month, INT32 Year);

class CDateTimeEdit;

// Calls the control's OnHeightChanged when the editor's layout changed.
class CEditorHeightListener : public CRegisteredNode {
 public:
  static CEditorHeightListener *Create(CDateTimeEdit *Owner);
  VOID Update() override;
  CDateTimeEdit *Owner = NULL;  // cleared when the control dies
};

class CDateTimeEdit : public CWidget {
 public:
  VOID OnPointerUpElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnClick(INT32, INT32, UINT32, CElement *) override {}
  VOID OnPointerHover(INT32, INT32, UINT32, CElement *) override {}
  VOID OnPointerLeave(INT32, INT32, UINT32, CElement *) override {}
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // An EFI_TIME record, owned from now on; the display shows it.
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  // The control never releases a value.
  VOID SetValue(VOID *NewValue) override;
  CElement *GetChildHost() override { return Display != NULL ? Display->GetElement() : NULL; }
  VOID UpdateStateColors() override;

  VOID OpenEditor();
  VOID CloseEditor();
  // Kind 9 writes the fields and reports the record, 13 writes nothing;
  // then the editor closes.
  VOID ConfirmEditor(const WIDGET_EVENT *Event);
  VOID CancelEditor(const WIDGET_EVENT *Event);
  // Steps field I (0-2) up or down and shows it.
  VOID Step(UINT32 Field, BOOLEAN Up);
  // The field whose text element is E; DATE_EDIT_FIELDS when none.
  UINT32 FieldOf(const CElement *E) const;
  BOOLEAN IsDate() const { return Date; }

  CTextObject *Display = NULL;  // the control holds references to its texts
  CHAR16 *DisplayString = NULL;
  BOOLEAN Editing = FALSE;
  CElement *Popup = NULL;
  CFlowLayout *PopupLayout = NULL;
  INT32 LastContentHeight = -1;
  CTextImageControl *Buttons[8] = {};  // in DateEditButton order
  CTextObject *FieldTexts[DATE_EDIT_FIELDS] = {};
  CHAR16 *FieldStrings[DATE_EDIT_FIELDS] = {};
  INT32 Working[DATE_EDIT_FIELDS] = {};
  CElement *FieldElements[DATE_EDIT_FIELDS] = {};
  CHAR16 *OkLabel = NULL, *CancelLabel = NULL;
  CEditorHeightListener *HeightListener = NULL;
  // Per group (step-up, step-down, OK, Cancel) the normal, hover and focused image.
  UINT16 ImageIds[12] = {};
  EFI_GUID *ImagePackages[12] = {};

 protected:
  explicit CDateTimeEdit(BOOLEAN IsDateEdit) : Date(IsDateEdit) {}
  ~CDateTimeEdit() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID ShowField(UINT32 Field);
  VOID Report23(UINT32 Code);
  VOID FinishEditing();
  VOID MoveFieldFocus(UINT32 From, UINT32 To);
  VOID SetButtonsState(UINT32 NewState);
  VOID ApplyOne(const AttributeNode *Node);
  VOID ReadRecord();
  VOID WriteRecord();
  BOOLEAN Date;
};

class CDateEdit : public CDateTimeEdit {
 public:
  static CDateEdit *Create(CElement *Parent);

 protected:
  CDateEdit() : CDateTimeEdit(TRUE) {}
};

class CTimeEdit : public CDateTimeEdit {
 public:
  static CTimeEdit *Create(CElement *Parent);

 protected:
  CTimeEdit() : CDateTimeEdit(FALSE) {}
};

extern const ClassRecord CDateTimeEditClass;
extern const ClassRecord CDateEditClass;
extern const ClassRecord CTimeEditClass;

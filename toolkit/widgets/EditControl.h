// CEditControl (type 1006): the single-line text entry. It edits integers of
// 8 to 64 bits in signed decimal, unsigned decimal or hexadecimal, strings and
// passwords (shown masked). The committed text stays apart from the text
// being typed; Enter checks length, range and step, an integer out of range
// shows an error box and brings the committed text back, and every step is
// reported to the callback, which owns the value.
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/widgets/WidgetValues.h"
#include "toolkit/widgets/Widget.h"

class CEditControl : public CWidget {
 public:
  static CEditControl *Create(CElement *Parent);

  VOID OnPointerUpElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  // Asks the firmware's cursor window for the field's input mode.
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  // Derives the length limits (and the range) from the edit record.
  VOID SetValueType(UINT32 Type) override;
  // Shows the value as the committed text, in a new edit buffer.
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Text != NULL ? Text->GetElement() : NULL; }
  VOID UpdateStateColors() override;

  BOOLEAN IsInteger() const { return IsIntegerValueType(ValueType); }
  BOOLEAN IsPassword() const { return ValueType == ValuePassword; }
  BOOLEAN IsString() const { return ValueType == ValueString; }

  CHAR16 *CommittedText = NULL;
  CHAR16 MaskChar = u'*';
  CHAR16 *EditBuffer = NULL;  // room for MaxLength characters and a terminator
  CHAR16 *MaskBuffer = NULL;  // passwords only
  UINTN BufferBytes = 0;      // of each buffer, for the wipe before they are freed
  UINT16 Length = 0;
  UINT16 MinLength = 0, MaxLength = 0;
  UINT8 DisplayBase = BaseSignedDecimal;
  CTextObject *Text = NULL;  // the control holds a reference
  BOOLEAN CommitOnLeave = FALSE;
  BOOLEAN Modified = FALSE;
  EditRange Range = {0, 0, 0, 0};

 protected:
  CEditControl() = default;
  ~CEditControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  BOOLEAN Enter();
  BOOLEAN EnterInteger();
  BOOLEAN StepValue(BOOLEAN Up);
  BOOLEAN TypeCharacter(UINT32 Action);
  VOID RestoreCommitted();
  VOID Show();
  VOID FreeBuffers();
  // TRUE when Value lies in the range, compared as the value type says.
  BOOLEAN InRange(INT64 Value) const;
  // The text of an integer in the display base; NULL when it cannot be had.
  CHAR16 *FormatInteger(INT64 Value) const;
  // Makes Text the committed text and the edit buffer when it fits; FALSE otherwise.
  BOOLEAN TakeText(CHAR16 *Text);
  UINTN ReportCharacter(UINT32 Action, CHAR16 *Character);
};

extern const ClassRecord CEditControlClass;

// CToggleControl (type 1003): a two-position switch for a boolean value. It
// shows a track image chosen by its state and position and two labels over
// the halves of the track ("On"/"Off" or "PWM"/"DC"). Enter, or a click on
// the half that is not selected, asks the owner to flip the value; the
// switch moves only when the front end stores the new value.
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/widgets/Widget.h"

#define TOGGLE_IMAGES 10
// Characters of a label text buffer (100 bytes).
#define TOGGLE_LABEL_CHARS 50

enum ToggleLabelMode : UINT32 { ToggleNoLabels = 0, ToggleOnOff = 1 };

class CToggleControl : public CWidget {
 public:
  static CToggleControl *Create(CElement *Parent);

  // A click on the half that is not selected selects.
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  // Asks for the opposite position: event 9 with the new value as a UINT32.
  VOID OnSelect() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetData(VOID *NewData) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Track; }
  // The track image and label colour of the state and position.
  VOID UpdateStateColors() override;

  UINT32 LabelMode = ToggleOnOff;
  CTextObject *LeftLabel = NULL, *RightLabel = NULL;  // the control holds a reference to each
  CHAR16 *LeftText = NULL, *RightText = NULL;
  CElement *Track = NULL;
  // By attribute offset: the image names 501-510 (like the content files,
  // the name GUIDs of firmware-volume files), package GUIDs 539-548, ids 549-558.
  EFI_GUID *Names[TOGGLE_IMAGES] = {};
  UINT16 Ids[TOGGLE_IMAGES] = {};
  EFI_GUID *Packages[TOGGLE_IMAGES] = {};
  BOOLEAN On = FALSE;

 protected:
  CToggleControl() = default;
  ~CToggleControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // Creates the label texts that are missing and shows both.
  VOID ShowLabels(const CHAR16 *Left, const CHAR16 *Right);
  BOOLEAN PositionImage(UINT32 Row, BOOLEAN NeedBothIds);
  VOID ShowImage(const EFI_GUID *Name, const EFI_GUID *Package, UINT16 Id);
  VOID ReportValue(UINT32 Kind, UINT32 Word);
};

extern const ClassRecord CToggleControlClass;

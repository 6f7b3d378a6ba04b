#include <cstring>

#include "PopupFixture.h"
#include "textui/UiActionReader.h"
#include "textui/UiHotKey.h"
#include "textui/UiMemo.h"
#include "textui/UiObject.h"
#include "textui/UiPopupWindow.h"

namespace {

using namespace popuptest;

class UiObjectTest : public PopupTest {};

// A record the parser would have made: an opcode and the valid flag.
CONTROL_INFO Record(const UINT8 *Opcode, UINT32 Flags = CONTROL_FLAG_VALID) {
  CONTROL_INFO Info;
  memset(&Info, 0, sizeof Info);
  Info.HiiHandle = 0x1234;
  Info.QuestionId = 7;
  Info.ControlType = 0x13;
  Info.Flags = Flags;
  Info.Opcode = (UINT64)(UINTN)Opcode;
  Info.PromptStringId = 42;
  return Info;
}

TEST_F(UiObjectTest, CreateAllocatesOnceAndEveryLevelInstallsItsTable) {
  VOID *Object = nullptr;
  ASSERT_EQ(UiMemoCreate(&Object), EFI_SUCCESS);
  ASSERT_NE(Object, nullptr);
  EXPECT_EQ(UiMethods(Object), &gUiMemoMethods.Base);
  // Created again over the same object, only the table is put back.
  UI_MEMO *Memo = (UI_MEMO *)Object;
  Memo->Control.Left = 9;
  Memo->Control.Object.Methods = &gUiControlMethods;
  VOID *Same = Object;
  ASSERT_EQ(UiMemoCreate(&Same), EFI_SUCCESS);
  EXPECT_EQ(Same, Object);
  EXPECT_EQ(Memo->Control.Left, 9);
  EXPECT_EQ(UiMethods(Object), &gUiMemoMethods.Base);
  // Destroy without free leaves the object to its owner.
  EXPECT_EQ(UiMethods(Object)->Destroy(Object, 0), EFI_SUCCESS);
  EXPECT_TRUE(host::IsLivePoolBlock(Object));
  EXPECT_EQ(UiMethods(Object)->Destroy(Object, 1), EFI_SUCCESS);
  EXPECT_EQ(UiMemoDestroy(nullptr, 1), EFI_SUCCESS);
  // Out of memory: no object.
  host::PoolFailNthAllocation(1);
  VOID *None = nullptr;
  EXPECT_EQ(UiPopupWindowCreate(&None), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(None, nullptr);
}

TEST_F(UiObjectTest, APatchedParentSlotIsSeenAtOnceThroughTheForwarders) {
  VOID *Memo = nullptr;
  ASSERT_EQ(UiMemoCreate(&Memo), EFI_SUCCESS);
  static int Calls;
  Calls = 0;
  UI_SET_POSITION Original = gUiControlMethods.SetPosition;
  gUiControlMethods.SetPosition = [](VOID *Self, UINT16 Left, UINT16 Top) EFIAPI -> EFI_STATUS {
    Calls++;
    UiControlOf(Self)->Left = (UINT16)(Left * 2);
    UiControlOf(Self)->Top = Top;
    return EFI_SUCCESS;
  };
  UiMethods(Memo)->SetPosition(Memo, 5, 6);
  gUiControlMethods.SetPosition = Original;
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(UiControlOf(Memo)->Left, 10);
  UiMethods(Memo)->SetPosition(Memo, 5, 6);
  EXPECT_EQ(UiControlOf(Memo)->Left, 5);
  UiMethods(Memo)->Destroy(Memo, 1);
}

TEST_F(UiObjectTest, InitializeCopiesOnlyARecordThatHasAnOpcodeAndTheValidFlag) {
  const UINT8 Opcode[7] = {0x02, 0x07, 1, 0, 0, 0, 0};
  struct Case {
    const char *What;
    CONTROL_INFO Info;
    EFI_STATUS Expected;
  } Cases[] = {
      {"valid", Record(Opcode), EFI_SUCCESS},
      {"no opcode", Record(nullptr), EFI_UNSUPPORTED},
      {"no valid flag", Record(Opcode, CONTROL_FLAG_INTERACTIVE), EFI_UNSUPPORTED},
  };
  for (Case &C : Cases) {
    VOID *Control = nullptr;
    ASSERT_EQ(UiControlCreate(&Control), EFI_SUCCESS);
    EXPECT_EQ(UiMethods(Control)->Initialize(Control, &C.Info), C.Expected) << C.What;
    UI_CONTROL *U = UiControlOf(Control);
    if (C.Expected == EFI_SUCCESS) EXPECT_EQ(memcmp(&U->Record, &C.Info, sizeof(CONTROL_INFO)), 0) << C.What;
    else EXPECT_EQ(U->Record.QuestionId, 0) << C.What;
    UiMethods(Control)->Destroy(Control, 1);
  }
}

TEST_F(UiObjectTest, AttributesOfZeroKeepTheOldOnes) {
  VOID *Control = nullptr;
  ASSERT_EQ(UiControlCreate(&Control), EFI_SUCCESS);
  UI_METHOD_TABLE *M = UiMethods(Control);
  M->SetAttributes(Control, 0x0F, 0x10);
  M->SetAttributes(Control, 0, 0);
  EXPECT_EQ(UiControlOf(Control)->Foreground, 0x0F);
  EXPECT_EQ(UiControlOf(Control)->Background, 0x10);
  M->SetAttributes(Control, 0, 0x40);
  EXPECT_EQ(UiControlOf(Control)->Foreground, 0x0F);
  EXPECT_EQ(UiControlOf(Control)->Background, 0x40);
  // What a control does not implement it refuses.
  EXPECT_EQ(M->HandleAction(Control, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(M->SetFocus(Control, 1), EFI_UNSUPPORTED);
  M->Destroy(Control, 1);
}

TEST_F(UiObjectTest, AHotKeyTakesItsKeyWithAMatchingShiftStateAndClearsIt) {
  VOID *Hot = nullptr;
  ASSERT_EQ(UiHotKeyCreate(&Hot), EFI_SUCCESS);
  UI_HOT_KEY_ROW Row = {kScanF1, 0, 0x80000003U, nullptr, 0};  // F1 with either Shift
  ASSERT_EQ(UiMethods(Hot)->Initialize(Hot, &Row), EFI_SUCCESS);
  static int Called;
  Called = 0;
  UiMethods(Hot)->SetCallback(Hot, nullptr, [](VOID *, VOID *, VOID *) EFIAPI { Called++; }, nullptr);
  struct Case {
    const char *What;
    UINT16 Type;
    UINT16 Scan;
    CHAR16 Char;
    UINT32 Shift;
    EFI_STATUS Expected;
  } Cases[] = {
      {"left shift", UI_ACTION_KEY, kScanF1, 0, 0x80000001U, EFI_SUCCESS},
      {"right shift", UI_ACTION_KEY, kScanF1, 0, 0x80000002U, EFI_SUCCESS},
      {"no shift", UI_ACTION_KEY, kScanF1, 0, 0x80000000U, EFI_UNSUPPORTED},
      {"another key", UI_ACTION_KEY, kScanF5, 0, 0x80000001U, EFI_UNSUPPORTED},
      {"a character with the scan code", UI_ACTION_KEY, kScanF1, u'a', 0x80000001U, EFI_UNSUPPORTED},
      {"a timer tick", UI_ACTION_TIMER, kScanF1, 0, 0x80000001U, EFI_UNSUPPORTED},
  };
  int Expected = 0;
  for (const Case &C : Cases) {
    UI_ACTION Action = {};
    Action.Type = C.Type;
    Action.Data.Key.ScanCode = C.Scan;
    Action.Data.Key.UnicodeChar = C.Char;
    Action.Data.Key.ShiftState = C.Shift;
    EXPECT_EQ(UiMethods(Hot)->HandleAction(Hot, &Action), C.Expected) << C.What;
    if (C.Expected == EFI_SUCCESS) {
      Expected++;
      EXPECT_EQ(Action.Type, UI_ACTION_NONE) << C.What;
    } else {
      EXPECT_EQ(Action.Type, C.Type) << C.What;
    }
    EXPECT_EQ(Called, Expected) << C.What;
  }
  UiMethods(Hot)->Destroy(Hot, 1);
}

}  // namespace

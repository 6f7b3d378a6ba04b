// The confirmation popup's actions by code, the password popup's typed
// fields and the save of the front end's own variables, over the engine's
// real store and the host's variable services.
#include <gtest/gtest.h>

#include <string>

#include "../engine/EngineFixture.h"
#include "StandAlone.h"
#include "boot/ControlActions.h"
#include "efi/HiiIfr.h"
#include "engine/store/SaveActions.h"
#include "engine/store/StoreExternals.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/ExitPopups.h"
#include "frontend/pages/PasswordPopup.h"
#include "frontend/pages/PopupRows.h"
#include "toolkit/GuiManager.h"
#include "toolkit/ToolkitRuntime.h"

namespace {

int gLaunches = 0;
BOOLEAN gRefuse = FALSE;

EFI_STATUS EFIAPI CountLaunch(const EFI_GUID *) {
  gLaunches++;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI CountPathLaunch(const CHAR16 *) {
  gLaunches++;
  return EFI_SUCCESS;
}
BOOLEAN EFIAPI Refuses(VOID) { return gRefuse; }

class ExitActionsTest : public EngineTest {
 protected:
  ExitActionsTest() {
    UseStandAloneSlots();
    ToolkitInitialize(host::FirmwareImageHandle(), M.SystemTable());
    gSpecialActionExternals.LaunchFirmwareFile = CountLaunch;
    gSpecialActionExternals.LaunchFileFromAnyVolume = CountPathLaunch;
    gStoreExternals.NoSubmitRefuses = Refuses;
    gLaunches = 0;
    gRefuse = FALSE;
  }
  ~ExitActionsTest() override {
    ResetPasswordPopupState();
    ResetExitPopupsState();
    ResetConfirmPopupState();
    ToolkitShutdown();
    UseStandAloneSlots();
  }

  // A button item of the confirmation popup carrying Code.
  static GuiItem Button(PopupItemData *Data, UINT32 Code) {
    *Data = PopupItemData{};
    Data->ActionCode = Code;
    GuiItem I{};
    I.Kind = GUI_ITEM_GUI;
    I.SubKind = 0x10030;
    I.Data = Data;
    return I;
  }

  BOOLEAN EventLogStored() {
    EFI_GUID Guid = BIOS_EVENT_LOG_GUID;
    UINT8 Byte = 0;
    UINTN Size = 0;
    return M.RuntimeServices()->GetVariable((CHAR16 *)BIOS_EVENT_LOG_NAME, &Guid, NULL, &Size, &Byte) != EFI_NOT_FOUND
               ? TRUE
               : FALSE;
  }

  // An event log waiting to be stored, as a build of the change list leaves it.
  static VOID PendingEventLog() {
    static const CHAR16 Text[] = u"[2026/01/01 12:00:00]\0Asset Tag []->[X]";
    ExitPopupsState &E = gExitPopups;
    E.EventLogText = (CHAR16 *)AllocateCopyPool(sizeof Text, Text);
    E.EventLogSize = sizeof Text;
    E.ChangesPresent = TRUE;
  }
};

// Codes that no action owns change nothing: above all the built-in shell,
// which would go around the setup password, is never started.
TEST_F(ExitActionsTest, AnUnknownActionCodeDoesNothing) {
  for (UINT32 Code : {0U, 8U, 11U, 12U, 17U, 25U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(Code);
    PopupItemData Data;
    GuiItem Item = Button(&Data, Code);
    ExecuteConfirmedAction(&Item, NULL);
    EXPECT_EQ(gLaunches, 0);
    EXPECT_FALSE(GetGuiManager()->ExitFlag);
    EXPECT_FALSE(gSaveActions.SetupExitRequested);
    EXPECT_FALSE(gSaveActions.SetupResetRequired);
  }
}

TEST_F(ExitActionsTest, ExitAndResetCodesEndSetupAsTheyShould) {
  struct Case {
    UINT32 Code;
    BOOLEAN EarlierSave, Resets;
  } Cases[] = {
      {GUI_ACTION_EXIT_WITHOUT_SAVING, FALSE, FALSE},
      {GUI_ACTION_EXIT_WITHOUT_SAVING, TRUE, TRUE},  // the earlier save's reset stays
      {GUI_ACTION_RESET_WITHOUT_SAVING, FALSE, TRUE},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Code);
    GetGuiManager()->ExitFlag = FALSE;
    gSaveActions.SetupResetRequired = TRUE;
    gExitPopups.SetupValuesSaved = C.EarlierSave;
    PopupItemData Data;
    GuiItem Item = Button(&Data, C.Code);
    ExecuteConfirmedAction(&Item, NULL);
    EXPECT_TRUE(GetGuiManager()->ExitFlag);
    EXPECT_EQ(gSaveActions.SetupResetRequired, C.Resets);
    EXPECT_FALSE(gExitPopups.SetupValuesSaved);
  }
}

// The event log is written only when the setup variables' save went through;
// a refused save keeps setup open.
TEST_F(ExitActionsTest, TheFrontEndsVariablesAreWrittenOnlyAfterTheSetupSave) {
  PendingEventLog();
  gRefuse = TRUE;
  SaveFrontEndVariables(NULL, NULL);
  EXPECT_FALSE(EventLogStored());
  EXPECT_FALSE(GetGuiManager()->ExitFlag);
  EXPECT_FALSE(gSaveActions.SetupResetRequired);

  gRefuse = FALSE;
  SaveFrontEndVariables(NULL, NULL);
  EXPECT_TRUE(EventLogStored());
  EXPECT_TRUE(GetGuiManager()->ExitFlag);
  EXPECT_TRUE(gSaveActions.SetupResetRequired);
  EXPECT_EQ(gExitPopups.EventLogText, nullptr);
}

TEST_F(ExitActionsTest, NoEventLogIsStoredWithoutChanges) {
  PendingEventLog();
  gExitPopups.ChangesPresent = FALSE;
  SaveFrontEndVariables(NULL, NULL);
  EXPECT_TRUE(GetGuiManager()->ExitFlag);
  EXPECT_FALSE(EventLogStored());
}

// A password opcode of MaxSize characters: its field holds exactly that many.
class PasswordFieldTest : public ExitActionsTest {
 protected:
  PasswordFieldTest() {
    Opcode[0] = EFI_IFR_PASSWORD_OP;
    Opcode[1] = sizeof Opcode;
    Opcode[15] = kMaxChars;  // MaxSize, little-endian
    Control.Opcode = (UINT64)(UINTN)Opcode;
    Control.ControlType = CONTROL_TYPE_PASSWORD;
    Control.VariableIndex = 5;
    PasswordPopupState &P = gPasswordPopup;
    P.Question.Kind = GUI_ITEM_ENGINE;
    P.Question.Data = &Control;
    P.HasQuestion = TRUE;
    P.EntryItems[PASSWORD_ENTRY_NEW] = &Entry;
    Entry.Kind = GUI_ITEM_ENGINE;
    Entry.Data = &Control;
  }
  VOID Type(CHAR16 C) { AppendPasswordKey(&Entry, &C); }

  static constexpr UINT8 kMaxChars = 6;
  UINT8 Opcode[17] = {};
  CONTROL_INFO Control{};
  GuiItem Entry{};
};

TEST_F(PasswordFieldTest, APasswordIsNeverTypedPastItsField) {
  PasswordPopupState &P = gPasswordPopup;
  for (int I = 0; I < 40; I++) Type(u'a' + I % 26);
  ASSERT_NE(P.Typed[PASSWORD_ENTRY_NEW], nullptr);
  EXPECT_EQ(P.TypedChars[PASSWORD_ENTRY_NEW], kMaxChars);
  EXPECT_EQ(std::u16string((const char16_t *)P.Typed[PASSWORD_ENTRY_NEW]), u"abcdef");
  // Backspace makes room for exactly one more.
  Type(0x08);
  Type(u'z');
  Type(u'y');
  EXPECT_EQ(std::u16string((const char16_t *)P.Typed[PASSWORD_ENTRY_NEW]), u"abcdez");
  // A key for an item that is no entry of the popup is dropped.
  GuiItem Other = Entry;
  CHAR16 C = u'q';
  AppendPasswordKey(&Other, &C);
  EXPECT_EQ(P.TypedChars[PASSWORD_ENTRY_NEW], kMaxChars);
  ClearPasswordEntries();
  EXPECT_EQ(P.Typed[PASSWORD_ENTRY_NEW], nullptr);
  EXPECT_EQ(P.TypedChars[PASSWORD_ENTRY_NEW], 0u);
}

TEST_F(PasswordFieldTest, EnterCommitsOnlyFromTheConfirmationFieldOrAPagesQuestion) {
  GuiItem Confirm = Entry, Current = Entry;
  gPasswordPopup.EntryItems[PASSWORD_ENTRY_CONFIRM] = &Confirm;
  gPasswordPopup.EntryItems[PASSWORD_ENTRY_CURRENT] = &Current;
  GuiItem PageQuestion = Entry;
  EXPECT_FALSE(IsPasswordCommitItem((UINT64)(UINTN)&Current));
  EXPECT_FALSE(IsPasswordCommitItem((UINT64)(UINTN)&Entry));
  EXPECT_TRUE(IsPasswordCommitItem((UINT64)(UINTN)&Confirm));
  EXPECT_TRUE(IsPasswordCommitItem((UINT64)(UINTN)&PageQuestion));
  EXPECT_FALSE(IsPasswordCommitItem(0));
}

TEST_F(ExitActionsTest, LeadingSpacesAreTrimmedInPlace) {
  CHAR16 Text[] = u"   Asset Tag";
  EXPECT_EQ(TrimLeadingSpaces(Text, 12), 12u);
  EXPECT_EQ(std::u16string((const char16_t *)Text), u"Asset Tag");
  CHAR16 None[] = u"Tag";
  TrimLeadingSpaces(None, 3);
  EXPECT_EQ(std::u16string((const char16_t *)None), u"Tag");
}

}  // namespace

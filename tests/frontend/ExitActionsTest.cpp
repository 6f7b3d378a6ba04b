// The confirmation popup's actions by code, the password popup's typed
// fields and the save of the front end's own variables, over the engine's
// real store and the host's variable services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
#include "textui/Externals.h"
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

// The keys the text-mode application's table hands to each slot, in order.
std::vector<std::string> gKeysRun;
template <const char *Name> VOID EFIAPI RecordKey(VOID *Container, VOID *Object, VOID *Context) {
  EXPECT_EQ(Container, nullptr);
  EXPECT_EQ(Object, nullptr);
  EXPECT_EQ(Context, nullptr);
  gKeysRun.push_back(Name);
}
constexpr char kF7[] = "F7", kF10[] = "F10", kEsc[] = "ESC", kF3[] = "F3";

// The graphical setup dispatches through the text-mode application's own
// table: a row runs when scan code, character and shift state (none held)
// match, once per key and turn of the loop, with three zero arguments.
TEST_F(ExitActionsTest, FunctionKeysRunTheOneTablesRowsOncePerTurn) {
  gTextUiExternals.OnModeSwitchKey = RecordKey<kF7>;
  gTextUiExternals.OnSaveAndExitKey = RecordKey<kF10>;
  gTextUiExternals.OnExitKey = RecordKey<kEsc>;
  gTextUiExternals.OnMyFavoriteKey = RecordKey<kF3>;
  gKeysRun.clear();
  CGuiManager *Gui = GetGuiManager();
  struct Case {
    const char *What;
    UINT16 Scan;
    CHAR16 Char;
    UINT32 Shift;
    std::vector<std::string> Runs;
  } Cases[] = {
      {"F7", 0x11, 0, 0x80000000, {"F7"}},
      {"F10 without the valid bit", 0x14, 0, 0, {"F10"}},
      {"Shift+F10", 0x14, 0, 0x80000001, {}},
      {"Ctrl+ESC", 0x17, 0, 0x80000004, {}},
      {"F3", 0x0D, 0, 0x80000000, {"F3"}},
      {"F3 with a character", 0x0D, u'a', 0x80000000, {}},
      {"F11 runs its do-nothing row", 0x15, 0, 0x80000000, {}},
      {"a letter", 0, u'a', 0x80000000, {}},
  };
  for (const Case &C : Cases) {
    gKeysRun.clear();
    Gui->Turns++;
    EFI_KEY_DATA Key{};
    Key.Key.ScanCode = C.Scan;
    Key.Key.UnicodeChar = C.Char;
    Key.KeyState.KeyShiftState = C.Shift;
    DispatchGuiFunctionKey(&Key);
    EXPECT_EQ(gKeysRun, C.Runs) << C.What;
  }
  // Every widget that leaves the key unused hands it on: one run per turn.
  gKeysRun.clear();
  EFI_KEY_DATA F7{};
  F7.Key.ScanCode = 0x11;
  Gui->Turns++;
  DispatchGuiFunctionKey(&F7);
  DispatchGuiFunctionKey(&F7);
  EFI_KEY_DATA Esc{};
  Esc.Key.ScanCode = 0x17;
  DispatchGuiFunctionKey(&Esc);
  Gui->Turns++;
  DispatchGuiFunctionKey(&F7);
  EXPECT_EQ(gKeysRun, (std::vector<std::string>{"F7", "ESC", "F7"}));
  // The guard is module state: forgotten with it, so the same key of the
  // same turn number runs again in the next run of setup.
  ResetConfirmPopupState();
  DispatchGuiFunctionKey(&F7);
  EXPECT_EQ(gKeysRun.size(), 4u);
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

/*
 * Types keys into the text entry popup and checks its text, its echo, the callback's context and
 * what it leaves in freed memory. Make builds a PASSWORD or STRING question and initializes the
 * popup from it, with an optional starting text. Send returns the status and does not draw, so
 * tests that look at the screen call Draw themselves. A refused key still returns success and
 * shows only in the KeyErrors count.
 */
#include <cstring>

#include "PopupFixture.h"
#include "textui/UiTextEntryPopup.h"

namespace {

using namespace popuptest;

class UiTextEntryPopupTest : public PopupTest {
 protected:
  void TearDown() override {
    if (Entry != nullptr) UiMethods(Entry)->Destroy(Entry, 1);
    PopupTest::TearDown();
  }
  // A popup of a PASSWORD (0x08) or STRING (0x1C) question with Maximum characters.
  void Make(UINT8 Op, UINT16 Maximum, const char16_t *Initial = nullptr, UINT8 Password = 0) {
    UINT16 Prompt = AddString(u"Enter it");
    // One test calls Make several times, so bytes of the previous question must not remain.
    memset(Opcode, 0, sizeof Opcode);
    Opcode[0] = Op;
    // The two opcodes differ in length and in where the maximum lies: PASSWORD has two bytes at
    // 15, STRING a single byte at 14, which limits Maximum to 255 there.
    Opcode[1] = Op == 0x08 ? 17 : 16;
    Opcode[2] = (UINT8)Prompt;
    Opcode[3] = (UINT8)(Prompt >> 8);
    Opcode[10] = 0x20;  // the variable offset
    if (Op == 0x08) {
      Opcode[15] = (UINT8)Maximum;
      Opcode[16] = (UINT8)(Maximum >> 8);
    } else {
      Opcode[14] = (UINT8)Maximum;
    }
    CONTROL_INFO Info = {};
    Info.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
    Info.VariableIndex = 4;
    Info.Flags = CONTROL_FLAG_VALID;
    Info.Opcode = (UINT64)(UINTN)Opcode;
    ASSERT_EQ(UiTextEntryPopupCreate(&Entry), EFI_SUCCESS);
    UI_TEXT_ENTRY_METHODS *M = (UI_TEXT_ENTRY_METHODS *)UiMethods(Entry);
    // The starting text is set before Initialize, which reads the maximum from the question and
    // cuts the text to it. The style is also set first.
    ASSERT_EQ(M->SetHelpText(Entry, Initial), EFI_SUCCESS);
    M->SetStyle(Entry, Password);
    ASSERT_EQ(M->Base.Initialize(Entry, &Info), EFI_SUCCESS);
  }
  EFI_STATUS Send(uint16_t Scan, char16_t Char) {
    UI_ACTION Action = {};
    Action.Type = UI_ACTION_KEY;
    Action.Data.Key.ScanCode = Scan;
    Action.Data.Key.UnicodeChar = Char;
    return UiMethods(Entry)->HandleAction(Entry, &Action);
  }
  void TypeIn(const std::u16string &Text) {
    for (char16_t C : Text) EXPECT_EQ(Send(0, C), EFI_SUCCESS);
  }
  std::u16string Text() const { return (const char16_t *)UiEntryOf(Entry)->Text; }

  VOID *Entry = nullptr;
  UINT8 Opcode[17] = {};
};

TEST_F(UiTextEntryPopupTest, APasswordEchoesStarsAndTakesPrintableAsciiUpToItsMaximum) {
  Make(0x08, 20, nullptr, 1);
  UI_CONTROL &C = UiEntryOf(Entry)->Window.Control;
  EXPECT_EQ(C.Width, 24);  // the maximum and 4
  EXPECT_EQ(C.Height, 3);
  TypeIn(u"s3cret");
  ASSERT_EQ(UiMethods(Entry)->Draw(Entry), EFI_SUCCESS);
  int R = FindRow("******");
  ASSERT_GE(R, 0) << Screen();
  // The typed text must not appear anywhere on the row that shows the stars.
  EXPECT_EQ(Row(R).find("s3cret"), std::string::npos);
  EXPECT_EQ(KeyErrors::Count(), 0);
  EXPECT_EQ(Send(0, 0xE9), EFI_SUCCESS);  // é
  EXPECT_EQ(KeyErrors::Count(), 1);
  EXPECT_EQ(Text(), u"s3cret");
  // 6 characters are there already, and these 14 reach the maximum of 20 exactly, so none is
  // refused.
  TypeIn(u"12345678901234");  // 20 characters now
  EXPECT_EQ(Text().size(), 20u);
  EXPECT_EQ(KeyErrors::Count(), 1);
  EXPECT_EQ(Send(0, u'x'), EFI_SUCCESS);  // a 21st
  EXPECT_EQ(KeyErrors::Count(), 2);
  EXPECT_EQ(Text().size(), 20u);
}

TEST_F(UiTextEntryPopupTest, AStringTakesAnyCharacterAndFunctionKeysAreErrorsButLockKeysAreNot) {
  Make(0x1C, 10, u"ab");
  EXPECT_EQ(Send(0, 0xE9), EFI_SUCCESS);
  EXPECT_EQ(Text(), u"ab\u00e9");
  EXPECT_EQ(KeyErrors::Count(), 0);
  // A function key carries no character, so even a string question refuses it.
  EXPECT_EQ(Send(kScanF5, 0), EFI_SUCCESS);
  EXPECT_EQ(KeyErrors::Count(), 1);
  // Caps Lock: its physical key at byte 12 of the record.
  UI_ACTION Lock = {};
  Lock.Type = UI_ACTION_KEY;
  Lock.Data.Bytes[12] = 0x1F;
  Lock.Data.Key.ScanCode = 0;
  EXPECT_EQ(UiMethods(Entry)->HandleAction(Entry, &Lock), EFI_SUCCESS);
  EXPECT_EQ(KeyErrors::Count(), 1);
  UI_ACTION Tick = {};
  Tick.Type = UI_ACTION_TIMER;
  EXPECT_EQ(UiMethods(Entry)->HandleAction(Entry, &Tick), EFI_UNSUPPORTED);
}

TEST_F(UiTextEntryPopupTest, EscGoesBackToTheTextBeforeTheFirstChangeAndReportsNoContext) {
  Make(0x1C, 10, u"old");
  struct Seen {
    int Calls = 0;
    bool Context = false;
    std::u16string Text;
  };
  // The callback cannot capture, so it records into a static, reset below for each run.
  static Seen S;
  S = Seen{};
  // The popup fills this record in before it passes it to the callback; the zeros here become the
  // variable, offset and width checked at the end.
  UI_VALUE_CONTEXT Record = {UI_CONTEXT_VALUE, sizeof(UI_VALUE_CONTEXT), 0, 0, 0, nullptr};
  UiMethods(Entry)->SetCallback(Entry, nullptr,
                                [](VOID *, VOID *, VOID *Context) EFIAPI {
                                  S.Calls++;
                                  S.Context = Context != nullptr;
                                  if (Context != nullptr)
                                    S.Text = (const char16_t *)((UI_VALUE_CONTEXT *)Context)->Value;
                                },
                                &Record);
  // Backspace leaves "ol" and the N makes "olN". Editing is set from the first change until Esc or
  // Enter.
  EXPECT_EQ(Send(0, kBackspace), EFI_SUCCESS);
  TypeIn(u"N");
  EXPECT_EQ(Text(), u"olN");
  EXPECT_EQ(UiEntryOf(Entry)->Window.Control.Editing, 1);
  EXPECT_EQ(Send(kScanEsc, 0), EFI_SUCCESS);
  EXPECT_EQ(Text(), u"old");
  EXPECT_EQ(S.Calls, 1);
  EXPECT_FALSE(S.Context);
  EXPECT_EQ(UiEntryOf(Entry)->Window.Control.Editing, 0);
  // Enter hands the text over with the question's variable.
  TypeIn(u"er");
  EXPECT_EQ(Send(0, kEnter), EFI_SUCCESS);
  EXPECT_EQ(S.Calls, 2);
  EXPECT_TRUE(S.Context);
  EXPECT_EQ(S.Text, u"older");
  EXPECT_EQ(Record.VariableIndex, 4u);
  EXPECT_EQ(Record.Offset, 0x20u);
  // The width is that of the whole field, 10 characters of 2 bytes, and not of the 5 typed.
  EXPECT_EQ(Record.Width, 20u);
}

TEST_F(UiTextEntryPopupTest, AnInitialTextLongerThanTheMaximumIsCut) {
  ASSERT_EQ(UiTextEntryPopupCreate(&Entry), EFI_SUCCESS);
  UI_TEXT_ENTRY_METHODS *M = (UI_TEXT_ENTRY_METHODS *)UiMethods(Entry);
  // A longer text than the one set before gets a buffer of its own.
  ASSERT_EQ(M->SetHelpText(Entry, u"ab"), EFI_SUCCESS);
  // Initialize has not run, so no maximum applies yet and all 16 characters stay.
  ASSERT_EQ(M->SetHelpText(Entry, u"abcdefghijklmnop"), EFI_SUCCESS);
  EXPECT_EQ(Text(), u"abcdefghijklmnop");
  UiMethods(Entry)->Destroy(Entry, 1);
  // Make stores a new popup in Entry, so the old one has to be gone by then.
  Entry = nullptr;
  Make(0x1C, 4, u"abcdefgh");
  EXPECT_EQ(Text(), u"abcd");
  EXPECT_EQ(Send(0, u'x'), EFI_SUCCESS);
  EXPECT_EQ(KeyErrors::Count(), 1);
}

TEST_F(UiTextEntryPopupTest, APasswordPopupWipesWhatWasTypedBeforeItIsFreed) {
  // "hunte" is part of "hunter", so it matches the text both before and after the Backspace;
  // "prior" is the starting text.
  FreeSpy::Secrets() = {u"hunte", u"prior"};
  // Mode 2 is a password without the echo: what is drawn is the text itself.
  for (UINT8 Password : {1, 2, 0}) {
    // The spy runs from before the popup exists until after Destroy, so it also sees buffers freed
    // while typing and drawing.
    FreeSpy::Start(Machine->BootServices());
    Make(0x08, 20, u"prior", Password);
    TypeIn(u"hunter");
    EXPECT_EQ(Send(0, kBackspace), EFI_SUCCESS);  // "hunte", the "r" still behind the end
    ASSERT_EQ(UiMethods(Entry)->Draw(Entry), EFI_SUCCESS);
    UiMethods(Entry)->Destroy(Entry, 1);
    Entry = nullptr;
    FreeSpy::Stop(Machine->BootServices());
    // Mode 0 is the counter-check: its text is not wiped, so a spy that found nothing there would
    // prove nothing for modes 1 and 2.
    if (Password != 0) EXPECT_EQ(FreeSpy::Found(), 0) << "a freed buffer held a password, mode " << (int)Password;
    else EXPECT_GT(FreeSpy::Found(), 0) << "the spy sees what is not wiped";
  }
}

}  // namespace

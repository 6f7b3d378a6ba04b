// The POST box of text fields: character classes, Enter and Esc, and what
// the box leaves behind.
#include "PopupFixture.h"
#include "textui/UiTextEntryPopup.h"

namespace {

using namespace popuptest;

// Buffers owns the text that the fields point to. It holds pointers to separate arrays, so adding
// a field may move the pointers but not the arrays, and the Text of earlier fields stays valid.
class PostTextFieldsTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    TitleId = AddString(u"Network settings");
  }
  // A field of Class with room for Maximum characters, starting with Initial.
  POST_TEXT_FIELD Field(const std::u16string &Prompt, UINT8 Maximum, UINT8 Class, const std::u16string &Initial = u"",
                        UINT8 Password = 0) {
    // One unit more than the field takes, for the terminator. make_unique zeroes the array.
    Buffers.emplace_back(std::make_unique<CHAR16[]>(Maximum + 1));
    CHAR16 *Text = Buffers.back().get();
    for (size_t I = 0; I < Initial.size(); I++) Text[I] = Initial[I];
    Text[Initial.size()] = 0;
    POST_TEXT_FIELD F = {};
    F.PromptStringId = AddString(Prompt);
    F.MaximumLength = Maximum;
    F.CharacterClass = Class;
    F.Password = Password;
    F.Text = Text;
    return F;
  }
  static std::u16string Text(const POST_TEXT_FIELD &F) { return (const char16_t *)F.Text; }
  // The box writes into the same buffers the fields were made with, so a second Run on the same
  // fields starts with the text the first one left.
  EFI_STATUS Run(std::vector<POST_TEXT_FIELD> &Fields, POST_TEXT_FILTER Filter = nullptr) {
    return ShowTextFieldsBox(HII_HANDLE_SYSTEM, TitleId, Fields.data(), (UINT16)Fields.size(), Filter);
  }
  UINT16 TitleId = 0;
  std::vector<std::unique_ptr<CHAR16[]>> Buffers;
};

TEST_F(PostTextFieldsTest, EachFieldTakesOnlyItsCharactersAndEnterOnTheLastEndsTheBox) {
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"Port", 5, POST_TEXT_FIELD_DIGITS, u"8"),
                                         Field(u"Host name", 8, POST_TEXT_FIELD_LETTERS),
                                         Field(u"Key", 6, POST_TEXT_FIELD_ALPHANUMERIC),
                                         Field(u"Free", 4, 0)};
  std::vector<Key> Keys;
  // The field starts with 8 and accepts only the 0 and the 1, giving 801.
  for (char16_t C : std::u16string(u"0a1 .")) Keys.push_back(Char(C));  // digits only
  Keys.push_back(Char(kEnter));
  // The 1 and the space are refused, which leaves abCd. Down then moves on, as Enter did before
  // and Tab does after the third field.
  for (char16_t C : std::u16string(u"ab1C d")) Keys.push_back(Char(C));  // letters only
  Keys.push_back(Scan(kScanDown));
  for (char16_t C : std::u16string(u"x9-Z")) Keys.push_back(Char(C));  // letters and digits
  Keys.push_back(Char(kTab));
  // The first four characters fill the field and the ! is refused. Backspace then removes the full
  // stop and the ? takes its place, giving a- ?.
  for (char16_t C : std::u16string(u"a- .!")) Keys.push_back(Char(C));  // anything, up to 4
  Keys.push_back(Char(kBackspace));
  Keys.push_back(Char(u'?'));
  Keys.push_back(Char(kEnter));
  Press(Keys);
  std::string Seen;
  // 0.65 s after the start. The moment has to fall after the first field is filled and before the
  // last Enter closes the box.
  host::ScheduleHostCallback(host::Now100ns() + 6500000, [&] { Seen = Screen(); });
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  EXPECT_EQ(Text(Fields[0]), u"801");
  EXPECT_EQ(Text(Fields[1]), u"abCd");
  EXPECT_EQ(Text(Fields[2]), u"x9Z");
  EXPECT_EQ(Text(Fields[3]), u"a- ?");
  EXPECT_NE(Seen.find("Network settings"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("Port"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("[801"), std::string::npos) << Seen;
  // No key is left over, so the box did not end at an earlier Enter, which only moves to the next
  // field.
  EXPECT_EQ(host::PendingInputCount(), 0u);
}

TEST_F(PostTextFieldsTest, EscLeavesTheCallersBuffersAsTheyWere) {
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"One", 4, 0, u"ab"), Field(u"Two", 4, 0, u"cd")};
  // Both fields are changed before Esc. The typed text must be held apart from the caller's
  // buffers until the box ends with success.
  Press({Char(u'x'), Char(kEnter), Char(u'y'), Scan(kScanEsc)});
  EXPECT_EQ(Run(Fields), EFI_ABORTED);
  EXPECT_EQ(Text(Fields[0]), u"ab");
  EXPECT_EQ(Text(Fields[1]), u"cd");
}

TEST_F(PostTextFieldsTest, TheCallersFilterDecidesForItsFields) {
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"Hex", 4, POST_TEXT_FIELD_FILTERED)};
  // Static because the filter must convert to a plain function pointer, which a lambda with
  // captures cannot do. It is emptied by hand since it outlives the test.
  static std::vector<UINTN> Asked;
  Asked.clear();
  auto HexOnly = [](UINTN Index, CHAR16 C, CHAR16 *Text) EFIAPI -> UINTN {
    (VOID) Text;
    Asked.push_back(Index);
    return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f');
  };
  Type(u"0xfg1\r");
  EXPECT_EQ(Run(Fields, HexOnly), EFI_SUCCESS);
  // The filter turns down the x and the g, so 0xfg1 is stored as 0f1.
  EXPECT_EQ(Text(Fields[0]), u"0f1");
  EXPECT_EQ(Asked.size(), 6u);  // every character, Enter's too
  // Without a filter the field takes anything.
  Type(u"+-\r");
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  // The field still holds 0f1 from the first run. The plus takes the fourth and last place, and
  // the minus no longer fits.
  EXPECT_EQ(Text(Fields[0]), u"0f1+");
}

TEST_F(PostTextFieldsTest, AFieldNeverTakesMoreThanItsWidth) {
  // Two-cell characters: a field of 4 columns takes two of them.
  gTextUiExternals.GetStringWidth = [](const CHAR16 *S) EFIAPI -> UINTN {
    UINTN Cells = 0;
    // Characters from 0x1100 on count as two cells, which covers the Chinese ones typed below.
    for (; S != nullptr && *S != 0; S++) Cells += *S >= 0x1100 ? 2 : 1;
    return Cells * 19;
  };
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"Name", 4, 0)};
  Type(u"\u4E2D\u6587\u5B57a\r");
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  // MaximumLength limits columns as well as characters: two wide characters use up all 4, so the
  // third one and the a are refused.
  EXPECT_EQ(Text(Fields[0]), u"\u4E2D\u6587");
  Fields = {Field(u"Name", 4, 0)};
  Type(u"ab\u4E2D\u6587\r");
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  // Two narrow characters and a wide one make 2 + 2 = 4 columns, and the last wide one is refused.
  EXPECT_EQ(Text(Fields[0]), u"ab\u4E2D");
}

TEST_F(PostTextFieldsTest, APasswordFieldEchoesStars) {
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"Secret", 6, 0, u"", 1)};
  std::string Seen;
  Type(u"pass\r");
  // 0.45 s after the start, once the four letters are in and before Enter closes the box.
  host::ScheduleHostCallback(host::Now100ns() + 4500000, [&] { Seen = Screen(); });
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  EXPECT_EQ(Text(Fields[0]), u"pass");
  EXPECT_NE(Seen.find("[****"), std::string::npos) << Seen;
  EXPECT_EQ(Seen.find("pass"), std::string::npos) << Seen;
}

TEST_F(PostTextFieldsTest, APasswordFieldLeavesNothingOfItBehindInFreedMemory) {
  // One letter short of the password typed, so a freed block that holds only its first five
  // letters counts as a find too.
  FreeSpy::Secrets() = {u"hunte"};
  for (UINT8 Password : {1, 2}) {  // 2: a password without the echo
    std::vector<POST_TEXT_FIELD> Fields = {Field(u"Secret", 8, 0, u"", Password)};
    Type(u"hunter\r");
    // The spy runs only around the call, so only blocks freed during the box are looked at. The
    // caller's buffer is not one of them and rightly keeps the password.
    FreeSpy::Start(Machine->BootServices());
    EXPECT_EQ(Run(Fields), EFI_SUCCESS);
    FreeSpy::Stop(Machine->BootServices());
    EXPECT_EQ(Text(Fields[0]), u"hunter");
    EXPECT_EQ(FreeSpy::Found(), 0) << "mode " << (int)Password;
  }
}

TEST_F(PostTextFieldsTest, TheBoxFreesEveryFieldAndPutsTheScreenBack) {
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"One", 4, 0), Field(u"Two", 4, 0), Field(u"Three", 4, 0)};
  DrawText(0, 14, u"under the box", 0x07);
  std::string Before = Screen();
  WarmCaches();
  // Counted after WarmCaches, so that blocks allocated there are not taken for a leak of the box.
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  // One Enter for each field; the third falls on the last field and ends the box.
  Type(u"\r\r\r");
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks) << host::PoolLeakReport();
  EXPECT_EQ(Screen(), Before);
  EXPECT_EQ(gUiTextEntryMethods.Base.Draw, UiTextEntryPopupDraw);  // the class's own Draw is back
}

TEST_F(PostTextFieldsTest, ACallersBufferIsReadNoFurtherThanItsField) {
  // Five characters of room and no terminator in them.
  std::unique_ptr<CHAR16[]> Full(new CHAR16[5]{u'a', u'b', u'c', u'd', u'e'});
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"One", 4, 0)};
  // Maximum length 4 plus the terminator makes exactly these five units. The box takes abcd and
  // writes the terminator over the e; a copy that looked for the end of the string would run past
  // the array.
  Fields[0].Text = Full.get();
  Type(u"\r");
  EXPECT_EQ(Run(Fields), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Full.get()), u"abcd");
}

TEST_F(PostTextFieldsTest, ArgumentsAndSizesThatCannotMakeABox) {
  std::vector<POST_TEXT_FIELD> Fields = {Field(u"One", 4, 0, u"ab")};
  // Each call below breaks one condition. What cannot be displayed gives EFI_UNSUPPORTED, a field
  // that is itself malformed gives EFI_INVALID_PARAMETER.
  EXPECT_EQ(ShowTextFieldsBox(nullptr, TitleId, Fields.data(), 1, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(ShowTextFieldsBox(HII_HANDLE_SYSTEM, 0xFFFF, Fields.data(), 1, nullptr), EFI_UNSUPPORTED);  // no title
  Fields[0].MaximumLength = 0;
  EXPECT_EQ(Run(Fields), EFI_INVALID_PARAMETER);
  // Put back so that the null Text is the only thing wrong with the next call.
  Fields[0].MaximumLength = 4;
  Fields[0].Text = nullptr;
  EXPECT_EQ(Run(Fields), EFI_INVALID_PARAMETER);
  // 90 columns of text and a prompt beside them do not fit into the screen's 100 together with the
  // frame.
  std::vector<POST_TEXT_FIELD> Wide = {Field(u"Prompt", 90, 0)};  // wider than the screen
  EXPECT_EQ(Run(Wide), EFI_UNSUPPORTED);
  std::vector<POST_TEXT_FIELD> Many;
  for (int I = 0; I < 28; I++) Many.push_back(Field(u"F", 2, 0));  // taller than the screen
  EXPECT_EQ(Run(Many), EFI_UNSUPPORTED);
  // A box that was refused has written nothing to the caller's buffer.
  EXPECT_EQ(Text(Wide[0]), u"");
}

}  // namespace

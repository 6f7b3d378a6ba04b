#include "PopupFixture.h"
#include "engine/core/TextUtil.h"
#include "textui/UiActionReader.h"

namespace {

using namespace popuptest;

class UiActionReaderTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    ASSERT_EQ(UiActionReaderCreate(&Reader), EFI_SUCCESS);
  }
  void TearDown() override {
    UiActionReaderDestroy(Reader, 1);
    PopupTest::TearDown();
  }
  EFI_STATUS Get() { return Reader->Methods->GetAction(Reader); }
  UI_ACTION_READER *Reader = nullptr;
};

TEST_F(UiActionReaderTest, AKeyComesAsAnActionAndStaysPendingUntilCleared) {
  Press({Char(u'x')}, 10);
  ASSERT_EQ(Get(), EFI_SUCCESS);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_KEY);
  EXPECT_EQ(Reader->Action.Data.Key.UnicodeChar, u'x');
  // Pending, it comes again without a key read, even with ticks counted.
  host::PushKey(0, u'y');
  host::AdvanceTime(3000000);
  ASSERT_EQ(Get(), EFI_SUCCESS);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_KEY);
  EXPECT_EQ(Reader->Action.Data.Key.UnicodeChar, u'x');
  Reader->Methods->ClearAction(Reader);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_NONE);
  // Then the ticks, as one timer action, before the waiting key.
  ASSERT_EQ(Get(), EFI_SUCCESS);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_TIMER);
  EXPECT_EQ(Reader->Action.Data.Ticks, 3u);
  EXPECT_EQ(Reader->TickCount, 0u);
  Reader->Methods->ClearAction(Reader);
  ASSERT_EQ(Get(), EFI_SUCCESS);
  EXPECT_EQ(Reader->Action.Data.Key.UnicodeChar, u'y');
}

TEST_F(UiActionReaderTest, NoKeyWithin50MsIsNoAction) {
  CloseEventAndClear(&Reader->Timer);  // no ticks in between
  uint64_t Before = host::Now100ns();
  EXPECT_EQ(Get(), EFI_UNSUPPORTED);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_NONE);
  EXPECT_EQ(host::Now100ns() - Before, UI_KEY_WAIT_100NS);
  // A key 60 ms away comes with the second read.
  Press({Char(u'a')}, 60);
  EXPECT_EQ(Get(), EFI_UNSUPPORTED);
  ASSERT_EQ(Get(), EFI_SUCCESS);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_KEY);
  EXPECT_EQ(Reader->Action.Data.Key.UnicodeChar, u'a');
}

TEST_F(UiActionReaderTest, ARecordThatOnlyReportsAStateIsNoAction) {
  host::PushKeyState(EFI_CAPS_LOCK_ACTIVE);
  EXPECT_EQ(Get(), EFI_UNSUPPORTED);
  EXPECT_EQ(Reader->Action.Type, UI_ACTION_NONE);
}

TEST_F(UiActionReaderTest, OfTwoKeysQueuedAtOnceTheFirstCountsAndTheSecondIsDropped) {
  host::PushKey(0, u'1');
  host::PushKey(0, u'2');
  ASSERT_EQ(Get(), EFI_SUCCESS);
  EXPECT_EQ(Reader->Action.Data.Key.UnicodeChar, u'1');
  Reader->Methods->ClearAction(Reader);
  EXPECT_EQ(Get(), EFI_UNSUPPORTED);
}

TEST_F(UiActionReaderTest, WithoutTheKeyCodeProtocolThereIsNoAction) {
  host::Current().SystemTable()->ConsoleInHandle = nullptr;
  EXPECT_EQ(Get(), EFI_UNSUPPORTED);
}

}  // namespace

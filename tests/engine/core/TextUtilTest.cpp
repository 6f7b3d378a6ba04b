#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "core/Clock.h"
#include "core/Strings.h"
#include "engine/core/Support.h"
#include "engine/core/TextUtil.h"

namespace {

using TextUtilTest = EngineTest;

TEST_F(TextUtilTest, StrToNumberByBase) {
  struct {
    const char16_t *Text;
    UINTN Base;
    UINT64 Want;
  } Cases[] = {
      {u"-12", 32, (UINT64)-12}, {u"-12", 10, 0},        {u"1f", 16, 31},          {u"12ab", 10, 12},
      {u"FFff", 16, 0xFFFF},     {u"0x10", 16, 0},       {u"42", 32, 42},          {u"-", 32, 0},
      {u"", 10, 0},              {u"abc", 10, 0},        {u"12", 8, 0},            {u"12", 2, 0},
      {u"18446744073709551615", 10, 0xFFFFFFFFFFFFFFFFULL}, {u"7 8", 10, 7},       {u"--1", 32, 0},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(StrToNumber(C.Text, C.Base), C.Want) << host::Utf16ToUtf8(C.Text) << " base " << C.Base;
  EXPECT_EQ(StrToNumber(nullptr, 10), 0u);
}

TEST_F(TextUtilTest, FormatTwoDigitsPadsOneDigit) {
  CHAR16 Buffer[TWO_DIGITS_BUFFER_CHARS];
  struct {
    UINTN Value;
    const char *Want;
  } Cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"}, {2026, "2026"}, {123456789012ULL, "123456789"}};
  for (const auto &C : Cases) {
    EXPECT_EQ(FormatTwoDigits(C.Value, Buffer), Buffer);
    EXPECT_EQ(host::Utf16ToUtf8(Buffer), C.Want) << C.Value;
  }
  EXPECT_EQ(FormatTwoDigits(5, nullptr), nullptr);
}

TEST_F(TextUtilTest, CopiesAndConversions) {
  CHAR16 *S = StrDuplicate(u"héllo");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(host::Utf16ToUtf8(S), "héllo");
  CHAR8 *A = UnicodeToAsciiDup(S);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(std::string(A), "h\xE9llo");  // the low byte of each character
  CHAR16 *W = AsciiToUnicodeDup(A);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(host::Utf16ToUtf8(W), "héllo");  // each byte widened
  CHAR8 *Copy = AsciiStrDuplicate("en-US");
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(std::string(Copy), "en-US");
  for (VOID *P : {(VOID *)S, (VOID *)A, (VOID *)W, (VOID *)Copy}) FreePool(P);

  EXPECT_EQ(StrDuplicate(nullptr), nullptr);
  EXPECT_EQ(AsciiStrDuplicate(nullptr), nullptr);
  EXPECT_EQ(AsciiToUnicodeDup(nullptr), nullptr);
  EXPECT_EQ(UnicodeToAsciiDup(nullptr), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(StrDuplicate(u"x"), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(UnicodeToAsciiDup(u"x"), nullptr);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(AsciiToUnicodeDup("x"), nullptr);
}

int gTicks = 0;
VOID EFIAPI Tick(EFI_EVENT, VOID *Context) { *static_cast<int *>(Context) += 1; }

TEST_F(TextUtilTest, TimerEventsFireAndCloseSafely) {
  EFI_EVENT Event = nullptr;
  gTicks = 0;
  ASSERT_EQ(CreateTimerEvent(&Event, Tick, &gTicks, TimerPeriodic, 100000, TPL_CALLBACK), EFI_SUCCESS);
  ASSERT_NE(Event, nullptr);
  host::AdvanceTime(350000);
  EXPECT_EQ(gTicks, 3);
  CloseEventAndClear(&Event);
  EXPECT_EQ(Event, nullptr);
  host::AdvanceTime(350000);
  EXPECT_EQ(gTicks, 3);
  CloseEventAndClear(&Event);
  CloseEventAndClear(nullptr);

  // Without a notify function the event is only signalled.
  ASSERT_EQ(CreateTimerEvent(&Event, nullptr, nullptr, TimerRelative, 1000, TPL_CALLBACK), EFI_SUCCESS);
  host::AdvanceTime(1000);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_SUCCESS);
  CloseEventAndClear(&Event);

  // A refused SetTimer closes the event it made.
  EXPECT_EQ(CreateTimerEvent(&Event, Tick, &gTicks, (EFI_TIMER_DELAY)7, 1000, TPL_CALLBACK), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Event, nullptr);
  EXPECT_EQ(CreateTimerEvent(nullptr, Tick, &gTicks, TimerRelative, 1000, TPL_CALLBACK), EFI_INVALID_PARAMETER);
}

}  // namespace

/*
 * Checks the containers and views that do not allocate: a fixed-capacity array, a span over
 * entries owned elsewhere and a bounded view of 16-bit text. Their shared rule is that a read
 * through At outside the bounds gives a null pointer, or a zero character for text, and that
 * oversized requests are cut or refused without touching what is there.
 */
#include <gtest/gtest.h>

#include "base/FixedArray.h"
#include "base/Span.h"
#include "base/String16View.h"

namespace {

TEST(FixedArrayTest, AFullArrayRefusesAnAppendAndKeepsItsEntries) {
  FixedArray<UINT16, 3> A;
  EXPECT_TRUE(A.Empty());
  for (UINT16 I = 1; I <= 3; I++) EXPECT_EQ(A.Append(I), EFI_SUCCESS);
  EXPECT_TRUE(A.Full());
  EXPECT_EQ(A.Append(4), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(A.Count(), 3u);
  EXPECT_EQ(A[2], 3);
  EXPECT_EQ(A.At(3), nullptr);
  // Later entries move down to close the gap: 1, 2, 3 becomes 2, 3, and the freed place at the end
  // takes the 9 below.
  A.RemoveAt(0);
  EXPECT_EQ(A.Count(), 2u);
  EXPECT_EQ(A[0], 2);
  EXPECT_EQ(A[1], 3);
  A.RemoveAt(5);  // past the end: nothing
  EXPECT_EQ(A.Count(), 2u);
  EXPECT_EQ(A.Append(9), EFI_SUCCESS);
  EXPECT_EQ(A.View().Count(), 3u);
}

TEST(SpanTest, ReadsAndSubViewsStayInsideTheEntries) {
  UINT32 Items[4] = {10, 11, 12, 13};
  Span<UINT32> S(Items, 4);
  EXPECT_EQ(*S.At(3), 13u);
  EXPECT_EQ(S.At(4), nullptr);
  // A sub-view is cut to what remains: from 2 with a count of 9, only entries 2 and 3 of the four
  // are left. A start at or past the end gives an empty view, not an error.
  struct Case {
    UINTN From, Count;
    UINTN Expected;  // entries
    UINT32 First;    // when any
  } Cases[] = {{0, 4, 4, 10}, {1, 2, 2, 11}, {2, 9, 2, 12}, {3, 1, 1, 13}, {4, 1, 0, 0}, {9, 1, 0, 0}};
  for (const Case &C : Cases) {
    Span<UINT32> Sub = S.Sub(C.From, C.Count);
    EXPECT_EQ(Sub.Count(), C.Expected) << C.From << "+" << C.Count;
    if (C.Expected != 0) {
      EXPECT_EQ(Sub[0], C.First);
    } else {
      EXPECT_EQ(Sub.At(0), nullptr);
    }
  }
  Span<UINT32> None(nullptr, 5);  // no entries behind a NULL
  EXPECT_TRUE(None.Empty());
  EXPECT_EQ(None.At(0), nullptr);
}

TEST(String16ViewTest, ATextIsMeasuredToItsTerminatorOrItsBound) {
  // There is no zero after the c, so measuring must stop at Max; a look at index 3 would leave the
  // array.
  const CHAR16 Unterminated[3] = {u'a', u'b', u'c'};
  struct Case {
    const char *Name;
    const CHAR16 *Text;
    UINTN Max;
    UINTN Length;
  } Cases[] = {
      {"terminated", (const CHAR16 *)u"Boot", 40, 4},
      {"cut at the bound", (const CHAR16 *)u"Boot", 2, 2},
      {"unterminated buffer", Unterminated, 3, 3},
      {"empty", (const CHAR16 *)u"", 9, 0},
      {"NULL", nullptr, 9, 0},
  };
  for (const Case &C : Cases) {
    String16View V = String16View::Terminated(C.Text, C.Max);
    EXPECT_EQ(V.Length(), C.Length) << C.Name;
    EXPECT_EQ(V.Size(), C.Length * sizeof(CHAR16)) << C.Name;
    // The zero comes from the bounds check and not from memory: in the text cut at 2, the
    // character stored at index 2 is an o.
    EXPECT_EQ(V.At(C.Length), 0) << C.Name;
  }
}

TEST(String16ViewTest, ComparesWholeTextsAndPrefixes) {
  String16View Boot = String16View::Terminated((const CHAR16 *)u"Boot0001", 64);
  String16View Prefix = String16View::Terminated((const CHAR16 *)u"Boot", 64);
  String16View Other = String16View::Terminated((const CHAR16 *)u"boot0001", 64);
  // The length of 8 leaves xyz out of the view, so equality depends on the viewed part alone.
  EXPECT_TRUE(Boot.Equals(String16View((const CHAR16 *)u"Boot0001xyz", 8)));
  EXPECT_FALSE(Boot.Equals(Prefix));
  EXPECT_FALSE(Boot.Equals(Other));  // case counts
  EXPECT_TRUE(Boot.StartsWith(Prefix));
  EXPECT_FALSE(Prefix.StartsWith(Boot));
  EXPECT_TRUE(Boot.StartsWith(String16View()));
  // A null text counts as empty whatever length is claimed for it, here 7.
  EXPECT_TRUE(String16View().Equals(String16View(nullptr, 7)));
}

}  // namespace

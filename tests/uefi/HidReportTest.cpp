// The loader's HID report reader: the pointer fields of a report descriptor
// and their values in reports, and descriptors that do not hold together.
#include <gtest/gtest.h>

#include <vector>

#include "HidReport.h"

namespace {

// A tablet: three buttons and five bits of padding, absolute 16-bit X and Y
// in 0..32767, a relative signed 8-bit wheel.
const std::vector<uint8_t> kTablet = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,  // desktop, mouse, pointer
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01,                                      // padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,
    0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06,  // wheel
    0xC0, 0xC0,
};

HID_POINTER_LAYOUT Parse(const std::vector<uint8_t> &D, EFI_STATUS Expected = EFI_SUCCESS) {
  HID_POINTER_LAYOUT L{};
  EXPECT_EQ(HidParsePointerLayout(D.data(), D.size(), &L), Expected);
  return L;
}

TEST(HidReportTest, TheTabletsFieldsLieWhereItsDescriptorPutsThem) {
  HID_POINTER_LAYOUT L = Parse(kTablet);
  EXPECT_EQ(L.ReportId, 0);
  for (int B = 0; B < HID_POINTER_BUTTONS; B++) {
    EXPECT_TRUE(L.Buttons[B].Present);
    EXPECT_EQ(L.Buttons[B].BitOffset, (UINT32)B);
    EXPECT_EQ(L.Buttons[B].BitSize, 1);
  }
  EXPECT_EQ(L.X.BitOffset, 8u);
  EXPECT_EQ(L.Y.BitOffset, 24u);
  EXPECT_EQ(L.X.BitSize, 16);
  EXPECT_FALSE(L.X.Relative);
  EXPECT_EQ(L.X.LogicalMaximum, 32767);
  EXPECT_EQ(L.Wheel.BitOffset, 40u);
  EXPECT_TRUE(L.Wheel.Relative);
  EXPECT_EQ(L.Wheel.LogicalMinimum, -127);
}

TEST(HidReportTest, TheStandardTabletLayoutIsTheTabletsOwnAndReadsItsReports) {
  HID_POINTER_LAYOUT Standard{}, Own = Parse(kTablet);
  HidStandardTabletLayout(&Standard);
  auto Same = [](const HID_FIELD &A, const HID_FIELD &B) {
    return A.Present == B.Present && A.Relative == B.Relative && A.BitOffset == B.BitOffset &&
           A.BitSize == B.BitSize && A.LogicalMinimum == B.LogicalMinimum && A.LogicalMaximum == B.LogicalMaximum;
  };
  EXPECT_EQ(Standard.ReportId, Own.ReportId);
  EXPECT_TRUE(Same(Standard.X, Own.X));
  EXPECT_TRUE(Same(Standard.Y, Own.Y));
  EXPECT_TRUE(Same(Standard.Wheel, Own.Wheel));
  for (int B = 0; B < HID_POINTER_BUTTONS; B++) EXPECT_TRUE(Same(Standard.Buttons[B], Own.Buttons[B])) << B;
  const uint8_t Report[HID_STANDARD_TABLET_REPORT_SIZE] = {0x02, 0xFF, 0x3F, 0x00, 0x20, 0x01};
  HID_POINTER_REPORT R{};
  ASSERT_TRUE(HidReadPointerReport(&Standard, Report, sizeof Report, &R));
  EXPECT_EQ(R.X, 0x3FFF);
  EXPECT_EQ(R.Y, 0x2000);
  EXPECT_EQ(R.Wheel, 1);
  EXPECT_TRUE(R.Buttons[1]);
  EXPECT_FALSE(HidReadPointerReport(&Standard, Report, sizeof Report - 1, &R));
}

TEST(HidReportTest, AReportGivesPositionButtonsAndASignedWheel) {
  HID_POINTER_LAYOUT L = Parse(kTablet);
  const uint8_t Report[] = {0x05, 0x00, 0x40, 0xFF, 0x7F, 0xFF};  // primary and middle, X 16384, Y max, wheel -1
  HID_POINTER_REPORT R{};
  ASSERT_TRUE(HidReadPointerReport(&L, Report, sizeof Report, &R));
  EXPECT_EQ(R.X, 16384);
  EXPECT_EQ(R.Y, 32767);
  EXPECT_EQ(R.Wheel, -1);
  EXPECT_TRUE(R.Buttons[0]);
  EXPECT_FALSE(R.Buttons[1]);
  EXPECT_TRUE(R.Buttons[2]);
  // One byte short of the wheel: not this report.
  EXPECT_FALSE(HidReadPointerReport(&L, Report, sizeof Report - 1, &R));
}

TEST(HidReportTest, AbsoluteValuesScaleIntoTheScreen) {
  HID_POINTER_LAYOUT L = Parse(kTablet);
  struct Case {
    INT32 Value, Expected;
  } Cases[] = {{0, 0}, {16384, 512}, {32767, 1023}, {40000, 1023}, {-5, 0}};
  for (const Case &C : Cases) EXPECT_EQ(HidScaleAbsolute(&L.X, C.Value, 0, 1024), C.Expected) << C.Value;
}

TEST(HidReportTest, ReportIdsSelectTheReport) {
  std::vector<uint8_t> D = {0x85, 0x02};
  D.insert(D.end(), kTablet.begin(), kTablet.end());
  HID_POINTER_LAYOUT L = Parse(D);
  EXPECT_EQ(L.ReportId, 2);
  const uint8_t Ours[] = {0x02, 0x01, 0x10, 0x00, 0x20, 0x00, 0x00};
  const uint8_t Other[] = {0x01, 0x01, 0x10, 0x00, 0x20, 0x00, 0x00};
  HID_POINTER_REPORT R{};
  ASSERT_TRUE(HidReadPointerReport(&L, Ours, sizeof Ours, &R));
  EXPECT_EQ(R.X, 0x10);
  EXPECT_EQ(R.Y, 0x20);
  EXPECT_FALSE(HidReadPointerReport(&L, Other, sizeof Other, &R));
}

TEST(HidReportTest, DescriptorsThatDoNotHoldTogetherAreRefused) {
  struct Case {
    const char *What;
    std::vector<uint8_t> Bytes;
    EFI_STATUS Expected;
  } Cases[] = {
      {"an item cut short", {0x05, 0x01, 0x26, 0xFF}, EFI_VOLUME_CORRUPTED},
      {"an end without a collection", {0x05, 0x01, 0xC0}, EFI_VOLUME_CORRUPTED},
      {"a collection never ended", {0xA1, 0x01, 0x05, 0x01}, EFI_VOLUME_CORRUPTED},
      {"a pop without a push", {0xB4}, EFI_VOLUME_CORRUPTED},
      {"a long item past the end", {0xFE, 0x10, 0x00}, EFI_VOLUME_CORRUPTED},
      {"buttons but no position", {0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02},
       EFI_UNSUPPORTED},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    Parse(C.Bytes, C.Expected);
  }
  // The whole tablet descriptor less its last byte leaves a collection open.
  std::vector<uint8_t> Cut(kTablet.begin(), kTablet.end() - 1);
  Parse(Cut, EFI_VOLUME_CORRUPTED);
}

}  // namespace

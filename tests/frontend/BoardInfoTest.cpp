// The board's hardware figures and their information lines, over the
// simulated board's processor and memory record, monitor sensors and memory
// voltage: the texts of every figure, the range colour at its limits, and
// what a missing protocol or a failed reading gives.
#include <gtest/gtest.h>

#include <string>

#include "../engine/EngineFixture.h"
#include "core/BoardSensors.h"
#include "engine/core/DriverLib.h"
#include "frontend/board/BoardInfo.h"

namespace {

const std::u16string kWarn = u"\x1B[;42;m";

host::BoardSensorConfig Sample() {
  host::BoardSensorConfig C;
  C.Record = {3600, 1000, 36250, 3200, 32768};
  C.Temperatures = {{HW_SENSOR_CPU_TEMPERATURE, 452}, {HW_SENSOR_BOARD_TEMPERATURE, 331}};
  C.Voltages = {{HW_SENSOR_CORE_VOLTAGE, 1344},
                {HW_SENSOR_RAIL_3V3, 3312},
                {HW_SENSOR_RAIL_5V, 5040},
                {HW_SENSOR_RAIL_12V, 12096}};
  C.FanSpeeds = {{HW_SENSOR_FAN_1, 1205}};
  C.DramMilliVolts = 1200;
  return C;
}

class BoardInfoTest : public EngineTest {
 protected:
  BoardInfoTest() {
    gBoardInfoLinks.FillPendingInfoText = [](UINT32 Code, CHAR16 *Text, UINTN, UINT64 *) EFIAPI -> BOOLEAN {
      PendingCode = Code;
      Text[0] = u'?';
      return Code == 1;
    };
    PendingCode = ~0U;
  }
  ~BoardInfoTest() override { gBoardInfoLinks = BoardInfoLinks{}; }

  static inline UINT32 PendingCode;

  // The line of a code; "(none)" when it has no text.
  static std::u16string Text(UINT32 Code) {
    CHAR16 *T = NULL;
    UINT64 Raw = 0;
    EXPECT_EQ(BoardInfoCallbacks.GetJxModeInfoText(Code, &T, &Raw), EFI_SUCCESS);
    if (T == NULL) return u"(none)";
    std::u16string S((const char16_t *)T);
    FreePool(T);
    return S;
  }
  static UINT64 Value(UINT32 Code) {
    UINT64 V = 0xDEAD;
    EXPECT_EQ(BoardInfoCallbacks.GetHardwareValue(Code, &V), EFI_SUCCESS);
    return V;
  }
};

TEST_F(BoardInfoTest, EveryFigureOfTheMonitorHasItsLine) {
  host::InstallBoardSensors(Sample());
  struct Case {
    UINT32 Code;
    std::u16string Line;
  } Cases[] = {
      {2, u"3600 MHz"},       {3, u"100.0 MHz"},         {4, u"36.25x"},
      {5, u"1.344 V"},        {6, u"45\u00B0C"},          {7, u"33\u00B0C"},
      {8, u"32768 MB (DDR4 3200MHz)"}, {9, u"3200 MHz"}, {10, u"1.200 V"},
      {11, u"0.000 V"},       {12, u"32768 MB"},          {13, u"3.312 V"},
      {14, u"5.040 V"},       {15, u"12.096 V"},
  };
  for (const Case &C : Cases) EXPECT_EQ(Text(C.Code), C.Line) << C.Code;
  EXPECT_EQ(BoardInfoCallbacks.ProcessorRows + BoardInfoCallbacks.MemoryRows + BoardInfoCallbacks.VoltageRows, 11);
}

TEST_F(BoardInfoTest, RatiosAndRangeColoursAtTheirLimits) {
  struct Case {
    const char *What;
    void (*Set)(host::BoardSensorConfig &, int32_t);
    int32_t Reading;
    UINT32 Code;
    std::u16string Line;
  } Cases[] = {
      {"whole ratio", [](auto &C, int32_t V) { C.Record.RatioThousandths = (UINT32)V; }, 36000, 4, u"36x"},
      {"ratio", [](auto &C, int32_t V) { C.Record.RatioThousandths = (UINT32)V; }, 36750, 4, u"36.75x"},
      {"leading zero kept", [](auto &C, int32_t V) { C.Record.RatioThousandths = (UINT32)V; }, 36050, 4, u"36.05x"},
      {"thousandths", [](auto &C, int32_t V) { C.Record.RatioThousandths = (UINT32)V; }, 36005, 4, u"36.005x"},
      {"core at its limit", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_CORE_VOLTAGE] = V; }, 1630, 5, u"1.630 V"},
      {"core past it", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_CORE_VOLTAGE] = V; }, 1631, 5,
       kWarn + u"1.631 V"},
      {"processor below 85", [](auto &C, int32_t V) { C.Temperatures[HW_SENSOR_CPU_TEMPERATURE] = V; }, 849, 6,
       u"84\u00B0C"},
      {"processor at 85", [](auto &C, int32_t V) { C.Temperatures[HW_SENSOR_CPU_TEMPERATURE] = V; }, 850, 6,
       kWarn + u"85\u00B0C"},
      {"board at 60", [](auto &C, int32_t V) { C.Temperatures[HW_SENSOR_BOARD_TEMPERATURE] = V; }, 600, 7,
       kWarn + u"60\u00B0C"},
      {"below freezing", [](auto &C, int32_t V) { C.Temperatures[HW_SENSOR_BOARD_TEMPERATURE] = V; }, -15, 7,
       u"-1\u00B0C"},
      {"memory at 2 V", [](auto &C, int32_t V) { C.DramMilliVolts = (UINT64)V; }, 2000, 10, u"2.000 V"},
      {"memory past it", [](auto &C, int32_t V) { C.DramMilliVolts = (UINT64)V; }, 2001, 10, kWarn + u"2.001 V"},
      {"3.3 V low end", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_3V3] = V; }, 2970, 13, u"2.970 V"},
      {"3.3 V below", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_3V3] = V; }, 2969, 13, kWarn + u"2.969 V"},
      {"3.3 V above", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_3V3] = V; }, 3631, 13, kWarn + u"3.631 V"},
      {"5 V high end", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_5V] = V; }, 5500, 14, u"5.500 V"},
      {"5 V below", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_5V] = V; }, 4499, 14, kWarn + u"4.499 V"},
      {"12 V above", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_12V] = V; }, 13201, 15,
       kWarn + u"13.201 V"},
      {"12 V low end", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_12V] = V; }, 10800, 15, u"10.800 V"},
      {"negative rail", [](auto &C, int32_t V) { C.Voltages[HW_SENSOR_RAIL_12V] = V; }, -5, 15, kWarn + u"-0.005 V"},
  };
  for (const Case &C : Cases) {
    host::BoardSensorConfig Config = Sample();
    C.Set(Config, C.Reading);
    host::InstallBoardSensors(Config);
    EXPECT_EQ(Text(C.Code), C.Line) << C.What;
  }
}

TEST_F(BoardInfoTest, AMissingProtocolOrAFailedReadingGivesZero) {
  host::BoardSensorConfig Config = Sample();
  Config.Monitor = false;
  Config.DramStatus = EFI_DEVICE_ERROR;
  host::InstallBoardSensors(Config);
  EXPECT_EQ(Text(2), u"3600 MHz");
  EXPECT_EQ(Text(6), u"0\u00B0C");
  EXPECT_EQ(Text(5), u"0.000 V");
  EXPECT_EQ(Text(10), u"0.000 V");
  EXPECT_EQ(Text(15), kWarn + u"0.000 V");
  EXPECT_EQ(Value(8), 0u);
  EXPECT_EQ(Value(14), 0u);
}

TEST_F(BoardInfoTest, WithoutAnyBoardProtocolEveryValueIsZero) {
  for (UINT32 Code = 0; Code <= 20; Code++) EXPECT_EQ(Value(Code), 0u) << Code;
  EXPECT_EQ(Text(2), u"0 MHz");
  EXPECT_EQ(Text(8), u"0 MB (DDR4 0MHz)");
}

TEST_F(BoardInfoTest, SensorsAreScaledAndSignExtended) {
  host::BoardSensorConfig Config = Sample();
  Config.Temperatures[HW_SENSOR_CPU_TEMPERATURE] = -15;
  Config.Voltages[HW_SENSOR_RAIL_5V] = -5;
  Config.FanSpeeds[HW_SENSOR_FAN_3] = 2100;
  host::InstallBoardSensors(Config);
  EXPECT_EQ(Value(4), (UINT64)(INT64)-1);  // -1.5 degrees, truncated
  EXPECT_EQ(Value(12), (UINT64)(INT64)-5);
  EXPECT_EQ(Value(16), 2100u);
  EXPECT_EQ(Value(17), 0u);  // sensor 0 gives none on this board
  EXPECT_EQ(Value(6), 0u);
  EXPECT_EQ(Value(9), 0u);
}

TEST_F(BoardInfoTest, CodesWithoutALineLeaveNoTextAndFreeTheOldOne) {
  host::InstallBoardSensors(Sample());
  for (UINT32 Code : {19u, 20u, 22u, 0xFFFFFFFFu}) {
    CHAR16 *T = (CHAR16 *)AllocateZeroPool(8);
    ASSERT_NE(T, nullptr);
    UINT64 Raw = 0;
    EXPECT_EQ(GetJxModeInfoText(Code, &T, &Raw), EFI_SUCCESS);
    EXPECT_EQ(T, nullptr) << Code;
  }
  // The model, processor and fan lines come from their own parts.
  EXPECT_EQ(Text(1), u"?");
  EXPECT_EQ(PendingCode, 1u);
  EXPECT_EQ(Text(16), u"(none)");
  EXPECT_EQ(PendingCode, 16u);
}

}  // namespace

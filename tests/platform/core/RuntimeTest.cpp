/*
 * Checks the runtime services of a simulated machine: time, wakeup alarm, reset, capsules and the
 * high monotonic count. Time is virtual and moves through Stall or AdvanceTime, so tests state
 * exact clock readings instead of waiting. ResetSystem does not return; it throws host::BootEnded,
 * and tests then read the reset record, the capsule list or the trace to see what was kept. The
 * fixture supplies one default machine per test, while the calendar tests build their own because
 * the start time has to be in the configuration beforehand.
 */
#include "core/Runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Trace.h"

namespace {

constexpr uint64_t kSecond = 10000000;  // 100 ns units

// Value initialisation leaves Nanosecond and Daylight at 0, so a test sets them only when it needs
// them. The default zone prints as tz=2047 in Text.
EFI_TIME MakeTime(UINT16 Y, UINT8 Mo, UINT8 D, UINT8 H, UINT8 Mi, UINT8 S, INT16 Tz = EFI_UNSPECIFIED_TIMEZONE) {
  EFI_TIME T{};
  T.Year = Y;
  T.Month = Mo;
  T.Day = D;
  T.Hour = H;
  T.Minute = Mi;
  T.Second = S;
  T.TimeZone = Tz;
  return T;
}

// The date and time come first in fixed width, for example "2026-01-01 12:00:00". That is 19
// characters, which is why the calendar tests cut the text with substr(0, 19).
std::string Text(const EFI_TIME &T) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u %02u:%02u:%02u ns=%u tz=%d dl=%u", T.Year, T.Month, T.Day, T.Hour,
                T.Minute, T.Second, T.Nanosecond, T.TimeZone, T.Daylight);
  return Buf;
}

// M has to be declared before Rt and Bs: members are initialised in declaration order, and both
// pointers are taken from the machine.
class RuntimeTest : public ::testing::Test {
 protected:
  host::Machine M{host::MachineConfig{}};
  EFI_RUNTIME_SERVICES *Rt = M.RuntimeServices();
  EFI_BOOT_SERVICES *Bs = M.BootServices();

  // Reads the clock through the firmware service, so a comparison covers GetTime as well as the
  // stored time, zone and daylight flags.
  std::string Now() {
    EFI_TIME T;
    EXPECT_EQ(Rt->GetTime(&T, nullptr), EFI_SUCCESS);
    return Text(T);
  }
};

TEST_F(RuntimeTest, GetTimeFollowsTheVirtualClock) {
  EFI_TIME T;
  EFI_TIME_CAPABILITIES Caps{};
  ASSERT_EQ(Rt->GetTime(&T, &Caps), EFI_SUCCESS);
  EXPECT_EQ(Text(T), "2026-01-01 12:00:00 ns=0 tz=2047 dl=0");
  EXPECT_EQ(Caps.Resolution, 1u);
  EXPECT_EQ(Caps.Accuracy, 50000000u);
  EXPECT_EQ(Caps.SetsToZero, FALSE);

  // Stall counts microseconds. After 90.5 s the clock reads 12:01:30 with ns=0, because GetTime
  // reports whole seconds. The half second is not lost: another 500000 microseconds makes 91 s and
  // the reading becomes 12:01:31.
  Bs->Stall(90500000);  // 90.5 s
  EXPECT_EQ(Now(), "2026-01-01 12:01:30 ns=0 tz=2047 dl=0");
  Bs->Stall(500000);
  EXPECT_EQ(Now(), "2026-01-01 12:01:31 ns=0 tz=2047 dl=0");
  // The time pointer is required even when the caller also passes a place for the capabilities.
  EXPECT_EQ(Rt->GetTime(nullptr, &Caps), EFI_INVALID_PARAMETER);
}

// The cases cover the Gregorian leap rule: 2024 and 2000 have a February 29, while 2023, 2100 and
// 1900 do not. From 1900-01-01, 59 days are the 31 of January and the 28 of February, which lands
// on March 1. The 1969 case crosses the Unix epoch, so times before 1970 have to work too.
TEST(RuntimeCalendar, TheClockCrossesDaysMonthsAndLeapYears) {
  struct Case {
    EFI_TIME Start;
    uint64_t Seconds;
    const char *Expected;
  } Cases[] = {
      {MakeTime(2024, 2, 28, 23, 59, 59), 2, "2024-02-29 00:00:01"},
      {MakeTime(2023, 2, 28, 23, 59, 59), 2, "2023-03-01 00:00:01"},
      {MakeTime(2100, 2, 28, 23, 0, 0), 3600, "2100-03-01 00:00:00"},
      {MakeTime(2000, 2, 28, 23, 0, 0), 3600, "2000-02-29 00:00:00"},
      {MakeTime(2025, 12, 31, 23, 59, 59), 1, "2026-01-01 00:00:00"},
      {MakeTime(1969, 12, 31, 23, 59, 59), 1, "1970-01-01 00:00:00"},
      {MakeTime(1900, 1, 1, 0, 0, 0), 86400 * 59, "1900-03-01 00:00:00"},
      {MakeTime(2026, 4, 30, 0, 0, 0), 86400 * 365, "2027-04-30 00:00:00"},
  };
  for (const Case &C : Cases) {
    host::MachineConfig Config;
    // The start time is set before the machine is built, since the constructor takes the
    // configuration.
    Config.RtcStart = C.Start;
    host::Machine M(Config);
    // AdvanceTime takes units of 100 ns, so seconds are scaled by kSecond. The longest case, 365
    // days, is about 3.2e14 units and needs the 64-bit type.
    host::AdvanceTime(C.Seconds * kSecond);
    EFI_TIME T;
    ASSERT_EQ(M.RuntimeServices()->GetTime(&T, nullptr), EFI_SUCCESS);
    EXPECT_EQ(Text(T).substr(0, 19), C.Expected) << Text(C.Start);
  }
}

TEST(RuntimeCalendar, AnInvalidStartTimeFallsBackToTheDefault) {
  host::MachineConfig Config;
  // February 30 exists in no year. The machine still starts, at the default time, and leaves
  // exactly one "rtc" line in the trace.
  Config.RtcStart = MakeTime(2025, 2, 30, 0, 0, 0);
  host::Machine M(Config);
  EFI_TIME T;
  ASSERT_EQ(M.RuntimeServices()->GetTime(&T, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Text(T).substr(0, 19), "2026-01-01 12:00:00");
  EXPECT_EQ(host::TraceLinesOfKind("rtc").size(), 1u);
}

TEST_F(RuntimeTest, SetTimeMovesTheClockWhichKeepsRunning) {
  // Time passes before the clock is set, so the new time has to count from the SetTime call. A
  // clock that added all time since the start would read 08:00:05 below.
  Bs->Stall(5000000);
  EFI_TIME T = MakeTime(2030, 6, 15, 8, 0, 0, -60);
  // The two daylight flags are 1 and 2, hence dl=3 in the expected text. Zone and daylight are
  // stored and returned as given; they do not shift the hour.
  T.Daylight = EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT;
  ASSERT_EQ(Rt->SetTime(&T), EFI_SUCCESS);
  EXPECT_EQ(Now(), "2030-06-15 08:00:00 ns=0 tz=-60 dl=3");
  Bs->Stall(10000000);
  EXPECT_EQ(Now(), "2030-06-15 08:00:10 ns=0 tz=-60 dl=3");
  // The host's view of the clock has to agree with what the firmware reads.
  EXPECT_EQ(Text(host::RtcNow()), "2030-06-15 08:00:10 ns=0 tz=-60 dl=3");
  // Setting an earlier time is just as fine.
  T = MakeTime(1999, 12, 31, 23, 59, 58);
  ASSERT_EQ(Rt->SetTime(&T), EFI_SUCCESS);
  // Two seconds reach midnight and the third gives 00:00:01 in the next year. The zone and
  // daylight values of the earlier SetTime are gone, because the new time replaces them as well.
  Bs->Stall(3000000);
  EXPECT_EQ(Now(), "2000-01-01 00:00:01 ns=0 tz=2047 dl=0");
}

// Most limits are probed from both sides, such as zones 1440 and 1441 or nanoseconds 999999999 and
// 1000000000. The day limit depends on month and year, so February 29 passes in 2028 and fails in
// 2027 and 2100.
TEST_F(RuntimeTest, SetTimeValidatesEveryField) {
  struct Case {
    const char *What;
    EFI_TIME Time;
    EFI_STATUS Expected;
  };
  // Starts from a valid time and alters just the fields a case names, so a refusal can only come
  // from those fields.
  auto With = [](auto Change) {
    EFI_TIME T = MakeTime(2026, 3, 10, 10, 20, 30);
    Change(T);
    return T;
  };
  Case Cases[] = {
      {"valid", With([](EFI_TIME &) {}), EFI_SUCCESS},
      {"leap day", With([](EFI_TIME &T) { T.Year = 2028, T.Month = 2, T.Day = 29; }), EFI_SUCCESS},
      {"last second", With([](EFI_TIME &T) { T.Hour = 23, T.Minute = 59, T.Second = 59; }), EFI_SUCCESS},
      {"max nanosecond", With([](EFI_TIME &T) { T.Nanosecond = 999999999; }), EFI_SUCCESS},
      {"zone -1440", With([](EFI_TIME &T) { T.TimeZone = -1440; }), EFI_SUCCESS},
      {"zone 1440", With([](EFI_TIME &T) { T.TimeZone = 1440; }), EFI_SUCCESS},
      {"month 0", With([](EFI_TIME &T) { T.Month = 0; }), EFI_INVALID_PARAMETER},
      {"month 13", With([](EFI_TIME &T) { T.Month = 13; }), EFI_INVALID_PARAMETER},
      {"day 0", With([](EFI_TIME &T) { T.Day = 0; }), EFI_INVALID_PARAMETER},
      {"April 31", With([](EFI_TIME &T) { T.Month = 4, T.Day = 31; }), EFI_INVALID_PARAMETER},
      {"Feb 29 2027", With([](EFI_TIME &T) { T.Year = 2027, T.Month = 2, T.Day = 29; }), EFI_INVALID_PARAMETER},
      {"Feb 29 2100", With([](EFI_TIME &T) { T.Year = 2100, T.Month = 2, T.Day = 29; }), EFI_INVALID_PARAMETER},
      {"Feb 30 2028", With([](EFI_TIME &T) { T.Year = 2028, T.Month = 2, T.Day = 30; }), EFI_INVALID_PARAMETER},
      {"hour 24", With([](EFI_TIME &T) { T.Hour = 24; }), EFI_INVALID_PARAMETER},
      {"minute 60", With([](EFI_TIME &T) { T.Minute = 60; }), EFI_INVALID_PARAMETER},
      {"second 60", With([](EFI_TIME &T) { T.Second = 60; }), EFI_INVALID_PARAMETER},
      {"nanosecond 1e9", With([](EFI_TIME &T) { T.Nanosecond = 1000000000; }), EFI_INVALID_PARAMETER},
      {"zone -1441", With([](EFI_TIME &T) { T.TimeZone = -1441; }), EFI_INVALID_PARAMETER},
      {"zone 1441", With([](EFI_TIME &T) { T.TimeZone = 1441; }), EFI_INVALID_PARAMETER},
      {"year 1899", With([](EFI_TIME &T) { T.Year = 1899; }), EFI_INVALID_PARAMETER},
      {"year 10000", With([](EFI_TIME &T) { T.Year = 10000; }), EFI_INVALID_PARAMETER},
  };
  for (Case &C : Cases) {
    // An accepted case leaves the clock at its own time, so the reference reading is taken anew
    // for each case. No Stall lies between the two readings, so they have to match after a
    // refusal.
    std::string Before = Now();
    EXPECT_EQ(Rt->SetTime(&C.Time), C.Expected) << C.What;
    if (C.Expected != EFI_SUCCESS) {
      EXPECT_EQ(Now(), Before) << C.What << ": a refused time changed the clock";
    }
  }
  EXPECT_EQ(Rt->SetTime(nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(RuntimeTest, WakeupAlarmBecomesPendingWhenTheClockPassesIt) {
  // 9 is neither TRUE nor FALSE, so the checks below also show that the call wrote both flags.
  BOOLEAN Enabled = 9, Pending = 9;
  EFI_TIME T;
  ASSERT_EQ(Rt->GetWakeupTime(&Enabled, &Pending, &T), EFI_SUCCESS);
  EXPECT_EQ(Enabled, FALSE);
  EXPECT_EQ(Pending, FALSE);
  EXPECT_EQ(Rt->GetWakeupTime(nullptr, &Pending, &T), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetWakeupTime(&Enabled, nullptr, &T), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetWakeupTime(&Enabled, &Pending, nullptr), EFI_INVALID_PARAMETER);

  // The default start is 12:00:00, so this alarm is due after 60 s. At 59 s it is enabled but not
  // pending; two more seconds take the clock to 12:01:01 and past it.
  EFI_TIME Alarm = MakeTime(2026, 1, 1, 12, 1, 0);
  EXPECT_EQ(Rt->SetWakeupTime(TRUE, nullptr), EFI_INVALID_PARAMETER);
  // Hour 25 is out of range: enabling an alarm validates its time. Neither refused call may leave
  // an alarm behind.
  EFI_TIME Bad = MakeTime(2026, 1, 1, 25, 0, 0);
  EXPECT_EQ(Rt->SetWakeupTime(TRUE, &Bad), EFI_INVALID_PARAMETER);
  ASSERT_EQ(Rt->SetWakeupTime(TRUE, &Alarm), EFI_SUCCESS);

  Bs->Stall(59000000);
  ASSERT_EQ(Rt->GetWakeupTime(&Enabled, &Pending, &T), EFI_SUCCESS);
  EXPECT_EQ(Enabled, TRUE);
  EXPECT_EQ(Pending, FALSE);
  EXPECT_EQ(Text(T), Text(Alarm));

  Bs->Stall(2000000);
  ASSERT_EQ(Rt->GetWakeupTime(&Enabled, &Pending, &T), EFI_SUCCESS);
  EXPECT_EQ(Pending, TRUE);
  // The alarm stays latched even if the clock is set back before it.
  EFI_TIME Earlier = MakeTime(2026, 1, 1, 11, 0, 0);
  // The clock goes back an hour, so a pending flag computed afresh from the current time would
  // turn FALSE here.
  ASSERT_EQ(Rt->SetTime(&Earlier), EFI_SUCCESS);
  ASSERT_EQ(Rt->GetWakeupTime(&Enabled, &Pending, &T), EFI_SUCCESS);
  EXPECT_EQ(Pending, TRUE);

  // Disabling needs no time and acknowledges the alarm.
  ASSERT_EQ(Rt->SetWakeupTime(FALSE, nullptr), EFI_SUCCESS);
  ASSERT_EQ(Rt->GetWakeupTime(&Enabled, &Pending, &T), EFI_SUCCESS);
  EXPECT_EQ(Enabled, FALSE);
  EXPECT_EQ(Pending, FALSE);
}

TEST_F(RuntimeTest, ResetSystemEndsTheBootWithItsType) {
  struct Case {
    // Held as a plain integer so the table can carry 7, which is none of the named reset types.
    // The cast happens at the call.
    uint32_t Type;
    EFI_RESET_TYPE Expected;
    const char *Line;
  } Cases[] = {
      {EfiResetCold, EfiResetCold, "reset Cold status=0x0"},
      {EfiResetWarm, EfiResetWarm, "reset Warm status=0x0"},
      {EfiResetShutdown, EfiResetShutdown, "reset Shutdown status=0x0"},
      {EfiResetPlatformSpecific, EfiResetPlatformSpecific, "reset PlatformSpecific status=0x0"},
      {7, EfiResetCold, "reset Cold status=0x0"},  // an unknown type resets cold
  };
  for (const Case &C : Cases) {
    // All cases share one machine and its trace keeps the lines of earlier resets, so the test
    // counts from the present number and expects one more.
    size_t Lines = host::TraceLinesOfKind("reset").size();
    try {
      Rt->ResetSystem(static_cast<EFI_RESET_TYPE>(C.Type), EFI_SUCCESS, 0, nullptr);
      // Reached only if the call comes back. The expected way out is the exception caught below.
      FAIL() << "ResetSystem returned";
    } catch (const host::BootEnded &End) {
      EXPECT_EQ(End.How, host::BootEnded::Reset);
      EXPECT_EQ(End.ResetType, C.Expected);
    }
    std::vector<std::string> Reset = host::TraceLinesOfKind("reset");
    ASSERT_EQ(Reset.size(), Lines + 1);
    // The line is searched, not compared whole, because a trace line carries other text before its
    // kind.
    EXPECT_NE(Reset.back().find(C.Line), std::string::npos) << Reset.back();
    EXPECT_TRUE(host::LastReset().Requested);
    EXPECT_EQ(host::LastReset().Type, C.Expected);
  }
}

TEST_F(RuntimeTest, ResetRecordsItsStatusTextAndPlatformGuid) {
  // 1000 microseconds are 10000 units of 100 ns, the value expected in When100ns.
  Bs->Stall(1000);
  const EFI_GUID Guid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<UINT8> Data;
  const char16_t Msg[] = u"flash done";
  // The reset data is a terminated UTF-16 string followed directly by a GUID. sizeof Msg counts
  // the terminator: 11 units make 22 bytes, so the GUID starts at offset 22 and the total is 38.
  Data.resize(sizeof Msg + sizeof Guid);
  std::memcpy(Data.data(), Msg, sizeof Msg);
  std::memcpy(Data.data() + sizeof Msg, &Guid, sizeof Guid);
  try {
    Rt->ResetSystem(EfiResetPlatformSpecific, EFI_DEVICE_ERROR, Data.size(), Data.data());
  } catch (const host::BootEnded &End) {
    EXPECT_NE(End.Text.find("flash done"), std::string::npos) << End.Text;
  }
  const host::ResetRecord &R = host::LastReset();
  EXPECT_EQ(R.Status, EFI_DEVICE_ERROR);
  EXPECT_EQ(R.Text, u"flash done");
  EXPECT_TRUE(R.HasPlatformGuid);
  EXPECT_TRUE(R.PlatformGuid == Guid);
  EXPECT_EQ(R.Data, Data);
  EXPECT_EQ(R.When100ns, 10000u);
  // EFI_DEVICE_ERROR is code 7 with the top bit of a 64-bit status set, which gives the
  // hexadecimal number searched for here.
  EXPECT_NE(host::TraceLinesOfKind("reset").back().find("status=0x8000000000000007 data=flash done"),
            std::string::npos);

  // A string without its terminator, or no room for the GUID: no GUID, no overrun.
  const char16_t Cut[] = {u'a', u'b'};
  // The data is 4 bytes, two characters and no terminator. The text has to end at the given size,
  // and no GUID can follow it.
  EXPECT_THROW(Rt->ResetSystem(EfiResetPlatformSpecific, EFI_SUCCESS, sizeof Cut, (VOID *)Cut), host::BootEnded);
  EXPECT_EQ(host::LastReset().Text, u"ab");
  EXPECT_FALSE(host::LastReset().HasPlatformGuid);
}

// Header and payload lie back to back, so the structure is itself a complete capsule image and can
// be compared byte for byte with the recorded one.
struct TestCapsule {
  EFI_CAPSULE_HEADER Header;
  UINT8 Payload[36];
};

// Builds a capsule whose sizes are valid; tests then spoil one field or choose flags. Each payload
// byte holds its own index, so lost or shifted bytes show up in the comparison.
TestCapsule MakeCapsule(UINT32 Flags) {
  TestCapsule C{};
  C.Header.CapsuleGuid = {0xA1B2C3D4, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  C.Header.HeaderSize = sizeof(EFI_CAPSULE_HEADER);
  C.Header.Flags = Flags;
  C.Header.CapsuleImageSize = sizeof(EFI_CAPSULE_HEADER) + sizeof C.Payload;
  for (size_t I = 0; I < sizeof C.Payload; I++) C.Payload[I] = (UINT8)I;
  return C;
}

TEST_F(RuntimeTest, UpdateCapsuleChecksHeadersAndRecordsAllOrNone) {
  TestCapsule Good = MakeCapsule(0);
  TestCapsule Persist = MakeCapsule(CAPSULE_FLAGS_PERSIST_ACROSS_RESET | CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE);
  TestCapsule PopulateOnly = MakeCapsule(CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE);
  TestCapsule ResetOnly = MakeCapsule(CAPSULE_FLAGS_INITIATE_RESET);
  TestCapsule ShortHeader = MakeCapsule(0);
  // 8 bytes cannot hold the capsule header itself.
  ShortHeader.Header.HeaderSize = 8;
  TestCapsule HeaderPastImage = MakeCapsule(0);
  // The whole image is declared as 20 bytes, less than the header size the same capsule states.
  HeaderPastImage.Header.CapsuleImageSize = 20;
  TestCapsule Huge = MakeCapsule(0);
  // One byte over the limit, and only declared: the object holds no such amount of data, so the
  // size has to be refused before the image is copied.
  Huge.Header.CapsuleImageSize = (UINT32)host::kMaxCapsuleBytes + 1;
  const EFI_PHYSICAL_ADDRESS Sg = 0x1000;

  struct Case {
    const char *What;
    EFI_CAPSULE_HEADER *Second;
    EFI_PHYSICAL_ADDRESS Sg;
    EFI_STATUS Expected;
  } Cases[] = {
      {"NULL header", nullptr, 0, EFI_INVALID_PARAMETER},
      {"populate without persist", &PopulateOnly.Header, Sg, EFI_INVALID_PARAMETER},
      {"reset without persist", &ResetOnly.Header, Sg, EFI_INVALID_PARAMETER},
      {"persist without a scatter list", &Persist.Header, 0, EFI_INVALID_PARAMETER},
      {"header too small", &ShortHeader.Header, 0, EFI_INVALID_PARAMETER},
      {"header larger than the image", &HeaderPastImage.Header, 0, EFI_INVALID_PARAMETER},
      {"too large", &Huge.Header, 0, EFI_OUT_OF_RESOURCES},
  };
  for (const Case &C : Cases) {
    // The good capsule comes first and the faulty one second. The empty list checked after the
    // loop thus proves that the good one was not recorded before the fault was found.
    EFI_CAPSULE_HEADER *List[] = {&Good.Header, C.Second};
    EXPECT_EQ(Rt->UpdateCapsule(List, 2, C.Sg), C.Expected) << C.What;
  }
  EXPECT_TRUE(host::Capsules().empty());
  EFI_CAPSULE_HEADER *One[] = {&Good.Header};
  EXPECT_EQ(Rt->UpdateCapsule(nullptr, 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->UpdateCapsule(One, 0, 0), EFI_INVALID_PARAMETER);

  EFI_CAPSULE_HEADER *List[] = {&Good.Header, &Persist.Header};
  // The same scatter list address goes with the whole call, and the record of the persisting
  // capsule has to carry it.
  ASSERT_EQ(Rt->UpdateCapsule(List, 2, Sg), EFI_SUCCESS);
  ASSERT_EQ(host::Capsules().size(), 2u);
  const host::CapsuleRecord &R = host::Capsules()[1];
  EXPECT_TRUE(R.Guid == Persist.Header.CapsuleGuid);
  EXPECT_EQ(R.Flags, Persist.Header.Flags);
  EXPECT_EQ(R.ScatterGatherList, Sg);
  // The stored image covers header and payload, not the payload alone.
  ASSERT_EQ(R.Image.size(), sizeof(TestCapsule));
  EXPECT_EQ(std::memcmp(R.Image.data(), &Persist, sizeof Persist), 0);
  EXPECT_EQ(host::TraceLinesOfKind("capsule").size(), 2u);
}

TEST_F(RuntimeTest, CapsuleThatInitiatesAResetEndsTheBoot) {
  TestCapsule C = MakeCapsule(CAPSULE_FLAGS_PERSIST_ACROSS_RESET | CAPSULE_FLAGS_INITIATE_RESET);
  EFI_CAPSULE_HEADER *List[] = {&C.Header};
  try {
    Rt->UpdateCapsule(List, 1, 0x2000);
    FAIL() << "UpdateCapsule returned";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Reset);
  }
  // The capsule has to be recorded before the reset is thrown, or it would be missing here.
  EXPECT_EQ(host::Capsules().size(), 1u);
}

TEST_F(RuntimeTest, QueryCapsuleCapabilitiesReportsTheLimitAndResetType) {
  TestCapsule C = MakeCapsule(CAPSULE_FLAGS_PERSIST_ACROSS_RESET);
  TestCapsule Bad = MakeCapsule(CAPSULE_FLAGS_INITIATE_RESET);
  EFI_CAPSULE_HEADER *List[] = {&C.Header};
  EFI_CAPSULE_HEADER *BadList[] = {&Bad.Header};
  UINT64 Max = 0;
  // Starts as warm so that the expected cold value can only come from the call.
  EFI_RESET_TYPE Type = EfiResetWarm;
  ASSERT_EQ(Rt->QueryCapsuleCapabilities(List, 1, &Max, &Type), EFI_SUCCESS);
  EXPECT_EQ(Max, host::kMaxCapsuleBytes);
  EXPECT_EQ(Type, EfiResetCold);
  EXPECT_EQ(Rt->QueryCapsuleCapabilities(BadList, 1, &Max, &Type), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->QueryCapsuleCapabilities(nullptr, 1, &Max, &Type), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->QueryCapsuleCapabilities(List, 0, &Max, &Type), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->QueryCapsuleCapabilities(List, 1, nullptr, &Type), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->QueryCapsuleCapabilities(List, 1, &Max, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(host::Capsules().empty());  // a query hands nothing in
}

// The counter is 64 bits wide and this service raises its upper half. If High2 is 2, the next full
// count lies between 0x200000000 and 0x2FFFFFFFF, so it is also greater than the count read
// before.
TEST_F(RuntimeTest, HighMonotonicCountRaisesTheWholeCounter) {
  UINT64 Before = 0, After = 0;
  UINT32 High1 = 0, High2 = 0;
  ASSERT_EQ(Bs->GetNextMonotonicCount(&Before), EFI_SUCCESS);
  ASSERT_EQ(Rt->GetNextHighMonotonicCount(&High1), EFI_SUCCESS);
  ASSERT_EQ(Rt->GetNextHighMonotonicCount(&High2), EFI_SUCCESS);
  EXPECT_EQ(High2, High1 + 1);
  ASSERT_EQ(Bs->GetNextMonotonicCount(&After), EFI_SUCCESS);
  EXPECT_GT(After, Before);
  EXPECT_EQ(After >> 32, High2);
  EXPECT_EQ(Rt->GetNextHighMonotonicCount(nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(RuntimeTest, VirtualAddressServicesAreUnsupported) {
  VOID *P = nullptr;
  // An empty map and a null pointer to convert still give the unsupported status, not a complaint
  // about the arguments.
  EXPECT_EQ(Rt->SetVirtualAddressMap(0, 0, 1, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(Rt->ConvertPointer(0, &P), EFI_UNSUPPORTED);
}

}  // namespace

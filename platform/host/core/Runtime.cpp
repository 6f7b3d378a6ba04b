// Runtime services: the real-time clock over the virtual clock, the wake-up
// alarm, reset, capsules and the high monotonic count.
#include "core/Runtime.h"

#include <cstdio>
#include <cstring>

#include "core/Clock.h"
#include "core/Events.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {

// Times are kept as 100 ns units since 1970-01-01 00:00:00 of the clock's own
// (local) time; the time zone and daylight fields are carried beside them.
struct RuntimeState {
  int64_t Base100ns = 0;    // RtcStart
  int64_t Offset100ns = 0;  // what SetTime moved the clock by
  INT16 TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  UINT8 Daylight = 0;
  bool WakeEnabled = false;
  bool WakePending = false;
  EFI_TIME WakeTime{};
  ResetRecord Reset;
  std::vector<CapsuleRecord> Capsules;
};

namespace {

constexpr int64_t kPerSecond = 10000000;
constexpr int64_t kPerDay = 86400 * kPerSecond;
constexpr EFI_TIME kDefaultRtc = {2026, 1, 1, 12, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};

RuntimeState &State() { return *Current().Runtime; }

bool IsLeap(int64_t Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

unsigned DaysInMonth(unsigned Year, unsigned Month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeap(Year) ? 29 : kDays[Month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  Y -= M <= 2;
  int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  int64_t Yoe = Y - Era * 400;
  int64_t Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + Doe - 719468;
}

void CivilFromDays(int64_t Z, int64_t *Y, unsigned *M, unsigned *D) {
  Z += 719468;
  int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  int64_t Doe = Z - Era * 146097;
  int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  int64_t Mp = (5 * Doy + 2) / 153;
  *D = (unsigned)(Doy - (153 * Mp + 2) / 5 + 1);
  *M = (unsigned)(Mp < 10 ? Mp + 3 : Mp - 9);
  *Y = Yoe + Era * 400 + (*M <= 2);
}

int64_t ToTicks(const EFI_TIME &T) {
  int64_t Days = DaysFromCivil(T.Year, T.Month, T.Day);
  int64_t Seconds = (int64_t)T.Hour * 3600 + T.Minute * 60 + T.Second;
  return Days * kPerDay + Seconds * kPerSecond + T.Nanosecond / 100;
}

// The clock keeps a one-second resolution, as its capabilities say.
EFI_TIME FromTicks(int64_t Ticks) {
  int64_t Days = Ticks >= 0 ? Ticks / kPerDay : -((-Ticks + kPerDay - 1) / kPerDay);
  int64_t Rest = (Ticks - Days * kPerDay) / kPerSecond;
  int64_t Y;
  unsigned M, D;
  CivilFromDays(Days, &Y, &M, &D);
  EFI_TIME T{};
  T.Year = (UINT16)Y;
  T.Month = (UINT8)M;
  T.Day = (UINT8)D;
  T.Hour = (UINT8)(Rest / 3600);
  T.Minute = (UINT8)(Rest / 60 % 60);
  T.Second = (UINT8)(Rest % 60);
  return T;
}

int64_t NowTicks(const RuntimeState &S) { return S.Base100ns + S.Offset100ns + (int64_t)Now100ns(); }

// The alarm latches: once the clock has reached it, it stays pending until disabled.
void LatchWakeup(RuntimeState &S) {
  if (S.WakeEnabled && !S.WakePending && NowTicks(S) >= ToTicks(S.WakeTime)) S.WakePending = true;
}

std::string TimeText(const EFI_TIME &T) {
  char Text[48];
  std::snprintf(Text, sizeof Text, "%04u-%02u-%02u %02u:%02u:%02u", T.Year, T.Month, T.Day, T.Hour, T.Minute,
                T.Second);
  return Text;
}

template <typename E>
uint32_t Raw(const E &Value) {
  static_assert(sizeof(E) == sizeof(uint32_t), "32-bit enum");
  uint32_t V;
  std::memcpy(&V, &Value, sizeof V);
  return V;
}

}  // namespace

bool IsValidEfiTime(const EFI_TIME &T) {
  if (T.Year < 1900 || T.Year > 9999 || T.Month < 1 || T.Month > 12) return false;
  if (T.Day < 1 || T.Day > DaysInMonth(T.Year, T.Month)) return false;
  if (T.Hour > 23 || T.Minute > 59 || T.Second > 59 || T.Nanosecond > 999999999) return false;
  return T.TimeZone == EFI_UNSPECIFIED_TIMEZONE || (T.TimeZone >= -1440 && T.TimeZone <= 1440);
}

RuntimeState *NewRuntimeState(const MachineConfig &Config) {
  auto *S = new RuntimeState;
  EFI_TIME Start = Config.RtcStart;
  if (!IsValidEfiTime(Start)) {
    TraceLine("rtc", "configured start time is invalid; using %s", TimeText(kDefaultRtc).c_str());
    Start = kDefaultRtc;
  }
  S->Base100ns = ToTicks(Start);
  S->TimeZone = Start.TimeZone;
  S->Daylight = Start.Daylight;
  S->WakeTime = Start;
  return S;
}

void DeleteRuntimeState(RuntimeState *S) { delete S; }

EFI_TIME RtcNow() {
  const RuntimeState &S = State();
  EFI_TIME T = FromTicks(NowTicks(S));
  T.TimeZone = S.TimeZone;
  T.Daylight = S.Daylight;
  return T;
}

EFI_STATUS EFIAPI RtGetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities) {
  if (Time == nullptr) return EFI_INVALID_PARAMETER;
  *Time = RtcNow();
  if (Capabilities != nullptr) {
    Capabilities->Resolution = 1;
    Capabilities->Accuracy = 50000000;
    Capabilities->SetsToZero = FALSE;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtSetTime(EFI_TIME *Time) {
  if (Time == nullptr || !IsValidEfiTime(*Time)) return EFI_INVALID_PARAMETER;
  RuntimeState &S = State();
  LatchWakeup(S);
  S.Offset100ns = ToTicks(*Time) - S.Base100ns - (int64_t)Now100ns();
  S.TimeZone = Time->TimeZone;
  S.Daylight = Time->Daylight;
  TraceLine("rtc", "set %s", TimeText(*Time).c_str());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtGetWakeupTime(BOOLEAN *Enabled, BOOLEAN *Pending, EFI_TIME *Time) {
  if (Enabled == nullptr || Pending == nullptr || Time == nullptr) return EFI_INVALID_PARAMETER;
  RuntimeState &S = State();
  LatchWakeup(S);
  *Enabled = S.WakeEnabled ? TRUE : FALSE;
  *Pending = S.WakePending ? TRUE : FALSE;
  *Time = S.WakeTime;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtSetWakeupTime(BOOLEAN Enable, EFI_TIME *Time) {
  RuntimeState &S = State();
  if (!Enable) {
    S.WakeEnabled = false;
    S.WakePending = false;
    TraceLine("rtc", "wakeup disabled");
    return EFI_SUCCESS;
  }
  if (Time == nullptr || !IsValidEfiTime(*Time)) return EFI_INVALID_PARAMETER;
  S.WakeEnabled = true;
  S.WakePending = false;
  S.WakeTime = *Time;
  TraceLine("rtc", "wakeup at %s", TimeText(*Time).c_str());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtSetVirtualAddressMap(UINTN, UINTN, UINT32, EFI_MEMORY_DESCRIPTOR *) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI RtConvertPointer(UINTN, VOID **) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI RtGetNextHighMonotonicCount(UINT32 *HighCount) {
  if (HighCount == nullptr) return EFI_INVALID_PARAMETER;
  *HighCount = NextHighMonotonicCount();
  return EFI_SUCCESS;
}

namespace {

const char *ResetName(uint32_t Type) {
  static const char *const kNames[] = {"Cold", "Warm", "Shutdown", "PlatformSpecific"};
  return kNames[Type];
}

// ResetData may start with a NUL-terminated string; for a platform-specific
// reset a GUID follows it.
void ParseResetData(ResetRecord &R, uint32_t Type, UINTN DataSize, const VOID *ResetData) {
  if (ResetData == nullptr || DataSize == 0) return;
  const auto *Bytes = (const UINT8 *)ResetData;
  R.Data.assign(Bytes, Bytes + DataSize);
  size_t Chars = DataSize / sizeof(CHAR16);
  size_t I = 0;
  for (; I < Chars; I++) {
    CHAR16 C;
    std::memcpy(&C, Bytes + I * sizeof C, sizeof C);
    if (C == 0) break;
    R.Text += C;
  }
  size_t After = (I + 1) * sizeof(CHAR16);
  if (Type == EfiResetPlatformSpecific && I < Chars && DataSize >= After + sizeof(EFI_GUID)) {
    std::memcpy(&R.PlatformGuid, Bytes + After, sizeof(EFI_GUID));
    R.HasPlatformGuid = true;
  }
}

}  // namespace

VOID EFIAPI RtResetSystem(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize, VOID *ResetData) {
  uint32_t Type = Raw(ResetType);
  if (Type > EfiResetPlatformSpecific) {
    // An unknown type resets the platform the plain way.
    TraceLine("bug", "ResetSystem with unknown type %u; cold reset", Type);
    Type = EfiResetCold;
  }
  RuntimeState &S = State();
  ResetRecord R;
  R.Requested = true;
  R.Type = (EFI_RESET_TYPE)Type;
  R.Status = ResetStatus;
  R.When100ns = Now100ns();
  ParseResetData(R, Type, DataSize, ResetData);
  std::string Text = Utf16ToUtf8(R.Text);
  if (R.HasPlatformGuid) Text += (Text.empty() ? "" : " ") + GuidLabel(R.PlatformGuid);
  TraceLine("reset", "%s status=0x%llX%s%s", ResetName(Type), (unsigned long long)ResetStatus,
            Text.empty() ? "" : " data=", Text.c_str());
  S.Reset = std::move(R);
  BootEnded End;
  End.How = BootEnded::Reset;
  End.ResetType = (EFI_RESET_TYPE)Type;
  End.Text = std::string("ResetSystem(") + ResetName(Type) + ")" + (Text.empty() ? "" : ": " + Text);
  throw End;
}

namespace {

// Checks one capsule header the way both capsule services do.
EFI_STATUS CheckCapsule(const EFI_CAPSULE_HEADER *H, EFI_PHYSICAL_ADDRESS ScatterGatherList, bool Updating) {
  if (H == nullptr) return EFI_INVALID_PARAMETER;
  if (H->HeaderSize < sizeof(EFI_CAPSULE_HEADER) || H->HeaderSize > H->CapsuleImageSize) return EFI_INVALID_PARAMETER;
  bool Persist = (H->Flags & CAPSULE_FLAGS_PERSIST_ACROSS_RESET) != 0;
  if (!Persist && (H->Flags & (CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE | CAPSULE_FLAGS_INITIATE_RESET)))
    return EFI_INVALID_PARAMETER;
  if (Updating && Persist && ScatterGatherList == 0) return EFI_INVALID_PARAMETER;
  // A query reports the limit; only an update is refused for passing it.
  if (Updating && H->CapsuleImageSize > kMaxCapsuleBytes) return EFI_OUT_OF_RESOURCES;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI RtUpdateCapsule(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount,
                                  EFI_PHYSICAL_ADDRESS ScatterGatherList) {
  if (CapsuleHeaderArray == nullptr || CapsuleCount == 0) return EFI_INVALID_PARAMETER;
  // All or none: every header is checked before any is taken.
  bool InitiateReset = false;
  for (UINTN I = 0; I < CapsuleCount; I++) {
    EFI_STATUS Status = CheckCapsule(CapsuleHeaderArray[I], ScatterGatherList, true);
    if (EFI_ERROR(Status)) return Status;
    if (CapsuleHeaderArray[I]->Flags & CAPSULE_FLAGS_INITIATE_RESET) InitiateReset = true;
  }
  RuntimeState &S = State();
  for (UINTN I = 0; I < CapsuleCount; I++) {
    const EFI_CAPSULE_HEADER *H = CapsuleHeaderArray[I];
    CapsuleRecord C;
    C.Guid = H->CapsuleGuid;
    C.HeaderSize = H->HeaderSize;
    C.Flags = H->Flags;
    C.ImageSize = H->CapsuleImageSize;
    C.Image.assign((const UINT8 *)H, (const UINT8 *)H + H->CapsuleImageSize);
    C.ScatterGatherList = ScatterGatherList;
    C.When100ns = Now100ns();
    TraceLine("capsule", "%s size=%u flags=0x%X", GuidLabel(C.Guid).c_str(), C.ImageSize, C.Flags);
    S.Capsules.push_back(std::move(C));
  }
  // Such a capsule asks the firmware to reset at once and not return.
  if (InitiateReset) RtResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtQueryCapsuleCapabilities(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount,
                                             UINT64 *MaximumCapsuleSize, EFI_RESET_TYPE *ResetType) {
  if (CapsuleHeaderArray == nullptr || CapsuleCount == 0 || MaximumCapsuleSize == nullptr || ResetType == nullptr)
    return EFI_INVALID_PARAMETER;
  for (UINTN I = 0; I < CapsuleCount; I++) {
    EFI_STATUS Status = CheckCapsule(CapsuleHeaderArray[I], 0, false);
    if (EFI_ERROR(Status)) return Status;
  }
  *MaximumCapsuleSize = kMaxCapsuleBytes;
  *ResetType = EfiResetCold;
  return EFI_SUCCESS;
}

const ResetRecord &LastReset() { return State().Reset; }

const std::vector<CapsuleRecord> &Capsules() { return State().Capsules; }

}  // namespace host

// The board's hardware figures and their information lines.
#include "frontend/board/BoardInfo.h"

#include "BoardInfoProtocols.h"
#include "SetupGuids.h"
#include "boot/SetupVariables.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"

BoardInfoLinks gBoardInfoLinks;

namespace {

#define ESCAPE 0x1B
#define WARNING_COLOUR u"[;42;m"

template <class T> T *Locate(EFI_GUID Guid) {
  VOID *Interface = NULL;
  if (Bs() == NULL || EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, &Interface))) return NULL;
  return (T *)Interface;
}

// A sensor reading as the pages take it: sign-extended.
UINT64 Sensor(INT32 Reading) { return (UINT64)(INT64)Reading; }

// The text being written and how much of it is used.
struct Line {
  CHAR16 *Text;
  UINTN Used;
  VOID EFIAPI Add(const CHAR16 *Format, ...);
  VOID Warn(BOOLEAN OutOfRange) {
    if (OutOfRange) Add(u"%c" WARNING_COLOUR, ESCAPE);
  }
};

VOID EFIAPI Line::Add(const CHAR16 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  Used += VPrintToBuffer(Text + Used, BOARD_INFO_TEXT_CHARS - Used, Format, Marker);
  VA_END(Marker);
}

// Millivolts as "V.mmm V"; a negative reading keeps its sign.
VOID AddVoltage(Line &L, INT64 MilliVolts, BOOLEAN OutOfRange) {
  L.Warn(OutOfRange);
  UINT64 Magnitude = MilliVolts < 0 ? (UINT64)-MilliVolts : (UINT64)MilliVolts;
  L.Add(u"%s%ld.%03ld V", MilliVolts < 0 ? u"-" : u"", Magnitude / 1000, Magnitude % 1000);
}

// A ratio in thousandths: "36x", "36.25x", "36.05x".
VOID AddRatio(Line &L, UINT64 Thousandths) {
  UINT64 Whole = Thousandths / 1000, Part = Thousandths % 1000;
  if (Part == 0) {
    L.Add(u"%ldx", Whole);
    return;
  }
  UINT32 Digits = 3;
  while (Part % 10 == 0) {
    Part /= 10;
    Digits--;
  }
  L.Add(u"%ld.%0*ldx", Whole, Digits, Part);
}

VOID AddTemperature(Line &L, INT64 Degrees, INT64 WarnAt) {
  L.Warn(Degrees >= WarnAt);
  L.Add(u"%ld\u00B0C", Degrees);
}

INT64 Value(UINT32 Code) {
  UINT64 V = 0;
  GetHardwareValue(Code, &V);
  return (INT64)V;
}

BOOLEAN Outside(INT64 V, INT64 Low, INT64 High) { return V < Low || V > High; }

}  // namespace

EFI_STATUS EFIAPI GetHardwareValue(UINT32 Code, UINT64 *Value) {
  if (Value == NULL) return EFI_SUCCESS;
  *Value = 0;
  switch (Code) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 10: {
      const BOARD_CPU_MEM_INFO_PROTOCOL *C = Locate<BOARD_CPU_MEM_INFO_PROTOCOL>(BOARD_CPU_MEM_INFO_PROTOCOL_GUID);
      if (C == NULL) return EFI_SUCCESS;
      *Value = Code == 0 ? C->ProcessorMhz
               : Code == 1 ? C->SecondClock
               : Code == 2 ? C->RatioThousandths
               : Code == 7 ? C->MemoryMhz
                           : C->MemoryMb;
      return EFI_SUCCESS;
    }
    case 8: {
      const DRAM_VOLTAGE_PROTOCOL *D = Locate<DRAM_VOLTAGE_PROTOCOL>(DRAM_VOLTAGE_PROTOCOL_GUID);
      UINT64 MilliVolts = 0;
      // A failed reading counts as none.
      if (D != NULL && D->GetVoltage != NULL && !EFI_ERROR(D->GetVoltage(&MilliVolts))) *Value = MilliVolts;
      return EFI_SUCCESS;
    }
    default: break;
  }
  const HW_MONITOR_PROTOCOL *H = Locate<HW_MONITOR_PROTOCOL>(HW_MONITOR_PROTOCOL_GUID);
  if (H == NULL) return EFI_SUCCESS;
  switch (Code) {
    case 3: *Value = Sensor(H->ReadVoltage(HW_SENSOR_CORE_VOLTAGE)); break;
    case 4: *Value = Sensor(H->ReadTemperature(HW_SENSOR_CPU_TEMPERATURE) / 10); break;
    case 5: *Value = Sensor(H->ReadTemperature(HW_SENSOR_BOARD_TEMPERATURE) / 10); break;
    case 11: *Value = Sensor(H->ReadVoltage(HW_SENSOR_RAIL_12V)); break;
    case 12: *Value = Sensor(H->ReadVoltage(HW_SENSOR_RAIL_5V)); break;
    case 13: *Value = Sensor(H->ReadVoltage(HW_SENSOR_RAIL_3V3)); break;
    case 14: *Value = Sensor(H->ReadFanSpeed(HW_SENSOR_FAN_1)); break;
    case 15: *Value = Sensor(H->ReadFanSpeed(HW_SENSOR_FAN_2)); break;
    case 16: *Value = Sensor(H->ReadFanSpeed(HW_SENSOR_FAN_3)); break;
    case 17:
    case 18:
    case 19: *Value = Sensor(H->ReadFanSpeed(0)); break;
    default: break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetJxModeInfoText(UINT32 Code, CHAR16 **Text, UINT64 *Raw) {
  if (Text == NULL) return EFI_SUCCESS;
  FreePoolAndClear((VOID **)Text);
  if (Code == 19 || Code == 20 || Code > 21) return EFI_SUCCESS;
  CHAR16 *Buffer = (CHAR16 *)AllocateZeroPool(BOARD_INFO_TEXT_CHARS * sizeof(CHAR16));
  if (Buffer == NULL) return EFI_SUCCESS;
  Line L = {Buffer, 0};
  switch (Code) {
    case 2: L.Add(u"%ld MHz", Value(0)); break;
    case 3: {
      INT64 Tenths = Value(1);
      L.Add(u"%ld.%ld MHz", Tenths / 10, Tenths % 10);
      break;
    }
    case 4: AddRatio(L, (UINT64)Value(2)); break;
    case 5: {
      INT64 V = Value(3);
      AddVoltage(L, V, V > 1630);
      break;
    }
    case 6: AddTemperature(L, Value(4), 85); break;
    case 7: AddTemperature(L, Value(5), 60); break;
    case 8: L.Add(u"%ld MB (DDR4 %ldMHz)", Value(10), Value(7)); break;
    case 9: L.Add(u"%ld MHz", Value(7)); break;
    case 10: {
      INT64 V = Value(8);
      AddVoltage(L, V, V > 2000);
      break;
    }
    case 11: AddVoltage(L, 0, FALSE); break;
    case 12: L.Add(u"%ld MB", Value(10)); break;
    case 13: {
      INT64 V = Value(13);
      AddVoltage(L, V, Outside(V, 2970, 3630));
      break;
    }
    case 14: {
      INT64 V = Value(12);
      AddVoltage(L, V, Outside(V, 4500, 5500));
      break;
    }
    case 15: {
      INT64 V = Value(11);
      AddVoltage(L, V, Outside(V, 10800, 13200));
      break;
    }
    default:
      if (gBoardInfoLinks.FillPendingInfoText(Code, Buffer, BOARD_INFO_TEXT_CHARS, Raw)) break;
      FreePool(Buffer);
      return EFI_SUCCESS;
  }
  *Text = Buffer;
  return EFI_SUCCESS;
}

#define OC_MODE_LOCK_OFFSET 454

BOOLEAN EFIAPI IsOcModeEditable(VOID) {
  EFI_GUID Guid = SETUP_VARIABLE_GUID;
  VOID *Buffer = NULL;
  UINT64 Size = 0;
  if (EFI_ERROR(FindSetupVariableByName(u"Setup", &Guid, &Buffer, &Size)) || Buffer == NULL ||
      Size <= OC_MODE_LOCK_OFFSET)
    return TRUE;
  return ((const UINT8 *)Buffer)[OC_MODE_LOCK_OFFSET] == 0;
}

const BOARD_INFO_CALLBACKS BoardInfoCallbacks = {
    .ProcessorRows = 5,
    .MemoryRows = 3,
    .VoltageRows = 3,
    .GetHardwareValue = GetHardwareValue,
    .GetJxModeInfoText = GetJxModeInfoText,
};

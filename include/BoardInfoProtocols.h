// The board maker's information protocols that the graphical pages read
// their hardware figures from: the processor and memory record, the sensors
// of the hardware monitor and the memory voltage. They belong to the board's
// other drivers; only the members declared here are called.
#pragma once
#include "efi/Base.h"

// A data record of five values, filled by the board's processor driver.
#define BOARD_CPU_MEM_INFO_PROTOCOL_GUID \
  { 0x4B762F53, 0xBC96, 0x4FE7, { 0x82, 0x36, 0xF7, 0x4D, 0xB2, 0x27, 0x3A, 0x77 } }
struct BOARD_CPU_MEM_INFO_PROTOCOL {
  UINT32 ProcessorMhz;     // the processor clock, MHz
  UINT32 SecondClock;      // the second clock, 0.1 MHz
  UINT32 RatioThousandths; // the processor ratio, thousandths
  UINT32 MemoryMhz;        // the memory clock, MHz
  UINT32 MemoryMb;         // the memory size, MB
};
static_assert(sizeof(BOARD_CPU_MEM_INFO_PROTOCOL) == 20, "processor and memory record layout");

// The hardware monitor's sensors: each member takes a sensor code and
// answers its reading (0 for a sensor that gives none).
#define HW_MONITOR_PROTOCOL_GUID \
  { 0x06DC6CF0, 0xB477, 0x4747, { 0x94, 0x4E, 0x41, 0xBE, 0xDD, 0xE6, 0x39, 0x17 } }
typedef INT32(EFIAPI *HW_MONITOR_READ)(UINT32 Sensor);
struct HW_MONITOR_PROTOCOL {
  HW_MONITOR_READ ReadTemperature;  // 0, tenths of a degree Celsius
  HW_MONITOR_READ ReadVoltage;      // 8, mV
  HW_MONITOR_READ ReadFanSpeed;     // 16, rpm
};
static_assert(__builtin_offsetof(HW_MONITOR_PROTOCOL, ReadFanSpeed) == 16, "hardware monitor layout");

// Sensor codes of the sample board's monitor chip.
#define HW_SENSOR_CPU_TEMPERATURE 2538
#define HW_SENSOR_BOARD_TEMPERATURE 2540
#define HW_SENSOR_FAN_1 2542
#define HW_SENSOR_FAN_2 2544
#define HW_SENSOR_FAN_3 2546
#define HW_SENSOR_CORE_VOLTAGE 2548
#define HW_SENSOR_RAIL_3V3 2550
#define HW_SENSOR_RAIL_5V 2552
#define HW_SENSOR_RAIL_12V 2554

// The memory modules' supply voltage.
#define DRAM_VOLTAGE_PROTOCOL_GUID \
  { 0xBA09620F, 0x9721, 0x41C0, { 0xBE, 0x8B, 0x84, 0x19, 0xB5, 0x8E, 0x18, 0x52 } }
typedef EFI_STATUS(EFIAPI *DRAM_VOLTAGE_GET)(UINT64 *MilliVolts);
struct DRAM_VOLTAGE_PROTOCOL {
  DRAM_VOLTAGE_GET GetVoltage;  // 0
};

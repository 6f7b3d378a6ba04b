// The board maker's information protocols of the hardware monitor
// (include/BoardInfoProtocols.h): the processor and memory record, the
// monitor chip's sensors and the memory voltage, each installed only when its
// configuration asks for it. Every sensor reading the driver asks for is a
// trace line of kind "board" ("sensor voltage 2554 = 12096").
#pragma once
#include <cstdint>
#include <map>

#include "BoardInfoProtocols.h"
#include "efi/Efi.h"

namespace host {

struct BoardSensorConfig {
  bool CpuMemInfo = true;
  BOARD_CPU_MEM_INFO_PROTOCOL Record{};
  bool Monitor = true;
  // Readings by sensor code; a code not listed reads 0, as a sensor that
  // gives none.
  std::map<uint32_t, int32_t> Temperatures;  // tenths of a degree Celsius
  std::map<uint32_t, int32_t> Voltages;      // mV
  std::map<uint32_t, int32_t> FanSpeeds;     // rpm
  bool DramVoltage = true;
  uint64_t DramMilliVolts = 0;
  EFI_STATUS DramStatus = EFI_SUCCESS;  // the value is written with a failure too
};

// Installs the protocols the configuration asks for on one new handle.
void InstallBoardSensors(const BoardSensorConfig &Config);
// The configuration in use on this machine: readings changed here are read
// from then on (the record too, which the driver reads in place).
BoardSensorConfig &BoardSensors();

}  // namespace host

/*
 * Answers sensor and memory voltage requests from a configuration held per machine.
 * InstallBoardSensors copies the configuration into the shared state and publishes the chosen
 * interfaces; the entries look the values up again at each call and trace them, so a change made
 * through BoardSensors() shows at once.
 */
#include "core/BoardSensors.h"

#include <new>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

struct SensorState {
  uint64_t Serial = 0;
  BoardSensorConfig Config;
  HW_MONITOR_PROTOCOL Monitor{};
  DRAM_VOLTAGE_PROTOCOL Dram{};
};
SensorState gSensors;

// A new machine starts with none installed.
SensorState &State() {
  // Rebuilding in place restores the defaults but keeps the address, and the serial is set
  // afterwards because the new object starts with 0.
  if (gSensors.Serial != Current().Serial()) {
    gSensors.~SensorState();
    new (&gSensors) SensorState();
    gSensors.Serial = Current().Serial();
  }
  return gSensors;
}

INT32 Read(const char *Kind, const std::map<uint32_t, int32_t> &Readings, UINT32 Sensor) {
  // find is used and not operator[], so asking for an unlisted sensor does not add it to the map.
  auto It = Readings.find(Sensor);
  INT32 Value = It != Readings.end() ? It->second : 0;
  TraceLine("board", "sensor %s %u = %d", Kind, (unsigned)Sensor, (int)Value);
  return Value;
}

INT32 EFIAPI ReadTemperature(UINT32 Sensor) { return Read("temperature", State().Config.Temperatures, Sensor); }
INT32 EFIAPI ReadVoltage(UINT32 Sensor) { return Read("voltage", State().Config.Voltages, Sensor); }
INT32 EFIAPI ReadFanSpeed(UINT32 Sensor) { return Read("fan", State().Config.FanSpeeds, Sensor); }

EFI_STATUS EFIAPI GetDramVoltage(UINT64 *MilliVolts) {
  const BoardSensorConfig &C = State().Config;
  TraceLine("board", "sensor memory voltage = %llu (%s)", (unsigned long long)C.DramMilliVolts,
            EFI_ERROR(C.DramStatus) ? "failed" : "ok");
  // A failing driver may still leave a value behind; the status says it is
  // not to be trusted.
  if (MilliVolts != nullptr) *MilliVolts = C.DramMilliVolts;
  return C.DramStatus;
}

void Install(EFI_HANDLE *Handle, EFI_GUID Guid, const char *Name, void *Interface) {
  RegisterGuidName(Guid, Name);
  Current().BootServices()->InstallProtocolInterface(Handle, &Guid, EFI_NATIVE_INTERFACE, Interface);
}

}  // namespace

void InstallBoardSensors(const BoardSensorConfig &Config) {
  SensorState &S = State();
  // The copy comes before the installs, as the record published below is the one inside the state,
  // not the caller's.
  S.Config = Config;
  S.Monitor = {ReadTemperature, ReadVoltage, ReadFanSpeed};
  S.Dram = {GetDramVoltage};
  // The handle is shared: the first protocol installed finds it null and creates it, and the
  // following ones are added to it. With all three switched off no handle is made.
  EFI_HANDLE Handle = nullptr;
  if (Config.CpuMemInfo) Install(&Handle, BOARD_CPU_MEM_INFO_PROTOCOL_GUID, "BoardCpuMemInfo", &S.Config.Record);
  if (Config.Monitor) Install(&Handle, HW_MONITOR_PROTOCOL_GUID, "HwMonitor", &S.Monitor);
  if (Config.DramVoltage) Install(&Handle, DRAM_VOLTAGE_PROTOCOL_GUID, "DramVoltage", &S.Dram);
}

BoardSensorConfig &BoardSensors() { return State().Config; }

}  // namespace host

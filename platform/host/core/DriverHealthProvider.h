// A configurable simulated driver that publishes Driver Health: the driver's
// own state, and per controller and per child a state, a message list, a
// configuration form, the state a repair or a reconnect leads to, and
// injected failures. It manages its controllers as a UEFI driver does
// (protocols opened BY_DRIVER, children BY_CHILD_CONTROLLER) and carries a
// Driver Binding, so a disconnect and connect restart it.
//
// Tests and the simulator's board create one per simulated driver; it
// belongs to the machine it was installed on and does nothing after that
// machine is gone.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ComponentNameProvider.h"
#include "efi/Efi.h"
#include "efi/protocols/DriverBinding.h"
#include "efi/protocols/DriverHealth.h"

namespace host {

struct HealthMessage {
  EFI_HII_HANDLE HiiHandle;
  EFI_STRING_ID StringId;
  UINT64 MessageCode = 0;
};

// What the driver reports for one controller or child.
struct HealthEntry {
  UINT32 State = EfiDriverHealthStatusHealthy;
  // An error here is what GetHealthStatus returns for the entry.
  EFI_STATUS QueryStatus = EFI_SUCCESS;
  std::vector<HealthMessage> Messages;
  // Returned with the state Configuration Required.
  EFI_HII_HANDLE Form = nullptr;
  // Repair: RepairStatus, and on success the state becomes AfterRepair.
  EFI_STATUS RepairStatus = EFI_SUCCESS;
  UINT32 AfterRepair = EfiDriverHealthStatusHealthy;
  // A restart of the controller (Stop then Start) sets this state.
  UINT32 AfterReconnect = EfiDriverHealthStatusHealthy;
};

class DriverHealthProvider {
 public:
  DriverHealthProvider();
  ~DriverHealthProvider();
  DriverHealthProvider(const DriverHealthProvider &) = delete;
  DriverHealthProvider &operator=(const DriverHealthProvider &) = delete;

  // Installs Driver Binding on a new driver handle, and Driver Health on the
  // same handle or on On (health published on a device's own handle).
  EFI_STATUS Install(EFI_HANDLE On = nullptr);
  // Releases the controllers and removes the protocols; also done by the destructor.
  void Uninstall();
  // The handle carrying Driver Health (the driver's, or On).
  EFI_HANDLE Handle() const { return Handle_; }
  // The driver's handle: the agent of its opens, carrying the Driver Binding.
  EFI_HANDLE AgentHandle() const { return Agent_; }
  EFI_DRIVER_HEALTH_PROTOCOL *Protocol() { return &Health_.Protocol; }

  // The driver's overall state (GetHealthStatus without a controller).
  HealthEntry Driver;
  // The entry of a controller (Child NULL) or of a child; created on first use.
  // A controller or child without an entry is unsupported.
  HealthEntry &Entry(EFI_HANDLE Controller, EFI_HANDLE Child = nullptr);
  bool HasEntry(EFI_HANDLE Controller, EFI_HANDLE Child = nullptr) const;

  // Manages Controller: opens Protocol on it BY_DRIVER, and for every child
  // added BY_CHILD_CONTROLLER, now and on each restart. The controller's
  // entry is created when it has none.
  EFI_STATUS Manage(EFI_HANDLE Controller, const EFI_GUID &Protocol);
  EFI_STATUS AddChild(EFI_HANDLE Controller, EFI_HANDLE Child);

  // Every call the protocol took, in order: "status #C #K", "repair #C #K",
  // "start #C", "stop #C n" (handle numbers, 0 for NULL).
  std::vector<std::string> Calls;
  unsigned Starts = 0, Stops = 0;

  // The protocol records: the protocol first, so that This finds the provider.
  struct HealthRecord {
    EFI_DRIVER_HEALTH_PROTOCOL Protocol;
    DriverHealthProvider *Owner;
  };
  struct BindingRecord {
    EFI_DRIVER_BINDING_PROTOCOL Protocol;
    DriverHealthProvider *Owner;
  };

  EFI_STATUS GetHealthStatus(EFI_HANDLE Controller, EFI_HANDLE Child, EFI_DRIVER_HEALTH_STATUS *State,
                             EFI_DRIVER_HEALTH_HII_MESSAGE **Messages, EFI_HII_HANDLE *Form);
  EFI_STATUS Repair(EFI_HANDLE Controller, EFI_HANDLE Child, EFI_DRIVER_HEALTH_REPAIR_NOTIFY Notify);
  EFI_STATUS Supported(EFI_HANDLE Controller);
  EFI_STATUS Start(EFI_HANDLE Controller);
  EFI_STATUS Stop(EFI_HANDLE Controller, UINTN ChildCount, EFI_HANDLE *Children);

 private:
  struct Managed {
    EFI_GUID Protocol;
    std::vector<EFI_HANDLE> Children;
    bool Open = false;
    bool Stopped = false;  // stopped since the last start
  };
  bool Live() const;
  EFI_STATUS OpenFor(EFI_HANDLE Controller, Managed &M, EFI_HANDLE Child);

  HealthRecord Health_{};
  BindingRecord Binding_{};
  EFI_HANDLE Handle_ = nullptr;
  EFI_HANDLE Agent_ = nullptr;
  uint64_t MachineSerial_ = 0;
  std::map<std::pair<EFI_HANDLE, EFI_HANDLE>, HealthEntry> Entries_;
  std::map<EFI_HANDLE, Managed> Managed_;
};

// A new handle for a simulated controller: a vendor hardware device path
// that carries Instance (so the boot code can find it by path) and a
// private marker protocol that drivers open. NULL when it cannot be made.
EFI_HANDLE NewHealthDeviceHandle(uint32_t Instance);
// The marker protocol of those handles, for Manage.
const EFI_GUID &HealthDeviceProtocolGuid();

// The simulator's demonstration driver: "Sample Health Driver", with one
// controller "Sample Controller" (en-US names) in Repair Required whose repair
// leads to Configuration Required with Form as its form, a second controller
// in Reboot Required, and the message MessageId of MessageHandle on each.
// The board calls it once the HII packages exist; the result lives as long as
// the caller keeps it.
struct DemoDriverHealth {
  std::unique_ptr<DriverHealthProvider> Driver;
  std::unique_ptr<ComponentNameProvider> Names;
  EFI_HANDLE RepairController = nullptr;
  EFI_HANDLE RebootController = nullptr;
};
DemoDriverHealth InstallDemoDriverHealth(EFI_HII_HANDLE Form, EFI_HII_HANDLE MessageHandle,
                                         EFI_STRING_ID MessageId);

}  // namespace host

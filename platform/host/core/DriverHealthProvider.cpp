/*
 * Routes firmware calls on two protocol records to the C++ object that owns them, and keeps its
 * opens, health states and call log. Managed_ serves the binding side: Manage and AddChild open a
 * protocol on a controller, Stop closes it and Start opens it again. Entries_ serves the health
 * side: GetHealthStatus reads an entry, while Repair or a restart changes its state. Install has
 * to come before Manage and AddChild, which refuse without a live machine. The functions at the
 * end build simulated controllers and a ready-made sample driver.
 */
#include "core/DriverHealthProvider.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

EFI_GUID gHealthGuid = EFI_DRIVER_HEALTH_PROTOCOL_GUID;
EFI_GUID gBindingGuid = EFI_DRIVER_BINDING_PROTOCOL_GUID;

// Private to the host layer: the marker protocol and vendor path of simulated
// controllers.
const EFI_GUID kHealthDeviceGuid = {0x6E0F3A52, 0x1C47, 0x4B8D, {0x9A, 0x3E, 0x52, 0x7B, 0xC4, 0x19, 0xD0, 0x6F}};
UINT64 gHealthDeviceInterface = 0;  // only its address matters

// Versions of simulated drivers, low so that real host drivers come first.
constexpr UINT32 kBindingVersion = 0x10;

EFI_BOOT_SERVICES *Bs() { return Current().BootServices(); }

std::string Number(EFI_HANDLE Handle) { return "#" + std::to_string(HandleNumber(Handle)); }

// The cast relies on This being the address inside the provider's own record. A copy of the
// protocol struct would have no Owner behind it, so callers must pass the installed pointer.
DriverHealthProvider *OwnerOf(EFI_DRIVER_HEALTH_PROTOCOL *This) {
  return This == nullptr ? nullptr : ((DriverHealthProvider::HealthRecord *)This)->Owner;
}
DriverHealthProvider *OwnerOf(EFI_DRIVER_BINDING_PROTOCOL *This) {
  return This == nullptr ? nullptr : ((DriverHealthProvider::BindingRecord *)This)->Owner;
}

// The protocol tables hold plain function pointers, so this and the four functions below recover
// the provider from This and forward to its method. A null This is refused here and leaves no line
// in Calls.
EFI_STATUS EFIAPI HealthGetStatus(EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE Controller, EFI_HANDLE Child,
                                  EFI_DRIVER_HEALTH_STATUS *State, EFI_DRIVER_HEALTH_HII_MESSAGE **Messages,
                                  EFI_HII_HANDLE *Form) {
  DriverHealthProvider *P = OwnerOf(This);
  return P == nullptr ? EFI_INVALID_PARAMETER : P->GetHealthStatus(Controller, Child, State, Messages, Form);
}

EFI_STATUS EFIAPI HealthRepair(EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE Controller, EFI_HANDLE Child,
                               EFI_DRIVER_HEALTH_REPAIR_NOTIFY Notify) {
  DriverHealthProvider *P = OwnerOf(This);
  return P == nullptr ? EFI_INVALID_PARAMETER : P->Repair(Controller, Child, Notify);
}

EFI_STATUS EFIAPI BindingSupported(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller,
                                   EFI_DEVICE_PATH_PROTOCOL *) {
  DriverHealthProvider *P = OwnerOf(This);
  return P == nullptr ? EFI_INVALID_PARAMETER : P->Supported(Controller);
}

EFI_STATUS EFIAPI BindingStart(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, EFI_DEVICE_PATH_PROTOCOL *) {
  DriverHealthProvider *P = OwnerOf(This);
  return P == nullptr ? EFI_INVALID_PARAMETER : P->Start(Controller);
}

EFI_STATUS EFIAPI BindingStop(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, UINTN Count,
                              EFI_HANDLE *Children) {
  DriverHealthProvider *P = OwnerOf(This);
  return P == nullptr ? EFI_INVALID_PARAMETER : P->Stop(Controller, Count, Children);
}

}  // namespace

// The records hold this, and Install gives their addresses to the firmware, so the object must
// stay at one address while installed. The two null handles in the binding are filled in by
// Install.
DriverHealthProvider::DriverHealthProvider() {
  Health_.Protocol = {HealthGetStatus, HealthRepair};
  Health_.Owner = this;
  Binding_.Protocol = {BindingSupported, BindingStart, BindingStop, kBindingVersion, nullptr, nullptr};
  Binding_.Owner = this;
}

DriverHealthProvider::~DriverHealthProvider() { Uninstall(); }

// Serial 0 means not installed. HaveMachine is tested before Current, which needs a machine to
// return. A provider installed on serial 3 stops being live as soon as a machine with serial 4 is
// current, so its old handles are not used there.
bool DriverHealthProvider::Live() const {
  return MachineSerial_ != 0 && HaveMachine() && Current().Serial() == MachineSerial_;
}

EFI_STATUS DriverHealthProvider::Install(EFI_HANDLE On) {
  if (Live() && Agent_ != nullptr) return EFI_ALREADY_STARTED;
  RegisterGuidName(gHealthGuid, "DriverHealth");
  RegisterGuidName(kHealthDeviceGuid, "HostHealthDevice");
  EFI_HANDLE Agent = nullptr;
  EFI_STATUS Status = Bs()->InstallProtocolInterface(&Agent, &gBindingGuid, EFI_NATIVE_INTERFACE, &Binding_.Protocol);
  if (EFI_ERROR(Status)) return Status;
  // The agent handle exists only once the call above has created it, so the installed record is
  // completed in place.
  Binding_.Protocol.ImageHandle = Agent;
  Binding_.Protocol.DriverBindingHandle = Agent;
  // InstallProtocolInterface creates a handle only when given null. Target is non-null either way,
  // so health is added to an existing handle.
  EFI_HANDLE Target = On != nullptr ? On : Agent;
  Status = Bs()->InstallProtocolInterface(&Target, &gHealthGuid, EFI_NATIVE_INTERFACE, &Health_.Protocol);
  if (EFI_ERROR(Status)) {
    // Rolls the first install back. Agent_, Handle_ and MachineSerial_ are set only after both
    // installs succeed, so a failure leaves them untouched.
    Bs()->UninstallProtocolInterface(Agent, &gBindingGuid, &Binding_.Protocol);
    return Status;
  }
  Agent_ = Agent;
  Handle_ = Target;
  MachineSerial_ = Current().Serial();
  return EFI_SUCCESS;
}

// Closes the opens before removing the protocols, because each close names Agent_, and that handle
// disappears with its last protocol. When the provider is not live, no firmware call is made and
// only the members are cleared. Entries_, Calls and the counters survive, and a second call
// changes nothing.
void DriverHealthProvider::Uninstall() {
  if (Live()) {
    for (auto &[Controller, M] : Managed_) {
      if (!IsValidHandle(Controller)) continue;
      for (EFI_HANDLE Child : M.Children) Bs()->CloseProtocol(Controller, &M.Protocol, Agent_, Child);
      if (M.Open) Bs()->CloseProtocol(Controller, &M.Protocol, Agent_, Controller);
      M.Open = false;
    }
    if (Handle_ != nullptr && IsValidHandle(Handle_))
      Bs()->UninstallProtocolInterface(Handle_, &gHealthGuid, &Health_.Protocol);
    if (Agent_ != nullptr && IsValidHandle(Agent_))
      Bs()->UninstallProtocolInterface(Agent_, &gBindingGuid, &Binding_.Protocol);
  }
  Managed_.clear();
  Handle_ = Agent_ = nullptr;
  MachineSerial_ = 0;
}

HealthEntry &DriverHealthProvider::Entry(EFI_HANDLE Controller, EFI_HANDLE Child) {
  // An unknown pair gets a default, healthy entry, so even a lookup makes it supported; HasEntry
  // tests without that effect. The returned reference stays valid while other entries are added,
  // since a std::map does not move its elements.
  return Entries_[{Controller, Child}];
}

bool DriverHealthProvider::HasEntry(EFI_HANDLE Controller, EFI_HANDLE Child) const {
  return Entries_.count({Controller, Child}) != 0;
}

// Opens M.Protocol with the provider as agent. Without a child the controller itself is the
// opener, and that BY_DRIVER open is what makes a later disconnect call Stop. Interface is unused,
// but OpenProtocol requires the pointer for both attributes.
EFI_STATUS DriverHealthProvider::OpenFor(EFI_HANDLE Controller, Managed &M, EFI_HANDLE Child) {
  VOID *Interface = nullptr;
  return Bs()->OpenProtocol(Controller, &M.Protocol, &Interface, Agent_, Child != nullptr ? Child : Controller,
                            Child != nullptr ? EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER : EFI_OPEN_PROTOCOL_BY_DRIVER);
}

EFI_STATUS DriverHealthProvider::Manage(EFI_HANDLE Controller, const EFI_GUID &Protocol) {
  if (!Live()) return EFI_NOT_READY;
  if (Managed_.count(Controller) != 0) return EFI_ALREADY_STARTED;
  Managed M{Protocol, {}, false, false};
  EFI_STATUS Status = OpenFor(Controller, M, nullptr);
  if (EFI_ERROR(Status)) return Status;
  // The record is stored only after the open succeeded, so a failed Manage leaves the controller
  // unknown and can be tried again. Entry keeps an existing entry, so a state set before Manage
  // survives.
  M.Open = true;
  Managed_[Controller] = M;
  Entry(Controller);
  return EFI_SUCCESS;
}

EFI_STATUS DriverHealthProvider::AddChild(EFI_HANDLE Controller, EFI_HANDLE Child) {
  auto It = Managed_.find(Controller);
  if (!Live() || It == Managed_.end()) return EFI_NOT_READY;
  EFI_STATUS Status = OpenFor(Controller, It->second, Child);
  if (EFI_ERROR(Status)) return Status;
  // Remembered only after a successful open, for Start to reopen and Uninstall to close.
  It->second.Children.push_back(Child);
  Entry(Controller, Child);
  return EFI_SUCCESS;
}

EFI_STATUS DriverHealthProvider::GetHealthStatus(EFI_HANDLE Controller, EFI_HANDLE Child,
                                                 EFI_DRIVER_HEALTH_STATUS *State,
                                                 EFI_DRIVER_HEALTH_HII_MESSAGE **Messages, EFI_HII_HANDLE *Form) {
  // Logged ahead of the checks, so refused calls appear in Calls too.
  Calls.push_back("status " + Number(Controller) + " " + Number(Child));
  if (State == nullptr || (Controller == nullptr && Child != nullptr)) return EFI_INVALID_PARAMETER;
  // A null controller asks about the driver as a whole and needs no entry in the map.
  const HealthEntry *E = &Driver;
  if (Controller != nullptr) {
    auto It = Entries_.find({Controller, Child});
    if (It == Entries_.end()) return EFI_UNSUPPORTED;
    E = &It->second;
  }
  // An injected error returns before any output is written.
  if (EFI_ERROR(E->QueryStatus)) return E->QueryStatus;
  if (Messages != nullptr) {
    *Messages = nullptr;
    if (!E->Messages.empty()) {
      size_t Count = E->Messages.size();
      VOID *Buffer = nullptr;
      // One extra record ends the list: 2 messages take 3 records, the last all zero. An entry
      // without messages gives a null list instead. If the allocation fails, the list pointer is
      // null and the state is not written.
      if (EFI_ERROR(Bs()->AllocatePool(EfiBootServicesData, (Count + 1) * sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE),
                                       &Buffer)))
        return EFI_OUT_OF_RESOURCES;
      auto *List = (EFI_DRIVER_HEALTH_HII_MESSAGE *)Buffer;
      for (size_t K = 0; K < Count; K++)
        List[K] = {E->Messages[K].HiiHandle, E->Messages[K].StringId, E->Messages[K].MessageCode};
      List[Count] = {nullptr, 0, 0};
      *Messages = List;
    }
  }
  // For other states the caller's variable is cleared, so it cannot keep a form from an earlier
  // query.
  if (Form != nullptr) *Form = E->State == EfiDriverHealthStatusConfigurationRequired ? E->Form : nullptr;
  *State = (EFI_DRIVER_HEALTH_STATUS)E->State;
  return EFI_SUCCESS;
}

EFI_STATUS DriverHealthProvider::Repair(EFI_HANDLE Controller, EFI_HANDLE Child,
                                        EFI_DRIVER_HEALTH_REPAIR_NOTIFY Notify) {
  Calls.push_back("repair " + Number(Controller) + " " + Number(Child));
  // Unlike a status query, a repair has no driver-wide form.
  if (Controller == nullptr) return EFI_INVALID_PARAMETER;
  auto It = Entries_.find({Controller, Child});
  if (It == Entries_.end()) return EFI_UNSUPPORTED;
  HealthEntry &E = It->second;
  // An injected failure leaves the state as it was and skips the progress calls.
  if (EFI_ERROR(E.RepairStatus)) return E.RepairStatus;
  if (Notify != nullptr) {
    // Reports progress as value and limit: 0 of 2, then 2 of 2.
    Notify(0, 2);
    Notify(2, 2);
  }
  TraceLine("health", "repair %s %s: state %u -> %u", Number(Controller).c_str(), Number(Child).c_str(), E.State,
            E.AfterRepair);
  E.State = E.AfterRepair;
  return EFI_SUCCESS;
}

// Succeeds for a managed controller that is currently closed, which is the case after Stop. One
// that is still open is refused, so connecting again does not start it twice.
EFI_STATUS DriverHealthProvider::Supported(EFI_HANDLE Controller) {
  auto It = Managed_.find(Controller);
  return It != Managed_.end() && !It->second.Open ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS DriverHealthProvider::Start(EFI_HANDLE Controller) {
  auto It = Managed_.find(Controller);
  if (It == Managed_.end() || It->second.Open) return EFI_UNSUPPORTED;
  Managed &M = It->second;
  EFI_STATUS Status = OpenFor(Controller, M, nullptr);
  if (EFI_ERROR(Status)) return Status;
  M.Open = true;
  for (EFI_HANDLE Child : M.Children)
    if (IsValidHandle(Child)) OpenFor(Controller, M, Child);
  Calls.push_back("start " + Number(Controller));
  Starts++;
  // A restart is what a reconnect asked for.
  if (M.Stopped) {
    // Keys {Controller, null} and {Controller, child} share their first part, so the children's
    // entries change along with the controller's. AfterReconnect defaults to healthy, so a restart
    // heals an entry unless it was told otherwise.
    for (auto &[Key, E] : Entries_)
      if (Key.first == Controller) E.State = E.AfterReconnect;
    M.Stopped = false;
  }
  return EFI_SUCCESS;
}

// A disconnect of a controller with children calls this first with the children, then with a count
// of 0 for the controller itself. With two children on handle 5, Calls gains "stop #5 2" and "stop
// #5 0", and Stops rises by 2.
EFI_STATUS DriverHealthProvider::Stop(EFI_HANDLE Controller, UINTN ChildCount, EFI_HANDLE *Children) {
  auto It = Managed_.find(Controller);
  if (It == Managed_.end()) return EFI_UNSUPPORTED;
  Managed &M = It->second;
  Calls.push_back("stop " + Number(Controller) + " " + std::to_string(ChildCount));
  Stops++;
  // Children stay known: a restart opens for them again.
  for (UINTN K = 0; K < ChildCount; K++) Bs()->CloseProtocol(Controller, &M.Protocol, Agent_, Children[K]);
  // Only the call without children releases the controller. Until then Open stays true and
  // Supported refuses; Stopped tells the next Start to apply AfterReconnect.
  if (ChildCount == 0 && M.Open) {
    Bs()->CloseProtocol(Controller, &M.Protocol, Agent_, Controller);
    M.Open = false;
    M.Stopped = true;
  }
  return EFI_SUCCESS;
}

const EFI_GUID &HealthDeviceProtocolGuid() { return kHealthDeviceGuid; }

EFI_HANDLE NewHealthDeviceHandle(uint32_t Instance) {
#pragma pack(push, 1)
  // Packed, so that the parts lie back to back as a device path parser expects.
  struct {
    VENDOR_DEVICE_PATH Vendor;
    UINT32 Instance;
    EFI_DEVICE_PATH_PROTOCOL End;
  } Path;
#pragma pack(pop)
  // Instance is vendor data inside the node, so the length counts it: 20 + 4 = 24. Without the 4,
  // a parser would read Instance as the next node's header.
  Path.Vendor.Header = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(Path.Vendor) + sizeof(UINT32), 0}};
  Path.Vendor.Guid = kHealthDeviceGuid;
  Path.Instance = Instance;
  Path.End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof(EFI_DEVICE_PATH_PROTOCOL), 0}};
  EFI_HANDLE Handle = NewHandleWithDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)&Path);
  if (Handle == nullptr) return nullptr;
  // A local copy, because InstallProtocolInterface takes a pointer to a non-const GUID.
  EFI_GUID Marker = kHealthDeviceGuid;
  if (EFI_ERROR(Bs()->InstallProtocolInterface(&Handle, &Marker, EFI_NATIVE_INTERFACE, &gHealthDeviceInterface)))
    return nullptr;
  return Handle;
}

DemoDriverHealth InstallDemoDriverHealth(EFI_HII_HANDLE Form, EFI_HII_HANDLE MessageHandle, EFI_STRING_ID MessageId) {
  DemoDriverHealth D;
  D.Driver = std::make_unique<DriverHealthProvider>();
  D.Names = std::make_unique<ComponentNameProvider>();
  D.RepairController = NewHealthDeviceHandle(0x4801);
  D.RebootController = NewHealthDeviceHandle(0x4802);
  // On this early return Driver and Names still exist, but nothing is installed by Driver, and its
  // AgentHandle is null.
  if (D.RepairController == nullptr || D.RebootController == nullptr || EFI_ERROR(D.Driver->Install())) return D;
  std::vector<HealthMessage> Messages;
  if (MessageHandle != nullptr) Messages.push_back({MessageHandle, MessageId, 0});
  for (EFI_HANDLE C : {D.RepairController, D.RebootController}) {
    // Manage comes after Install, as it needs a live provider, and opens the marker that
    // NewHealthDeviceHandle put on the handle.
    D.Driver->Manage(C, kHealthDeviceGuid);
    D.Driver->Entry(C).Messages = Messages;
  }
  HealthEntry &Repair = D.Driver->Entry(D.RepairController);
  Repair.State = EfiDriverHealthStatusRepairRequired;
  // The first repair leads to the one state for which GetHealthStatus hands out Form.
  Repair.AfterRepair = EfiDriverHealthStatusConfigurationRequired;
  Repair.Form = Form;
  D.Driver->Entry(D.RebootController).State = EfiDriverHealthStatusRebootRequired;
  D.Names->SetDriverName("en-US", u"Sample Health Driver");
  D.Names->SetControllerName(D.RepairController, nullptr, "en-US", u"Sample Controller");
  D.Names->SetControllerName(D.RebootController, nullptr, "en-US", u"Sample Reboot Controller");
  // The names go on the agent handle, which exists only after Install.
  D.Names->InstallComponentName2(D.Driver->AgentHandle(), "en-US");
  return D;
}

}  // namespace host

// Connecting drivers to controllers and disconnecting them, over the Driver
// Binding protocol.
#include <algorithm>

#include "core/ProtocolDb.h"
#include "core/Protocols.h"
#include "core/Services.h"
#include "efi/protocols/DriverBinding.h"

namespace host {
namespace {

const EFI_GUID kDriverBindingGuid = EFI_DRIVER_BINDING_PROTOCOL_GUID;

// Deeper than this, a recursive connect is following a cycle of children.
constexpr int kMaxConnectDepth = 32;
int gConnectDepth = 0;

struct DepthGuard {
  DepthGuard() { gConnectDepth++; }
  ~DepthGuard() { gConnectDepth--; }
};

struct Binding {
  EFI_HANDLE Handle;
  EFI_DRIVER_BINDING_PROTOCOL *Protocol;
};

// The binding is still installed where it was found (a Start or Stop may
// unload a driver).
bool StillInstalled(const Binding &B) {
  HandleRecord *R = FindHandle(B.Handle);
  Iface *I = R == nullptr ? nullptr : FindIface(R, kDriverBindingGuid);
  return I != nullptr && I->Interface == B.Protocol;
}

std::vector<Binding> AllBindings() {
  std::vector<Binding> Out;
  for (EFI_HANDLE H : HandlesWithProtocol(kDriverBindingGuid)) {
    auto *P = (EFI_DRIVER_BINDING_PROTOCOL *)FindIface(FindHandle(H), kDriverBindingGuid)->Interface;
    if (P != nullptr) Out.push_back({H, P});
  }
  return Out;
}

// The drivers in the order they are offered the controller: those the caller
// names first, in its order, then the others by falling Version.
std::vector<Binding> OrderedBindings(EFI_HANDLE *DriverImageHandle) {
  std::vector<Binding> All = AllBindings();
  std::vector<Binding> Out;
  auto Take = [&](const Binding &B) {
    bool Seen = std::any_of(Out.begin(), Out.end(), [&](const Binding &O) { return O.Protocol == B.Protocol; });
    if (!Seen) Out.push_back(B);
  };
  for (EFI_HANDLE *H = DriverImageHandle; H != nullptr && *H != nullptr; H++)
    for (const Binding &B : All)
      if (B.Handle == *H || B.Protocol->ImageHandle == *H || B.Protocol->DriverBindingHandle == *H) Take(B);
  std::stable_sort(All.begin(), All.end(),
                   [](const Binding &A, const Binding &B) { return A.Protocol->Version > B.Protocol->Version; });
  for (const Binding &B : All) Take(B);
  return Out;
}

// Offers the controller to each driver until no further driver starts.
EFI_STATUS ConnectSingle(EFI_HANDLE Controller, EFI_HANDLE *DriverImageHandle, EFI_DEVICE_PATH_PROTOCOL *Remaining) {
  std::vector<Binding> Drivers = OrderedBindings(DriverImageHandle);
  std::vector<bool> Tried(Drivers.size(), false);
  bool Started = false;
  for (bool OneStarted = true; OneStarted;) {
    OneStarted = false;
    for (size_t K = 0; K < Drivers.size() && !OneStarted; K++) {
      if (Tried[K] || !StillInstalled(Drivers[K]) || FindHandle(Controller) == nullptr) continue;
      EFI_DRIVER_BINDING_PROTOCOL *P = Drivers[K].Protocol;
      if (EFI_ERROR(P->Supported(P, Controller, Remaining))) continue;
      Tried[K] = true;
      OneStarted = true;
      if (!EFI_ERROR(P->Start(P, Controller, Remaining))) Started = true;
    }
  }
  return Started ? EFI_SUCCESS : EFI_NOT_FOUND;
}

template <class Pred> std::vector<EFI_HANDLE> CollectOpens(EFI_HANDLE Controller, Pred Match, bool WantAgent) {
  std::vector<EFI_HANDLE> Out;
  HandleRecord *R = FindHandle(Controller);
  if (R == nullptr) return Out;
  for (Iface *I : R->Ifaces)
    for (const OpenRecord &O : I->Opens) {
      if (!Match(O)) continue;
      EFI_HANDLE H = WantAgent ? O.Agent : O.Controller;
      if (std::find(Out.begin(), Out.end(), H) == Out.end()) Out.push_back(H);
    }
  return Out;
}

// Stops one driver on the controller: the given child, or all its children
// and then the controller itself. Returns false when the driver was not asked.
bool StopDriver(EFI_HANDLE Controller, EFI_HANDLE Driver, EFI_HANDLE Child, EFI_STATUS *Status) {
  HandleRecord *DriverRecord = FindHandle(Driver);
  Iface *I = DriverRecord == nullptr ? nullptr : FindIface(DriverRecord, kDriverBindingGuid);
  if (I == nullptr || I->Interface == nullptr) return false;
  auto *P = (EFI_DRIVER_BINDING_PROTOCOL *)I->Interface;
  std::vector<EFI_HANDLE> Children = ChildControllers(Controller, Driver);
  if (Child != nullptr && std::find(Children.begin(), Children.end(), Child) == Children.end()) return false;
  *Status = EFI_SUCCESS;
  if (Child != nullptr) {
    *Status = P->Stop(P, Controller, 1, &Child);
  } else if (!Children.empty()) {
    *Status = P->Stop(P, Controller, Children.size(), Children.data());
  }
  bool AllChildrenGone = Child == nullptr || Children.size() == 1;
  if (!EFI_ERROR(*Status) && AllChildrenGone) *Status = P->Stop(P, Controller, 0, nullptr);
  return true;
}

}  // namespace

std::vector<EFI_HANDLE> DriversManaging(EFI_HANDLE Controller) {
  return CollectOpens(
      Controller, [](const OpenRecord &O) { return (O.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0; }, true);
}

std::vector<EFI_HANDLE> ChildControllers(EFI_HANDLE Controller, EFI_HANDLE Driver) {
  return CollectOpens(
      Controller,
      [&](const OpenRecord &O) {
        return (O.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) && (Driver == nullptr || O.Agent == Driver);
      },
      false);
}

EFI_STATUS EFIAPI BsConnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE *DriverImageHandle,
                                      EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath, BOOLEAN Recursive) {
  HandleRecord *R = FindHandle(ControllerHandle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  if (gConnectDepth >= kMaxConnectDepth) return EFI_DEVICE_ERROR;
  DepthGuard Depth;
  EFI_STATUS Status;
  {
    HandleHold Hold(R);
    Status = ConnectSingle(ControllerHandle, DriverImageHandle, RemainingDevicePath);
  }
  if (Recursive && FindHandle(ControllerHandle) != nullptr)
    for (EFI_HANDLE Child : ChildControllers(ControllerHandle, nullptr))
      if (FindHandle(Child) != nullptr) BsConnectController(Child, nullptr, nullptr, TRUE);
  return Status;
}

EFI_STATUS EFIAPI BsDisconnectController(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle,
                                         EFI_HANDLE ChildHandle) {
  HandleRecord *R = FindHandle(ControllerHandle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  if (DriverImageHandle != nullptr && FindHandle(DriverImageHandle) == nullptr) return EFI_INVALID_PARAMETER;
  if (ChildHandle != nullptr && FindHandle(ChildHandle) == nullptr) return EFI_INVALID_PARAMETER;
  HandleHold Hold(R);
  std::vector<EFI_HANDLE> Drivers = DriversManaging(ControllerHandle);
  // A driver is named by its binding's handle or by the image that installed the binding.
  if (DriverImageHandle != nullptr)
    std::erase_if(Drivers, [&](EFI_HANDLE D) {
      if (D == DriverImageHandle) return false;
      HandleRecord *DriverRecord = FindHandle(D);
      Iface *I = DriverRecord == nullptr ? nullptr : FindIface(DriverRecord, kDriverBindingGuid);
      return I == nullptr || I->Interface == nullptr ||
             ((EFI_DRIVER_BINDING_PROTOCOL *)I->Interface)->ImageHandle != DriverImageHandle;
    });
  size_t Asked = 0, StoppedCount = 0;
  for (EFI_HANDLE Driver : Drivers) {
    EFI_STATUS Status;
    if (FindHandle(ControllerHandle) == nullptr || !StopDriver(ControllerHandle, Driver, ChildHandle, &Status)) continue;
    Asked++;
    if (!EFI_ERROR(Status)) StoppedCount++;
  }
  // Nothing to stop counts as done; drivers that all refused are a device error.
  return Asked > 0 && StoppedCount == 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

}  // namespace host

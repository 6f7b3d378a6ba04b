// The handle database: handles, installing and removing protocol interfaces,
// protocol notifications, and the host-side helpers of Protocols.h.
#include "core/Protocols.h"

#include <algorithm>
#include <cstdio>

#include "core/Events.h"
#include "core/ProtocolDb.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/DriverBinding.h"

namespace host {

ProtocolState *NewProtocolState(const MachineConfig &) {
  RegisterGuidName(EFI_DRIVER_BINDING_PROTOCOL_GUID, "DriverBinding");
  return new ProtocolState;
}

void DeleteProtocolState(ProtocolState *State) {
  if (State == nullptr) return;
  for (auto &P : State->Protocols)
    for (Iface *I : P.second->Instances) delete I;
  delete State;
}

ProtocolState &Db() { return *Current().Protocols; }

HandleRecord *FindHandle(EFI_HANDLE Handle) {
  if (Handle == nullptr) return nullptr;
  ProtocolState &S = Db();
  if (S.LiveHandles.find(Handle) == S.LiveHandles.end()) return nullptr;
  return (HandleRecord *)Handle;
}

Iface *FindIface(HandleRecord *R, const EFI_GUID &Protocol) {
  for (Iface *I : R->Ifaces)
    if (I->Proto->Guid == Protocol) return I;
  return nullptr;
}

ProtocolInfo *FindProtocol(const EFI_GUID &Protocol) {
  ProtocolState &S = Db();
  auto It = S.Protocols.find(Protocol);
  return It == S.Protocols.end() ? nullptr : It->second.get();
}

std::string HandleText(EFI_HANDLE Handle) { return "#" + std::to_string(HandleNumber(Handle)); }

namespace {

ProtocolInfo *InternProtocol(const EFI_GUID &Protocol) {
  auto &Slot = Db().Protocols[Protocol];
  if (!Slot) {
    Slot = std::make_unique<ProtocolInfo>();
    Slot->Guid = Protocol;
  }
  return Slot.get();
}

HandleRecord *NewHandleRecord() {
  ProtocolState &S = Db();
  auto Rec = std::make_unique<HandleRecord>();
  Rec->Number = S.NextNumber++;
  HandleRecord *R = Rec.get();
  S.Records.push_back(std::move(Rec));
  S.LiveHandles.insert(R);
  S.Order[R->Number] = R;
  return R;
}

// Open records naming a freed handle as agent or controller can never be
// closed through the services any more, so they go with the handle.
void PurgeOpensOf(EFI_HANDLE Gone) {
  for (auto &Entry : Db().Order)
    for (Iface *I : Entry.second->Ifaces)
      std::erase_if(I->Opens, [&](const OpenRecord &O) { return O.Agent == Gone || O.Controller == Gone; });
}

void Trace3(const char *Kind, const EFI_GUID &Guid, HandleRecord *R) {
  TraceLine(Kind, "%s handle=#%llu", GuidLabel(Guid).c_str(), (unsigned long long)R->Number);
}

// Queues the handle for every registration of the protocol and collects the
// events to signal.
void QueueNotifies(ProtocolInfo *P, HandleRecord *R, SignalBatch &Batch) {
  for (NotifyRecord *N : P->Notifies) {
    // A registration whose event was closed has nobody left to tell.
    if (!IsLiveEvent(N->Event)) continue;
    EFI_HANDLE H = ToHandle(R);
    if (std::find(N->Pending.begin(), N->Pending.end(), H) == N->Pending.end()) N->Pending.push_back(H);
    Batch.Add(N->Event);
  }
}

// Adds one interface; *R is created when NULL. Fails only on a duplicate.
EFI_STATUS InstallOne(HandleRecord **R, const EFI_GUID &Protocol, VOID *Interface, SignalBatch *Batch) {
  if (*R != nullptr && FindIface(*R, Protocol) != nullptr) return EFI_INVALID_PARAMETER;
  if (*R == nullptr) *R = NewHandleRecord();
  ProtocolInfo *P = InternProtocol(Protocol);
  auto *I = new Iface{P, *R, Interface, {}};
  (*R)->Ifaces.push_back(I);
  P->Instances.push_back(I);
  Trace3("install", Protocol, *R);
  if (Batch != nullptr) QueueNotifies(P, *R, *Batch);
  return EFI_SUCCESS;
}

// Takes the interface off its handle without asking anybody; the caller has
// made sure nothing holds it.
void RemoveIface(Iface *I) {
  HandleRecord *R = I->Owner;
  std::erase(R->Ifaces, I);
  std::erase(I->Proto->Instances, I);
  Trace3("uninstall", I->Proto->Guid, R);
  delete I;
  ReleaseIfEmpty(R);
}

EFI_STATUS UninstallOne(HandleRecord *R, const EFI_GUID &Protocol, VOID *Interface) {
  Iface *I = FindIface(R, Protocol);
  if (I == nullptr || I->Interface != Interface) return EFI_NOT_FOUND;
  HandleHold Hold(R);
  EFI_STATUS Status = ReleaseInterface(R, Protocol, Interface);
  if (EFI_ERROR(Status)) return Status;
  RemoveIface(FindIface(R, Protocol));
  return EFI_SUCCESS;
}

struct GuidAndInterface {
  EFI_GUID *Guid;
  VOID *Interface;
};

// A list longer than this has almost certainly lost its NULL terminator.
constexpr size_t kMaxMultipleInterfaces = 128;

bool ReadPairs(__builtin_ms_va_list &Args, std::vector<GuidAndInterface> *Pairs) {
  for (;;) {
    auto *Guid = __builtin_va_arg(Args, EFI_GUID *);
    if (Guid == nullptr) return true;
    auto *Interface = __builtin_va_arg(Args, VOID *);
    if (Pairs->size() == kMaxMultipleInterfaces) return false;
    Pairs->push_back({Guid, Interface});
  }
}

// A device path that names exactly the device of another handle is refused,
// so that LocateDevicePath stays unambiguous.
EFI_STATUS CheckNewDevicePaths(const std::vector<GuidAndInterface> &Pairs) {
  static const EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  for (const GuidAndInterface &P : Pairs) {
    if (*P.Guid != DevicePathGuid || P.Interface == nullptr) continue;
    auto *Path = (EFI_DEVICE_PATH_PROTOCOL *)P.Interface;
    if (DevicePathSize(Path) == 0) return EFI_INVALID_PARAMETER;
    EFI_HANDLE Device = nullptr;
    EFI_GUID Guid = DevicePathGuid;
    if (BsLocateDevicePath(&Guid, &Path, &Device) == EFI_SUCCESS && IsDevicePathEnd(Path)) return EFI_ALREADY_STARTED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS InstallMultiple(EFI_HANDLE *Handle, const std::vector<GuidAndInterface> &Pairs) {
  HandleRecord *R = nullptr;
  if (*Handle != nullptr && (R = FindHandle(*Handle)) == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckNewDevicePaths(Pairs);
  if (EFI_ERROR(Status)) return Status;
  SignalBatch Batch;
  std::vector<const EFI_GUID *> Done;
  for (const GuidAndInterface &P : Pairs) {
    Status = InstallOne(&R, *P.Guid, P.Interface, &Batch);
    if (EFI_ERROR(Status)) break;
    Done.push_back(P.Guid);
  }
  if (EFI_ERROR(Status)) {
    // Nothing was signalled and nobody saw the new interfaces, so they go directly.
    for (auto It = Done.rbegin(); It != Done.rend(); ++It) RemoveIface(FindIface(R, **It));
    return Status;
  }
  *Handle = ToHandle(R);
  Batch.Fire();
  return EFI_SUCCESS;
}

EFI_STATUS UninstallMultiple(HandleRecord *R, const std::vector<GuidAndInterface> &Pairs) {
  HandleHold Hold(R);
  size_t Done = 0;
  for (; Done < Pairs.size(); Done++)
    if (EFI_ERROR(UninstallOne(R, *Pairs[Done].Guid, Pairs[Done].Interface))) break;
  if (Done == Pairs.size()) return EFI_SUCCESS;
  // Put back what went, without notifications: the set as a whole never changed.
  for (size_t K = Done; K-- > 0;) InstallOne(&R, *Pairs[K].Guid, Pairs[K].Interface, nullptr);
  return EFI_INVALID_PARAMETER;
}

}  // namespace

void ReleaseIfEmpty(HandleRecord *R) {
  if (!R->Live || R->Holds != 0 || !R->Ifaces.empty()) return;
  ProtocolState &S = Db();
  R->Live = false;
  S.LiveHandles.erase(R);
  S.Order.erase(R->Number);
  PurgeOpensOf(ToHandle(R));
}

void SignalBatch::Add(EFI_EVENT Event) {
  if (std::find(Events_.begin(), Events_.end(), Event) == Events_.end()) Events_.push_back(Event);
}

void SignalBatch::Fire() {
  std::vector<EFI_EVENT> Events;
  Events.swap(Events_);
  for (EFI_EVENT E : Events) Current().BootServices()->SignalEvent(E);
}

VOID *PoolBuffer(UINTN Size) {
  VOID *Buffer = nullptr;
  if (EFI_ERROR(Current().BootServices()->AllocatePool(EfiBootServicesData, Size == 0 ? 1 : Size, &Buffer)))
    return nullptr;
  return Buffer;
}

EFI_STATUS ReleaseInterface(HandleRecord *R, const EFI_GUID &Protocol, VOID *Interface) {
  Iface *I = FindIface(R, Protocol);
  std::vector<EFI_HANDLE> Drivers;
  for (const OpenRecord &O : I->Opens)
    if ((O.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) && std::find(Drivers.begin(), Drivers.end(), O.Agent) == Drivers.end())
      Drivers.push_back(O.Agent);
  bool Stopped = false;
  for (EFI_HANDLE Driver : Drivers)
    if (BsDisconnectController(ToHandle(R), Driver, nullptr) == EFI_SUCCESS) Stopped = true;
  // A driver's Stop may have changed the handle; look again.
  I = FindIface(R, Protocol);
  if (I == nullptr || I->Interface != Interface) return EFI_NOT_FOUND;
  std::erase_if(I->Opens, [](const OpenRecord &O) {
    return (O.Attributes & (EFI_OPEN_PROTOCOL_GET_PROTOCOL | EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL |
                            EFI_OPEN_PROTOCOL_TEST_PROTOCOL)) != 0;
  });
  if (I->Opens.empty()) return EFI_SUCCESS;
  if (Stopped) BsConnectController(ToHandle(R), nullptr, nullptr, TRUE);
  return EFI_ACCESS_DENIED;
}

EFI_STATUS EFIAPI BsInstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE InterfaceType,
                                             VOID *Interface) {
  if (Handle == nullptr || Protocol == nullptr || InterfaceType != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  HandleRecord *R = nullptr;
  if (*Handle != nullptr && (R = FindHandle(*Handle)) == nullptr) return EFI_INVALID_PARAMETER;
  SignalBatch Batch;
  EFI_STATUS Status = InstallOne(&R, *Protocol, Interface, &Batch);
  if (EFI_ERROR(Status)) return Status;
  *Handle = ToHandle(R);
  Batch.Fire();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsUninstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *Interface) {
  if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  return UninstallOne(R, *Protocol, Interface);
}

EFI_STATUS EFIAPI BsReinstallProtocolInterface(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *OldInterface,
                                               VOID *NewInterface) {
  if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  Iface *I = FindIface(R, *Protocol);
  if (I == nullptr || I->Interface != OldInterface) return EFI_NOT_FOUND;
  HandleHold Hold(R);
  EFI_STATUS Status = ReleaseInterface(R, *Protocol, OldInterface);
  if (EFI_ERROR(Status)) return Status;
  I = FindIface(R, *Protocol);
  I->Interface = NewInterface;
  Trace3("reinstall", *Protocol, R);
  SignalBatch Batch;
  QueueNotifies(I->Proto, R, Batch);
  // Drivers that were stopped, and any that now want the new interface, get their chance.
  BsConnectController(Handle, nullptr, nullptr, TRUE);
  Batch.Fire();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsInstallMultipleProtocolInterfaces(EFI_HANDLE *Handle, ...) {
  if (Handle == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<GuidAndInterface> Pairs;
  __builtin_ms_va_list Args;
  __builtin_ms_va_start(Args, Handle);
  bool Ok = ReadPairs(Args, &Pairs);
  __builtin_ms_va_end(Args);
  if (!Ok) return EFI_INVALID_PARAMETER;
  return InstallMultiple(Handle, Pairs);
}

EFI_STATUS EFIAPI BsUninstallMultipleProtocolInterfaces(EFI_HANDLE Handle, ...) {
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<GuidAndInterface> Pairs;
  __builtin_ms_va_list Args;
  __builtin_ms_va_start(Args, Handle);
  bool Ok = ReadPairs(Args, &Pairs);
  __builtin_ms_va_end(Args);
  if (!Ok) return EFI_INVALID_PARAMETER;
  return UninstallMultiple(R, Pairs);
}

// Registration values are opaque to callers: numbers in an address range that
// no host memory uses, each handed out once.
constexpr uintptr_t kRegistrationBase = 0x7E9E000000000000ULL;

EFI_STATUS EFIAPI BsRegisterProtocolNotify(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration) {
  if (Protocol == nullptr || Event == nullptr || Registration == nullptr) return EFI_INVALID_PARAMETER;
  ProtocolState &S = Db();
  ProtocolInfo *P = InternProtocol(*Protocol);
  auto N = std::make_unique<NotifyRecord>();
  N->Proto = P;
  N->Event = Event;
  N->Registration = (const void *)(kRegistrationBase + 16 * ++S.RegistrationCount);
  P->Notifies.push_back(N.get());
  S.RegistrationsByEvent[Event].push_back(N->Registration);
  *Registration = (VOID *)N->Registration;
  S.Registrations.emplace(N->Registration, std::move(N));
  return EFI_SUCCESS;
}

NotifyRecord *FindRegistration(const VOID *Registration) {
  ProtocolState &S = Db();
  auto It = S.Registrations.find(Registration);
  return It == S.Registrations.end() ? nullptr : It->second.get();
}

EFI_HANDLE NextNotified(NotifyRecord *N, bool Pop) {
  while (!N->Pending.empty()) {
    EFI_HANDLE H = N->Pending.front();
    HandleRecord *R = FindHandle(H);
    if (R != nullptr && FindIface(R, N->Proto->Guid) != nullptr) {
      if (Pop) N->Pending.pop_front();
      return H;
    }
    N->Pending.pop_front();
  }
  return nullptr;
}

uint64_t HandleNumber(EFI_HANDLE Handle) {
  if (!HaveMachine() || Current().Protocols == nullptr) return 0;
  HandleRecord *R = FindHandle(Handle);
  return R == nullptr ? 0 : R->Number;
}

EFI_HANDLE HandleFromNumber(uint64_t Number) {
  auto &Order = Db().Order;
  auto It = Order.find(Number);
  return It == Order.end() ? nullptr : ToHandle(It->second);
}

bool IsValidHandle(EFI_HANDLE Handle) { return FindHandle(Handle) != nullptr; }

EFI_HANDLE NewHandleWithDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  size_t Size = DevicePathSize(Path);
  if (Size == 0) return nullptr;
  auto Copy = std::make_unique<uint8_t[]>(Size);
  std::memcpy(Copy.get(), Path, Size);
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  if (InstallMultiple(&Handle, {{&Guid, Copy.get()}}) != EFI_SUCCESS) return nullptr;
  Db().HostPaths.push_back(std::move(Copy));
  return Handle;
}

std::vector<EFI_HANDLE> HandlesWithProtocol(const EFI_GUID &Protocol) {
  std::vector<EFI_HANDLE> Out;
  if (ProtocolInfo *P = FindProtocol(Protocol))
    for (Iface *I : P->Instances) Out.push_back(ToHandle(I->Owner));
  return Out;
}

std::vector<EFI_HANDLE> AllHandlesInOrder() {
  std::vector<EFI_HANDLE> Out;
  for (auto &Entry : Db().Order) Out.push_back(ToHandle(Entry.second));
  return Out;
}

void CloseProtocolsOpenedBy(EFI_HANDLE Agent) {
  if (Agent == nullptr) return;
  for (auto &Entry : Db().Order)
    for (Iface *I : Entry.second->Ifaces) std::erase_if(I->Opens, [&](const OpenRecord &O) { return O.Agent == Agent; });
}

void ForgetProtocolNotifies(EFI_EVENT Event) {
  ProtocolState &S = Db();
  auto Of = S.RegistrationsByEvent.find(Event);
  if (Of == S.RegistrationsByEvent.end()) return;
  for (const void *Registration : Of->second) {
    auto It = S.Registrations.find(Registration);
    std::erase(It->second->Proto->Notifies, It->second.get());
    S.Registrations.erase(It);
  }
  S.RegistrationsByEvent.erase(Of);
}

size_t ProtocolNotifyCount() { return Db().Registrations.size(); }

std::string DumpProtocolDatabase() {
  std::string Out;
  char Buf[160];
  for (auto &Entry : Db().Order) {
    Out += "handle #" + std::to_string(Entry.first) + "\n";
    for (Iface *I : Entry.second->Ifaces) {
      std::snprintf(Buf, sizeof Buf, "  %s interface=%p\n", GuidLabel(I->Proto->Guid).c_str(), I->Interface);
      Out += Buf;
      for (const OpenRecord &O : I->Opens) {
        std::snprintf(Buf, sizeof Buf, "    open agent=%s controller=%s attributes=0x%X count=%u\n",
                      HandleText(O.Agent).c_str(), HandleText(O.Controller).c_str(), O.Attributes, O.OpenCount);
        Out += Buf;
      }
    }
  }
  return Out;
}

}  // namespace host

// Opening and closing protocol interfaces: the open records that tell which
// agent uses an interface and how, and the rules between them.
#include <algorithm>

#include "core/ProtocolDb.h"
#include "core/Services.h"

namespace host {
namespace {

constexpr UINT32 kByDriverExclusive = EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE;

// The agent and controller checks each attribute value requires.
EFI_STATUS CheckOpenArguments(EFI_HANDLE Handle, EFI_HANDLE Agent, EFI_HANDLE Controller, UINT32 Attributes) {
  switch (Attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
      return EFI_SUCCESS;
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      if (FindHandle(Agent) == nullptr || FindHandle(Controller) == nullptr || Handle == Controller)
        return EFI_INVALID_PARAMETER;
      return EFI_SUCCESS;
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
    case kByDriverExclusive:
      if (FindHandle(Agent) == nullptr || FindHandle(Controller) == nullptr) return EFI_INVALID_PARAMETER;
      return EFI_SUCCESS;
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      return FindHandle(Agent) == nullptr ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
    default:
      return EFI_INVALID_PARAMETER;
  }
}

struct OpenSummary {
  bool ByDriverSameAgent = false;
  bool ByDriverOtherAgent = false;
  bool Exclusive = false;
  bool ByDriverExclusiveSameAgent = false;
};

OpenSummary Summarize(const Iface *I, EFI_HANDLE Agent) {
  OpenSummary S;
  for (const OpenRecord &O : I->Opens) {
    if (O.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) (O.Agent == Agent ? S.ByDriverSameAgent : S.ByDriverOtherAgent) = true;
    if (O.Attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) {
      S.Exclusive = true;
      if (O.Agent == Agent && O.Attributes == kByDriverExclusive) S.ByDriverExclusiveSameAgent = true;
    }
  }
  return S;
}

// An exclusive open first asks the other drivers to let go of the interface.
EFI_STATUS EvictOtherDrivers(HandleRecord *R, const EFI_GUID &Protocol, EFI_HANDLE Agent) {
  std::vector<EFI_HANDLE> Drivers;
  for (const OpenRecord &O : FindIface(R, Protocol)->Opens)
    if ((O.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) && O.Agent != Agent &&
        std::find(Drivers.begin(), Drivers.end(), O.Agent) == Drivers.end())
      Drivers.push_back(O.Agent);
  for (EFI_HANDLE Driver : Drivers) BsDisconnectController(ToHandle(R), Driver, nullptr);
  Iface *I = FindIface(R, Protocol);
  if (I == nullptr) return EFI_UNSUPPORTED;
  return Summarize(I, Agent).ByDriverOtherAgent ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

// EFI_SUCCESS when the open may be recorded; EFI_ALREADY_STARTED and
// EFI_ACCESS_DENIED as the open rules say.
EFI_STATUS ResolveConflicts(HandleRecord *R, const EFI_GUID &Protocol, EFI_HANDLE Agent, UINT32 Attributes) {
  OpenSummary S = Summarize(FindIface(R, Protocol), Agent);
  switch (Attributes) {
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      return S.Exclusive ? EFI_ACCESS_DENIED : EFI_SUCCESS;
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
      if (S.ByDriverSameAgent) return EFI_ALREADY_STARTED;
      return S.ByDriverOtherAgent || S.Exclusive ? EFI_ACCESS_DENIED : EFI_SUCCESS;
    case kByDriverExclusive:
      if (S.ByDriverExclusiveSameAgent || S.ByDriverSameAgent) return EFI_ALREADY_STARTED;
      if (S.Exclusive) return EFI_ACCESS_DENIED;
      return S.ByDriverOtherAgent ? EvictOtherDrivers(R, Protocol, Agent) : EFI_SUCCESS;
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (S.Exclusive) return EFI_ACCESS_DENIED;
      return S.ByDriverOtherAgent ? EvictOtherDrivers(R, Protocol, Agent) : EFI_SUCCESS;
    default:
      return EFI_SUCCESS;
  }
}

}  // namespace

EFI_STATUS EFIAPI BsHandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface) {
  if (Protocol == nullptr || Interface == nullptr) return EFI_INVALID_PARAMETER;
  *Interface = nullptr;
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  Iface *I = FindIface(R, *Protocol);
  if (I == nullptr) return EFI_UNSUPPORTED;
  *Interface = I->Interface;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsOpenProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface, EFI_HANDLE AgentHandle,
                                 EFI_HANDLE ControllerHandle, UINT32 Attributes) {
  if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
  bool Test = Attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL;
  if (!Test) {
    if (Interface == nullptr) return EFI_INVALID_PARAMETER;
    *Interface = nullptr;
  }
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckOpenArguments(Handle, AgentHandle, ControllerHandle, Attributes);
  if (EFI_ERROR(Status)) return Status;
  if (FindIface(R, *Protocol) == nullptr) return EFI_UNSUPPORTED;

  HandleHold Hold(R);
  Status = ResolveConflicts(R, *Protocol, AgentHandle, Attributes);
  // Stopping other drivers may have removed the agent or the controller.
  if (!EFI_ERROR(Status)) Status = CheckOpenArguments(Handle, AgentHandle, ControllerHandle, Attributes);
  Iface *I = FindIface(R, *Protocol);
  if (I == nullptr) return EFI_UNSUPPORTED;
  // A driver that already manages the interface still gets it back.
  if (Status == EFI_ALREADY_STARTED && !Test) *Interface = I->Interface;
  if (EFI_ERROR(Status) || Test) return Status;

  auto It = std::find_if(I->Opens.begin(), I->Opens.end(), [&](const OpenRecord &O) {
    return O.Agent == AgentHandle && O.Controller == ControllerHandle && O.Attributes == Attributes;
  });
  if (It != I->Opens.end()) {
    It->OpenCount++;
  } else {
    I->Opens.push_back({AgentHandle, ControllerHandle, Attributes, 1});
  }
  *Interface = I->Interface;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCloseProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, EFI_HANDLE AgentHandle,
                                  EFI_HANDLE ControllerHandle) {
  if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr || FindHandle(AgentHandle) == nullptr) return EFI_INVALID_PARAMETER;
  if (ControllerHandle != nullptr && FindHandle(ControllerHandle) == nullptr) return EFI_INVALID_PARAMETER;
  Iface *I = FindIface(R, *Protocol);
  if (I == nullptr) return EFI_NOT_FOUND;
  size_t Removed = std::erase_if(
      I->Opens, [&](const OpenRecord &O) { return O.Agent == AgentHandle && O.Controller == ControllerHandle; });
  return Removed == 0 ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsOpenProtocolInformation(EFI_HANDLE Handle, EFI_GUID *Protocol,
                                            EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer, UINTN *EntryCount) {
  if (Protocol == nullptr || EntryBuffer == nullptr || EntryCount == nullptr) return EFI_INVALID_PARAMETER;
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  Iface *I = FindIface(R, *Protocol);
  if (I == nullptr) return EFI_NOT_FOUND;
  size_t Count = I->Opens.size();
  auto *Entries = (EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *)PoolBuffer(Count * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY));
  if (Entries == nullptr) return EFI_OUT_OF_RESOURCES;
  for (size_t K = 0; K < Count; K++) {
    const OpenRecord &O = I->Opens[K];
    Entries[K] = {O.Agent, O.Controller, O.Attributes, O.OpenCount};
  }
  *EntryBuffer = Entries;
  *EntryCount = Count;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer, UINTN *ProtocolBufferCount) {
  if (ProtocolBuffer == nullptr || ProtocolBufferCount == nullptr) return EFI_INVALID_PARAMETER;
  HandleRecord *R = FindHandle(Handle);
  if (R == nullptr) return EFI_INVALID_PARAMETER;
  size_t Count = R->Ifaces.size();
  auto **Guids = (EFI_GUID **)PoolBuffer(Count * sizeof(EFI_GUID *));
  if (Guids == nullptr) return EFI_OUT_OF_RESOURCES;
  for (size_t K = 0; K < Count; K++) Guids[K] = &R->Ifaces[K]->Proto->Guid;
  *ProtocolBuffer = Guids;
  *ProtocolBufferCount = Count;
  return EFI_SUCCESS;
}

}  // namespace host

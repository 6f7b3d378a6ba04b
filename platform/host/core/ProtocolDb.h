// The records of the protocol database, shared by the files that implement
// its services (Protocols.cpp, ProtocolOpen.cpp, ProtocolLocate.cpp,
// Controllers.cpp). Nothing outside those files includes this header.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Machine.h"

namespace host {

struct GuidHash {
  size_t operator()(const EFI_GUID &G) const {
    uint64_t A, B;
    std::memcpy(&A, &G, 8);
    std::memcpy(&B, (const uint8_t *)&G + 8, 8);
    return (size_t)(A * 0x9E3779B97F4A7C15ULL ^ (B + (A >> 29)));
  }
};

struct HandleRecord;
struct ProtocolInfo;

struct OpenRecord {
  EFI_HANDLE Agent;
  EFI_HANDLE Controller;
  UINT32 Attributes;
  UINT32 OpenCount;
};

// One protocol interface on one handle.
struct Iface {
  ProtocolInfo *Proto;
  HandleRecord *Owner;
  VOID *Interface;
  std::vector<OpenRecord> Opens;
};

struct NotifyRecord {
  ProtocolInfo *Proto;
  EFI_EVENT Event;
  const void *Registration;  // the value RegisterProtocolNotify handed out
  // Handles installed or reinstalled since the registrant last looked.
  std::deque<EFI_HANDLE> Pending;
};

// Everything known about one protocol GUID. Lives as long as the machine, so
// the GUID pointers ProtocolsPerHandle hands out stay valid.
struct ProtocolInfo {
  EFI_GUID Guid;
  std::vector<Iface *> Instances;  // install order
  std::vector<NotifyRecord *> Notifies;
};

// The record an EFI_HANDLE points at. Records are kept until the machine ends,
// so a freed handle's address is never reused for a new one and a stale handle
// is always recognised as invalid.
struct HandleRecord {
  uint64_t Number;
  std::vector<Iface *> Ifaces;  // install order
  // While an operation that calls out to drivers runs, its handle is held and
  // is not freed even when its last protocol goes.
  unsigned Holds = 0;
  bool Live = true;
};

struct ProtocolState {
  std::unordered_map<EFI_GUID, std::unique_ptr<ProtocolInfo>, GuidHash> Protocols;
  std::unordered_set<const void *> LiveHandles;
  std::map<uint64_t, HandleRecord *> Order;
  std::vector<std::unique_ptr<HandleRecord>> Records;
  // Live registrations by the value handed out, and by their event, so that
  // closing an event ends its own registrations without looking at others.
  // The values are never reused: a stale one is always recognised.
  std::unordered_map<const void *, std::unique_ptr<NotifyRecord>> Registrations;
  std::unordered_map<EFI_EVENT, std::vector<const void *>> RegistrationsByEvent;
  uint64_t RegistrationCount = 0;
  std::vector<std::unique_ptr<uint8_t[]>> HostPaths;
  uint64_t NextNumber = 1;
};

ProtocolState &Db();
HandleRecord *FindHandle(EFI_HANDLE Handle);
inline EFI_HANDLE ToHandle(HandleRecord *R) { return (EFI_HANDLE)R; }
Iface *FindIface(HandleRecord *R, const EFI_GUID &Protocol);
ProtocolInfo *FindProtocol(const EFI_GUID &Protocol);

// Frees the handle when it has no protocol left and nothing holds it.
void ReleaseIfEmpty(HandleRecord *R);

class HandleHold {
 public:
  explicit HandleHold(HandleRecord *R) : R_(R) { R_->Holds++; }
  ~HandleHold() {
    R_->Holds--;
    ReleaseIfEmpty(R_);
  }
  HandleHold(const HandleHold &) = delete;
  HandleHold &operator=(const HandleHold &) = delete;

 private:
  HandleRecord *R_;
};

// Events to signal once the database is consistent again; notify functions
// may use the database, so they never run in the middle of a change.
class SignalBatch {
 public:
  void Add(EFI_EVENT Event);
  void Fire();

 private:
  std::vector<EFI_EVENT> Events_;
};

// The next handle queued for a registration that still carries its protocol,
// or NULL. Pop takes it off the queue; stale entries are dropped on the way.
EFI_HANDLE NextNotified(NotifyRecord *N, bool Pop);
NotifyRecord *FindRegistration(const VOID *Registration);

// A pool buffer of Size bytes (at least 1), or NULL.
VOID *PoolBuffer(UINTN Size);

// Asks every driver that opened Iface BY_DRIVER to stop, then drops the
// GET/BY_HANDLE/TEST records. Returns EFI_SUCCESS when nothing holds the
// interface any more; otherwise reconnects what it stopped and returns
// EFI_ACCESS_DENIED (or EFI_NOT_FOUND when a driver removed the interface).
EFI_STATUS ReleaseInterface(HandleRecord *R, const EFI_GUID &Protocol, VOID *Interface);

std::string HandleText(EFI_HANDLE Handle);

}  // namespace host

/*
 * Waits for the setup-variable protocol to be installed, then uses it once to change setup data.
 * InstallSetupDataDriver stores the caller's record in a global and registers an event; the
 * event's handler locates the protocol, works through the Setup, board item and password variables
 * in turn, and writes each outcome to that record. A step that fails does not stop the next.
 */
#include "board/SetupDataDriver.h"

#include <cstring>

#include "SetupGuids.h"
#include "SetupTypes.h"
#include "SetupVariableProtocol.h"
#include "core/Machine.h"
#include "core/Trace.h"

namespace sim {
namespace {

SetupDataDriverRun *gRun = nullptr;
EFI_EVENT gEvent = nullptr;
VOID *gRegistration = nullptr;

// Returns without marking the run when no record is set or the protocol cannot be located, so a
// later signal can still do the work.
VOID EFIAPI OnSetupVariableProtocol(EFI_EVENT, VOID *) {
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  EFI_GUID Guid = SETUP_VARIABLE_PROTOCOL_GUID;
  SETUP_VARIABLE_PROTOCOL *P = nullptr;
  if (gRun == nullptr || EFI_ERROR(Bs->LocateProtocol(&Guid, nullptr, (VOID **)&P)) || P == nullptr) return;
  SetupDataDriverRun &R = *gRun;
  // The event fires for each installation of the protocol; this keeps the changes to one pass.
  if (R.Notified) return;
  R.Notified = true;
  // A setting of the board's own in Setup: the cached bytes, saved with setup.
  EFI_GUID SetupGuid = SETUP_VARIABLE_GUID;
  VOID *Setup = nullptr;
  UINT64 Size = 0;
  R.FindSetup = P->FindSetupVariableByName(u"Setup", &SetupGuid, &Setup, &Size);
  // Writing offset 0x2C needs at least 45 bytes, hence the strict comparison.
  if (!EFI_ERROR(R.FindSetup) && Size > kSetupDataDriverOffset)
    static_cast<uint8_t *>(Setup)[kSetupDataDriverOffset] = kSetupDataDriverValue;
  host::TraceLine("board", "setup-data driver: Setup found 0x%llX, %llu bytes", (unsigned long long)R.FindSetup,
                  (unsigned long long)Size);
  // The board's switches written through the protocol.
  UINT64 ItemsSize = 0;
  uint8_t *Items = static_cast<uint8_t *>(P->ReadSetupVariable(4, &ItemsSize));
  // The whole variable is written back with one byte changed, so the others keep their values. If
  // the read fails or is too short, WriteBoardItems stays EFI_NOT_STARTED.
  if (Items != nullptr && ItemsSize > kBoardItemOffset) {
    Items[kBoardItemOffset] = kBoardItemValue;
    R.WriteBoardItems = P->WriteSetupVariable(4, Items, ItemsSize);
  }
  // Buffers from ReadSetupVariable are freed here, unlike the pointer from
  // FindSetupVariableByName, which refers to the cache itself.
  if (Items != nullptr) Bs->FreePool(Items);
  host::TraceLine("board", "setup-data driver: SIBoardItemControl written 0x%llX",
                  (unsigned long long)R.WriteBoardItems);
  // The passwords are not the board's to touch.
  EFI_GUID PasswordGuid = ELBZOP_SETUP_VARIABLE_GUID;
  VOID *Password = nullptr;
  R.FindPassword = P->FindSetupVariableByName(u"ELBZOPSetup", &PasswordGuid, &Password, &Size);
  uint8_t Cleared[81] = {};  // no passwords
  R.WritePassword = P->WriteSetupVariable(VAR_INDEX_PASSWORD, Cleared, sizeof Cleared);
  VOID *Read = P->ReadSetupVariable(VAR_INDEX_PASSWORD, &Size);
  R.PasswordRead = Read != nullptr;
  if (Read != nullptr) Bs->FreePool(Read);
  host::TraceLine("board", "setup-data driver: password variable found 0x%llX, written 0x%llX, read %s",
                  (unsigned long long)R.FindPassword, (unsigned long long)R.WritePassword,
                  R.PasswordRead ? "yes" : "no");
}

}  // namespace

EFI_STATUS InstallSetupDataDriver(SetupDataDriverRun *Run) {
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  // Set before the event exists, because the handler does nothing without it.
  gRun = Run;
  EFI_GUID Guid = SETUP_VARIABLE_PROTOCOL_GUID;
  EFI_STATUS Status = Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnSetupVariableProtocol, nullptr, &gEvent);
  if (EFI_ERROR(Status)) return Status;
  // Reports later installations only, so this must run before the protocol is installed.
  return Bs->RegisterProtocolNotify(&Guid, gEvent, &gRegistration);
}

}  // namespace sim

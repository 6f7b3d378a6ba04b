// The console's arrival notifications: one record per protocol the text
// console needs, filled as the protocols arrive; the console starts once
// Graphics Output, Console Control, Simple Text Input and Simple Text Output
// are all there.
#include "boot/PostServices.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/GraphicsOutput.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "textui/Console.h"
#include "textui/ScreenBuffer.h"

namespace {

struct RecordTemplate {
  UINT32 Bit;
  EFI_GUID Protocol;
  BOOLEAN NeedsDevicePath;
};

const RecordTemplate kRecords[POST_NOTIFY_RECORD_COUNT] = {
    {CONSOLE_READY_GRAPHICS_OUTPUT, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, TRUE},
    {CONSOLE_READY_CONSOLE_CONTROL, EFI_CONSOLE_CONTROL_PROTOCOL_GUID, FALSE},
    {CONSOLE_READY_TEXT_INPUT, EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, FALSE},
    {CONSOLE_READY_TEXT_OUTPUT, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, FALSE},
    {CONSOLE_READY_POINTER, POINTER_DEVICE_PROTOCOL_GUID, FALSE},
};

BOOLEAN HasDevicePath(EFI_HANDLE Handle) {
  EFI_GUID Guid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  VOID *Path = NULL;
  return !EFI_ERROR(Bs()->HandleProtocol(Handle, &Guid, &Path)) && Path != NULL;
}

BOOLEAN Acceptable(const POST_NOTIFY_RECORD *Record, EFI_HANDLE Handle) {
  return !Record->NeedsDevicePath || HasDevicePath(Handle);
}

// An instance installed before the registration: the registration reports
// only later ones, so the first signal would miss what is already there.
EFI_HANDLE FindInstalled(POST_NOTIFY_RECORD *Record) {
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Record->Protocol, NULL, &Count, &Handles))) return NULL;
  EFI_HANDLE Found = NULL;
  for (UINTN I = 0; I < Count && Found == NULL; I++)
    if (Acceptable(Record, Handles[I])) Found = Handles[I];
  FreePool(Handles);
  return Found;
}

// The next handle the registration reports that the record can take; until
// the record has one, also an instance that was there before. NULL when
// there is none.
EFI_HANDLE NextArrival(POST_NOTIFY_RECORD *Record) {
  for (;;) {
    UINTN Count = 0;
    EFI_HANDLE *Handles = NULL;
    EFI_STATUS Status = Bs()->LocateHandleBuffer(ByRegisterNotify, NULL, Record->Registration, &Count, &Handles);
    if (EFI_ERROR(Status) || Handles == NULL || Count == 0) {
      FreePool(Handles);
      return Record->Handle == NULL ? FindInstalled(Record) : NULL;
    }
    EFI_HANDLE Handle = Handles[0];
    FreePool(Handles);
    if (Acceptable(Record, Handle)) return Handle;
  }
}

// The system table's checksum after a change of one of its fields.
VOID UpdateSystemTableCrc() {
  UINT32 Crc = 0;
  St()->Hdr.CRC32 = 0;
  if (!EFI_ERROR(Bs()->CalculateCrc32(St(), St()->Hdr.HeaderSize, &Crc))) St()->Hdr.CRC32 = Crc;
}

VOID EFIAPI RefindGraphicsOutput(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  LocateGraphicsOutput();
}

// Creates a notify event, registers it for the protocol and signals it so
// that instances installed before count as arrivals. The event is closed
// again when the registration fails.
EFI_STATUS WatchProtocol(EFI_GUID *Protocol, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_EVENT *Event,
                         VOID **Registration) {
  EFI_STATUS Status = Bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Notify, Context, Event);
  if (EFI_ERROR(Status)) {
    *Event = NULL;
    return Status;
  }
  Status = Bs()->RegisterProtocolNotify(Protocol, *Event, Registration);
  if (EFI_ERROR(Status)) {
    LOG_IF_FAILED(Bs()->CloseEvent(*Event));
    *Event = NULL;
    return Status;
  }
  LOG_IF_FAILED(Bs()->SignalEvent(*Event));
  return EFI_SUCCESS;
}

}  // namespace

VOID EFIAPI OnConsoleProtocolArrival(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  PostServicesState &S = gPostServices;
  POST_NOTIFY_RECORD *Record = (POST_NOTIFY_RECORD *)Context;
  // 1. Nothing once setup runs.
  if (Record == NULL || S.PostState >= POST_STATE_SETUP_RUNNING) return;
  // 2.-3. The next handle, with a device path when the record needs one.
  EFI_HANDLE Handle = NextArrival(Record);
  if (Handle == NULL) return;
  // 4. Keep the handle and its interface.
  Record->Handle = Handle;
  if (EFI_ERROR(Bs()->HandleProtocol(Handle, &Record->Protocol, &Record->Interface))) Record->Interface = NULL;
  if (Record->CopyTo != NULL) *Record->CopyTo = Record->Interface;
  // 5. A protocol counts once.
  if ((S.ConsoleReadyMask & Record->Bit) != 0) return;
  // 6. Text input counts only once the system table has ConIn; one handle
  // then serves the console's input and output, when the output's handle
  // carries the input too (else the input's handle would lose its protocols).
  if (Record->Bit == CONSOLE_READY_TEXT_INPUT) {
    if (St()->ConIn == NULL) return;
    S.ConsoleReadyMask |= Record->Bit;
    VOID *Input = NULL;
    if (St()->ConsoleOutHandle != NULL &&
        !EFI_ERROR(Bs()->HandleProtocol(St()->ConsoleOutHandle, &Record->Protocol, &Input)) && Input != NULL &&
        St()->ConsoleInHandle != St()->ConsoleOutHandle) {
      St()->ConsoleInHandle = St()->ConsoleOutHandle;
      UpdateSystemTableCrc();
    }
  } else {
    S.ConsoleReadyMask |= Record->Bit;
  }
  // 7. Start the console once.
  if ((S.ConsoleReadyMask & CONSOLE_BITS_REQUIRED) == CONSOLE_BITS_REQUIRED && St()->ConIn != NULL &&
      !S.ConsoleStarted) {
    DebugLog(DEBUG_INFO, "Console protocols present (mask 0x%x): starting the console\n", S.ConsoleReadyMask);
    ConsoleInit();
    OnConsoleStarted();
    S.ConsoleStarted = TRUE;
    S.ConsoleFlags[0] = 1;
  }
}

EFI_STATUS EFIAPI RegisterConsoleNotifications(VOID) {
  if (Bs() == NULL) return EFI_NOT_READY;
  PostServicesState &S = gPostServices;
  UINTN Registered = 0;
  for (UINTN I = 0; I < POST_NOTIFY_RECORD_COUNT; I++) {
    POST_NOTIFY_RECORD &R = S.Records[I];
    if (R.Event != NULL) continue;  // registered before
    R.Bit = kRecords[I].Bit;
    R.Protocol = kRecords[I].Protocol;
    R.NeedsDevicePath = kRecords[I].NeedsDevicePath;
    R.CopyTo = R.Bit == CONSOLE_READY_GRAPHICS_OUTPUT ? (VOID **)&gTextScreen.GraphicsOutput : NULL;
    // A record whose event cannot be made is left out.
    if (!EFI_ERROR(WatchProtocol(&R.Protocol, OnConsoleProtocolArrival, &R, &R.Event, &R.Registration))) Registered++;
  }
  EFI_STATUS Status = EFI_SUCCESS;
  if (S.GraphicsOutputEvent == NULL) {
    EFI_GUID Gop = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
    VOID *Registration = NULL;
    Status = WatchProtocol(&Gop, RefindGraphicsOutput, NULL, &S.GraphicsOutputEvent, &Registration);
  }
  DebugLog(EFI_ERROR(Status) ? DEBUG_ERROR : DEBUG_INFO,
           "RegisterConsoleNotifications: %d console arrival notifications registered: %r\n", (INT32)Registered,
           Status);
  return Status;
}

VOID EFIAPI UnregisterConsoleNotifications(VOID) {
  PostServicesState &S = gPostServices;
  for (UINTN I = 0; I < POST_NOTIFY_RECORD_COUNT; I++) {
    if (S.Records[I].Event != NULL && Bs() != NULL) LOG_IF_FAILED(Bs()->CloseEvent(S.Records[I].Event));
    S.Records[I] = POST_NOTIFY_RECORD{};
  }
  if (S.GraphicsOutputEvent != NULL && Bs() != NULL) LOG_IF_FAILED(Bs()->CloseEvent(S.GraphicsOutputEvent));
  S.GraphicsOutputEvent = NULL;
  S.ConsoleReadyMask = 0;
  S.ConsoleStarted = FALSE;
}

VOID EFIAPI StartConsoleOnce(VOID) {
  PostServicesState &S = gPostServices;
  if (S.ConsoleStarted) return;
  ConsoleInit();
  OnConsoleStarted();
  S.ConsoleStarted = TRUE;
  S.ConsoleFlags[0] = 1;
}

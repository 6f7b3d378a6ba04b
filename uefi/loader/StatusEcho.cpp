#include "StatusEcho.h"

#include "Console.h"
#include "Runtime.h"
#include "efi/protocols/RscHandler.h"
#include "efi/protocols/SerialIo.h"

namespace {

struct EchoState {
  EFI_RSC_HANDLER_PROTOCOL *Handler;
  EFI_SERIAL_IO_PROTOCOL *Serial;  // NULL: the console
  BOOLEAN Registered;
  BOOLEAN Busy;  // a report made while one is being written is not echoed
  UINTN Count;
};
EchoState gEcho;

const EFI_GUID kDebugDataGuid = EFI_STATUS_CODE_DATA_TYPE_DEBUG_GUID;

// Writes text to the serial port with "\n" as "\r\n", or to the console.
VOID EchoWrite(const CHAR8 *Text, UINTN Length) {
  if (gEcho.Serial == NULL) {
    LoaderWrite(Text, Length);
    return;
  }
  UINTN Start = 0;
  for (UINTN I = 0; I <= Length; I++) {
    if (I < Length && Text[I] != '\n') continue;
    UINTN Size = I - Start;
    if (Size != 0) gEcho.Serial->Write(gEcho.Serial, &Size, (VOID *)(Text + Start));
    if (I < Length) {
      static const CHAR8 kLineEnd[] = "\r\n";
      UINTN EndSize = 2;
      gEcho.Serial->Write(gEcho.Serial, &EndSize, (VOID *)kLineEnd);
    }
    Start = I + 1;
  }
}

// A debug report is the data header, the 32-bit error level, then the text;
// the text is shown up to its terminator or the end of the data.
EFI_STATUS EFIAPI EchoDebugReport(EFI_STATUS_CODE_TYPE CodeType, EFI_STATUS_CODE_VALUE, UINT32, EFI_GUID *,
                                  EFI_STATUS_CODE_DATA *Data) {
  if ((CodeType & EFI_STATUS_CODE_TYPE_MASK) != EFI_DEBUG_CODE || Data == NULL || gEcho.Busy) return EFI_SUCCESS;
  if (Data->HeaderSize < sizeof(EFI_STATUS_CODE_DATA) || Data->Type != kDebugDataGuid || Data->Size <= sizeof(UINT32))
    return EFI_SUCCESS;
  const CHAR8 *Text = (const CHAR8 *)Data + Data->HeaderSize + sizeof(UINT32);
  UINTN Max = Data->Size - sizeof(UINT32), Length = 0;
  while (Length < Max && Text[Length] != 0) Length++;
  gEcho.Busy = TRUE;
  static const CHAR8 kPrefix[] = "debug: ";
  EchoWrite(kPrefix, sizeof kPrefix - 1);
  EchoWrite(Text, Length);
  if (Length == 0 || Text[Length - 1] != '\n') EchoWrite("\n", 1);
  gEcho.Count++;
  gEcho.Busy = FALSE;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS StatusEchoStart(VOID) {
  if (gEcho.Registered) return EFI_SUCCESS;
  EFI_GUID Guid = EFI_RSC_HANDLER_PROTOCOL_GUID;
  EFI_STATUS Status = gUefiRuntime.BootServices->LocateProtocol(&Guid, NULL, (VOID **)&gEcho.Handler);
  if (EFI_ERROR(Status) || gEcho.Handler == NULL) return EFI_NOT_FOUND;
  EFI_GUID SerialGuid = EFI_SERIAL_IO_PROTOCOL_GUID;
  if (EFI_ERROR(gUefiRuntime.BootServices->LocateProtocol(&SerialGuid, NULL, (VOID **)&gEcho.Serial)))
    gEcho.Serial = NULL;
  // TPL_CALLBACK: the console may be written there, and the report is
  // delivered before the reporting call returns to code at a lower TPL.
  Status = gEcho.Handler->Register(EchoDebugReport, TPL_CALLBACK);
  if (!EFI_ERROR(Status)) gEcho.Registered = TRUE;
  return Status;
}

VOID StatusEchoStop(VOID) {
  if (!gEcho.Registered) return;
  gEcho.Handler->Unregister(EchoDebugReport);
  gEcho.Registered = FALSE;
}

UINTN StatusEchoCount(VOID) { return gEcho.Count; }

#include "engine/core/DebugLog.h"

#include "efi/protocols/StatusCode.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"

namespace {

// One report: the status-code data header, the error level, then the text.
struct DebugRecord {
  EFI_STATUS_CODE_DATA Header;
  UINT32 ErrorLevel;
  CHAR8 Text[DEBUG_BUFFER_SIZE];
};

// Ends an overlong line with the overflow text, so the cut is visible.
VOID MarkOverflow(CHAR8 *Text) {
  static const CHAR8 kOverflow[] = DEBUG_OVERFLOW_TEXT;
  CopyMem(Text + DEBUG_BUFFER_SIZE - sizeof kOverflow, kOverflow, sizeof kOverflow);
}

}  // namespace

EFI_STATUS EFIAPI VDebugLog(UINT32 ErrorLevel, const CHAR8 *Format, VA_LIST Marker) {
  if (Bs() == NULL || Format == NULL) return EFI_NOT_FOUND;
  // Located for every line: the protocol may arrive or leave at any time.
  EFI_GUID Guid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;
  EFI_STATUS_CODE_PROTOCOL *StatusCode = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&StatusCode)) || StatusCode == NULL ||
      StatusCode->ReportStatusCode == NULL)
    return EFI_NOT_FOUND;

  DebugRecord Record;
  UINTN Full = 0;
  UINTN Length = AsciiVPrintToBufferEx(Record.Text, sizeof Record.Text, Format, Marker, &Full);
  if (Full >= sizeof Record.Text) {
    MarkOverflow(Record.Text);
    Length = sizeof Record.Text - 1;
  }
  Record.Header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  Record.Header.Size = (UINT16)(sizeof Record.ErrorLevel + Length + 1);
  Record.Header.Type = EFI_STATUS_CODE_DATA_TYPE_DEBUG_GUID;
  Record.ErrorLevel = ErrorLevel;
  return StatusCode->ReportStatusCode(EFI_DEBUG_CODE, DEBUG_STATUS_CODE_VALUE, 0, NULL, &Record.Header);
}

EFI_STATUS EFIAPI DebugLog(UINT32 ErrorLevel, const CHAR8 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  EFI_STATUS Status = VDebugLog(ErrorLevel, Format, Marker);
  VA_END(Marker);
  return Status;
}

VOID EFIAPI LogIfFailed(EFI_STATUS Status, const CHAR8 *Site, const CHAR8 *Call) {
  if (!EFI_ERROR(Status)) return;
  DebugLog(DEBUG_ERROR, "%a: %a: %r\n", Site, Call, Status);  // NULL prints as "(null)"
}

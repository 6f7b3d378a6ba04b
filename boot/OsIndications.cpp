// Driver start's board handler: the POST message area put back to the text
// console's 80 x 24 and the operating system's request to boot into setup.
#include "boot/BoardHooks.h"
#include "boot/BootFlow.h"
#include "boot/Handshake.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "textui/PostMessage.h"

namespace {

#define OS_INDICATIONS_BOOT_TO_FW_UI 0x0000000000000001ULL
#define POST_AREA_BOTTOM 24
#define POST_AREA_RIGHT 80

}  // namespace

EFI_STATUS EFIAPI HandleOsIndications(VOID) {
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  // 1.
  UINT64 Supported = OS_INDICATIONS_BOOT_TO_FW_UI;
  EFI_STATUS Status = Rt()->SetVariable((CHAR16 *)u"OsIndicationsSupported", &Global,
                                        EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                                        sizeof Supported, &Supported);
  if (EFI_ERROR(Status)) return Status;
  // 2.
  UINT64 Indications = 0;
  UINT32 Attributes = 0;
  UINTN Size = sizeof Indications;
  Status = Rt()->GetVariable((CHAR16 *)u"OsIndications", &Global, &Attributes, &Size, &Indications);
  if (Status == EFI_NOT_FOUND) {
    Indications = 0;
    LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"OsIndications", &Global,
                                    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                        EFI_VARIABLE_RUNTIME_ACCESS,
                                    sizeof Indications, &Indications));
    return EFI_SUCCESS;
  }
  // A variable longer than eight bytes is not this request; it is left as it is.
  if (EFI_ERROR(Status) || !(Indications & OS_INDICATIONS_BOOT_TO_FW_UI)) return EFI_SUCCESS;
  DebugLog(DEBUG_INFO, "OsIndications asks for the firmware's setup\n");
  WriteBootFlowVariable(BOOT_FLOW_FIRMWARE_UI);
  Indications &= ~OS_INDICATIONS_BOOT_TO_FW_UI;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"OsIndications", &Global, Attributes, Size, &Indications));
  return EFI_SUCCESS;
}

VOID EFIAPI ResetPostScreenState(VOID) {
  PostMessageState &P = gPostMessage;
  P.PostMessageBottom = POST_AREA_BOTTOM;
  P.PostMessageRight = POST_AREA_RIGHT;
  P.PostMessageTop = 0;
  P.PostMessageLeft = 0;
  P.PostCursorRow = 0;
  P.PostCursorColumn = 0;
  LOG_IF_FAILED(HandleOsIndications());
}

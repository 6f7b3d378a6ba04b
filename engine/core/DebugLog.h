// The driver's debug log: ASCII lines reported as debug status codes through
// the status-code runtime protocol, which a serial console or a trace shows.
// Nothing is logged while that protocol is absent.
#pragma once
#include "efi/Efi.h"
#include "efi/VarArgs.h"

// Error levels carried with each line.
#define DEBUG_INIT 0x00000001U
#define DEBUG_WARN 0x00000002U
#define DEBUG_INFO 0x00000040U
#define DEBUG_ERROR 0x80000000U

// The text buffer of one line; a longer line is cut and ends with
// DEBUG_OVERFLOW_TEXT.
#define DEBUG_BUFFER_SIZE 2008
#define DEBUG_OVERFLOW_TEXT "... DEBUG BUFFER OVERFLOW!!!"

// The status-code value of the reports: a boot-service driver's unspecified
// debug code.
#define DEBUG_STATUS_CODE_VALUE 0x03050000U

// Formats one line (directives of engine/core/Print.h, %r for a status name) and
// reports it. Returns EFI_NOT_FOUND when there is no status-code protocol,
// else the protocol's status.
EFI_STATUS EFIAPI DebugLog(UINT32 ErrorLevel, const CHAR8 *Format, ...);
EFI_STATUS EFIAPI VDebugLog(UINT32 ErrorLevel, const CHAR8 *Format, VA_LIST Marker);

// For a call whose status the caller has no use for (a clean-up, a
// best-effort write, a notification): logs a failed Status at DEBUG_ERROR as
// "Site: Call: status", so that no failure goes unseen. Success is silent.
VOID EFIAPI LogIfFailed(EFI_STATUS Status, const CHAR8 *Site, const CHAR8 *Call);
// Makes Call and logs its failure, naming the calling function and the call.
#define LOG_IF_FAILED(Call) LogIfFailed((Call), __func__, #Call)

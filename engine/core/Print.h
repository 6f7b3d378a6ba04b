// Formatted printing into caller buffers, UTF-16 and ASCII.
//
// Size counts characters, the terminator included; 0 means no limit. The text
// is cut to fit and always terminated (when Size is at least 1); nothing is
// written past Size characters. The result is the number of characters
// written, the terminator not counted.
//
// Directives: %[-][0][width|*][.precision][l]type
//   d i u  decimal (INT32/UINT32; with l, 64-bit)
//   x X    hexadecimal, lower or upper case (UINT32; with l, 64-bit)
//   c      one character (passed as an int)
//   s      a string of the format's own width (CHAR16 * in PrintToBuffer,
//          CHAR8 * in AsciiPrintToBuffer)
//   S      a CHAR16 * string;   a  a CHAR8 * string
//   g      an EFI_GUID *, as 8-4-4-4-12 upper-case hexadecimal digits
//   r      an EFI_STATUS, as its name ("Success", "Not Found", ...)
//   p      a pointer, 16 hexadecimal digits
//   %      a percent sign
// A NULL string prints "(null)". Characters beyond ASCII print as '?' in the
// ASCII variants. An unknown directive is printed as it stands.
#pragma once
#include "efi/Efi.h"
#include "efi/VarArgs.h"

UINTN EFIAPI PrintToBuffer(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...);
UINTN EFIAPI VPrintToBuffer(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, VA_LIST Marker);
UINTN EFIAPI AsciiPrintToBuffer(CHAR8 *Buffer, UINTN Size, const CHAR8 *Format, ...);
UINTN EFIAPI AsciiVPrintToBuffer(CHAR8 *Buffer, UINTN Size, const CHAR8 *Format, VA_LIST Marker);

// The number of characters the whole text takes, the terminator not counted,
// so a caller can allocate exactly (length + 1) characters.
UINTN EFIAPI PrintLength(const CHAR16 *Format, ...);
UINTN EFIAPI AsciiPrintLength(const CHAR8 *Format, ...);

// As AsciiVPrintToBuffer, also giving the length the whole text would take,
// so a caller can tell that it was cut (*FullLength >= Size when Size > 0).
UINTN EFIAPI AsciiVPrintToBufferEx(CHAR8 *Buffer, UINTN Size, const CHAR8 *Format, VA_LIST Marker, UINTN *FullLength);

// The name that %r prints: "Success", "Invalid Parameter", ...; NULL for a
// status without a name (%r prints those as 0x followed by the hex value).
const CHAR8 *EFIAPI StatusName(EFI_STATUS Status);

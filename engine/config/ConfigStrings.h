// Configuration strings: setup variables that live in other drivers' varstores
// are read and written as HII configuration strings, through HII Config
// Routing or, for name/value stores, the owning driver's Config Access.
//
//   header    GUID=<32 hex, memory order>&NAME=<4 hex per character>&PATH=<device path bytes>
//   request   header&OFFSET=<hex>&WIDTH=<hex>       (buffer store)
//             header&<name>                         (name/value store)
//   response  request&VALUE=<little-endian hex>     (buffer store)
//             header&<name>=<value>&                (name/value store)
//
// Header digits are written in lower case, values in upper case; both cases
// are read. Answers from drivers are untrusted: every parse stays inside the
// string it is given.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/protocols/HiiConfigAccess.h"
#include "engine/store/VariableStore.h"

// Reads *Width bytes at Offset of a variable through configuration strings
// into a new pool buffer (the caller frees it). *Width comes back as the size
// of the buffer: the requested width, or more when the answer held more.
// EFI_INVALID_PARAMETER for missing arguments; EFI_NOT_FOUND for an answer
// that is not a configuration of the variable; the routing's status.
// Runs Call (a call into another driver's configuration) with
// ConfigCallbackActive set, restoring its earlier state.
template <class F>
EFI_STATUS InsideConfigCall(F Call) {
  BOOLEAN Saved = gVariableStore.ConfigCallbackActive;
  gVariableStore.ConfigCallbackActive = TRUE;
  EFI_STATUS Status = Call();
  gVariableStore.ConfigCallbackActive = Saved;
  return Status;
}

// The driver handle that installed an HII package list, and that driver's
// Config Access protocol.
EFI_STATUS EFIAPI GetHiiHandleDriver(EFI_HII_HANDLE HiiHandle, EFI_HANDLE *Driver);
EFI_STATUS EFIAPI GetHiiHandleConfigAccess(EFI_HII_HANDLE HiiHandle, EFI_HII_CONFIG_ACCESS_PROTOCOL **Access);

EFI_STATUS EFIAPI ReadNameValueVariable(const VARIABLE_INFO *Info, VOID **Buffer, UINT64 Offset, UINT64 *Width);
// Decodes the value of an answer: the digits after "&<ValueName>=" for a
// name/value store, after the first "&VALUE=" for a buffer store (ValueName
// NULL). *Width: in, the bytes expected (a name/value value of more than 8
// is read as characters); out, the size of the new buffer. EFI_NOT_FOUND for
// an answer that fails ValidateConfigString or holds no value.
EFI_STATUS EFIAPI ParseConfigAnswer(const CHAR16 *Answer, const CHAR16 *ValueName, VOID **Buffer, UINT64 *Width);
// Writes Width bytes of Data at offset 0 of the variable through HII Config
// Routing. A write to the network driver's "UndiNVData" store reports success
// and does nothing.
EFI_STATUS EFIAPI WriteNameValueVariable(const VARIABLE_INFO *Info, const VOID *Data, UINT64 Width);

// The configuration header of a variable in a new pool string; *Size its
// bytes with the terminator. The owning driver comes from the variable's HII
// handle.
EFI_STATUS EFIAPI GetConfigHeader(const VARIABLE_INFO *Info, CHAR16 **Header, UINTN *Size);
// Writes the header for Guid and Name of the driver on DriverHandle into
// Buffer. *Size: in, the buffer's bytes; out, the bytes needed (EFI_BUFFER_TOO_SMALL
// when they exceed the buffer): (device-path bytes + 2 x name characters) x 4 + 100.
EFI_STATUS EFIAPI BuildConfigHeader(CHAR16 *Buffer, UINTN *Size, const EFI_GUID *Guid, const CHAR16 *Name,
                                    EFI_HANDLE DriverHandle);
// Appends "&OFFSET=<offset>&WIDTH=<width>" to the pool string *Request, which
// is replaced by a longer one; *Size gets its bytes.
EFI_STATUS EFIAPI AppendOffsetWidth(CHAR16 **Request, UINTN *Size, UINT64 Offset, UINT64 Width);
// EFI_SUCCESS when Answer begins with "GUID=" and then holds "&NAME=" and
// "&PATH=" (and for a buffer store "&OFFSET=", "&WIDTH=", "&VALUE="), each
// after the one before; EFI_NOT_FOUND otherwise.
EFI_STATUS EFIAPI ValidateConfigString(const CHAR16 *Answer, BOOLEAN NameValue);

// Text forms of values. Each writes into Out, which must have room for the
// digits and a terminator, and returns the number of digits.
UINTN EFIAPI BytesToLowerHex(const VOID *Data, UINTN Size, CHAR16 *Out);  // memory order
UINTN EFIAPI NameToHex(const CHAR16 *Name, CHAR16 *Out);                  // 4 digits per character
UINTN EFIAPI ValueToUpperHex(const VOID *Data, UINTN Size, CHAR16 *Out);  // little-endian number
// A name/value value: at most 8 bytes as a little-endian number, a longer one
// as 4 digits per UTF-16 character (Size rounded up to whole characters).
UINTN EFIAPI NameValueToHex(const VOID *Data, UINTN Size, CHAR16 *Out);
// Decodes the hex digits at Hex (up to the first non-digit, at most Digits of
// them) as a little-endian number into Size bytes of Out (zero-filled).
// Returns the digits read.
UINTN EFIAPI DecodeHexNumber(const CHAR16 *Hex, UINTN Digits, VOID *Out, UINTN Size);
// Decodes 4-digit groups into UTF-16 characters; an incomplete last group is
// dropped. Returns the bytes written.
UINTN EFIAPI DecodeHexCharacters(const CHAR16 *Hex, UINTN Digits, VOID *Out, UINTN Size);
// The number of hex digits at Hex.
UINTN EFIAPI HexDigitRun(const CHAR16 *Hex);

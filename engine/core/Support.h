// Support routines shared by the engine, the boot code and the board code:
// variables into new buffers, phase signals, buffer growth, device paths and
// UTF-16 strings. Every buffer returned here is pool that the caller frees.
#pragma once
#include "efi/Efi.h"

// Reads a variable into a new zeroed buffer one byte longer than its data, so
// that text data is terminated. *Size gets the data size (0 when nothing is
// returned). Attributes, when given, receive the variable's attributes, also
// when the second read fails. NULL when the variable does not exist, cannot be
// read or the pool is exhausted.
VOID *EFIAPI GetVariableAlloc(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size);

// Tells the listeners of Guid about a phase: installs a NULL interface of that
// GUID on a new handle and uninstalls it at once. Always EFI_SUCCESS.
EFI_STATUS EFIAPI SignalGuidEvent(const EFI_GUID *Guid);

// A new zeroed buffer of NewSize bytes holding the first min(OldSize, NewSize)
// bytes of Old, which is freed. NULL when the pool is exhausted; Old is then kept.
VOID *EFIAPI ReallocateBuffer(VOID *Old, UINTN OldSize, UINTN NewSize);

// Bytes of a device path up to and including its end node; 0 for NULL or for a
// malformed path (a node shorter than its header, or a path longer than
// MAX_DEVICE_PATH_SIZE bytes).
#define MAX_DEVICE_PATH_SIZE 0x100000
UINTN EFIAPI GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path);
// The same for a path that must end within Limit bytes (a path read from a
// variable); 0 when it does not.
UINTN EFIAPI GetDevicePathSizeBounded(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN Limit);
// A new path: First without its end node followed by Second with its end node.
// With one missing, a copy of the other; with both missing, a lone end node.
// NULL for a malformed path or an exhausted pool.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI EngineAppendDevicePath(const EFI_DEVICE_PATH_PROTOCOL *First,
                                                        const EFI_DEVICE_PATH_PROTOCOL *Second);
// A media file-path node holding FileName, then an end node; with a device
// handle, that handle's device path followed by the node. NULL when the name
// does not fit a node or the pool is exhausted.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI BuildFileDevicePath(EFI_HANDLE Device, const CHAR16 *FileName);

// UTF-16 strings. NULL counts as the empty string where a string is read.
UINTN EFIAPI StrLen(const CHAR16 *String);
UINTN EFIAPI StrSize(const CHAR16 *String);  // bytes with the terminator
UINTN EFIAPI AsciiStrLen(const CHAR8 *String);
// Appends Source to the string in Destination, which must have room for both.
VOID EFIAPI AppendString(CHAR16 *Destination, const CHAR16 *Source);
// The same within a destination of DestinationChars characters: appends
// nothing and returns EFI_BUFFER_TOO_SMALL when the result would not fit.
EFI_STATUS EFIAPI AppendStringBounded(CHAR16 *Destination, UINTN DestinationChars, const CHAR16 *Source);
// 0 when the first Count characters agree (or both strings end together before
// that); else the difference of the first differing characters.
INTN EFIAPI CompareStringN(const CHAR16 *A, const CHAR16 *B, UINTN Count);
// The first position of Sub in String, or NULL; an empty Sub matches at the start.
CHAR16 *EFIAPI FindSubString(const CHAR16 *String, const CHAR16 *Sub);
// Overwrites the string with zeros, frees it and clears the pointer (for
// entered passwords); nothing when the pointer is NULL.
VOID EFIAPI ZeroFreeString(CHAR16 **String);

// Notify function that sets the byte at Context to 1.
VOID EFIAPI SetFlagCallback(EFI_EVENT Event, VOID *Context);

// Does nothing and returns 0: the do-nothing operation of hook groups,
// protocol instances and method tables.
UINTN EFIAPI ReturnZero(VOID *Argument);

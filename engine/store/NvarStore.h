// The reader of the NVAR store format, the format of the StdDefaults and
// MfgDefaults variables that the firmware build writes.
//
// An image is a run of records from its start and a GUID table at its end that
// grows downwards (GUID index i is the 16 bytes that end 16 x i bytes before
// the image's end). A record:
//
//   0   "NVAR"
//   4   UINT16 size of the whole record
//   6   UINT24 next: offset to the next version of the variable, 0xFFFFFF none
//   9   attributes (NVAR_ATTRIBUTE_*)
//   10  GUID index (1 byte) or the GUID (16 bytes); absent in a data-only record
//   ..  name, zero-terminated, ASCII or UTF-16; absent in a data-only record
//   ..  data
//   ..  extended header: flags, ..., UINT16 its size (the record's last two bytes)
//
// The image comes from NVRAM and is untrusted: a record that does not hold
// together is skipped as far as its size field allows, and nothing is read
// outside the image.
#pragma once
#include "efi/Efi.h"

#define NVAR_SIGNATURE SIGNATURE_32('N', 'V', 'A', 'R')
#define NVAR_HEADER_SIZE 10
#define NVAR_NO_NEXT 0xFFFFFFU

#define NVAR_ATTRIBUTE_ASCII_NAME 0x02
#define NVAR_ATTRIBUTE_GUID 0x04
#define NVAR_ATTRIBUTE_DATA_ONLY 0x08
#define NVAR_ATTRIBUTE_EXT_HEADER 0x10
#define NVAR_ATTRIBUTE_VALID 0x80
#define NVAR_EXT_CHECKSUM 0x01

// The reader's working record for one image.
struct NVAR_STORE {
  const UINT8 *Start;
  UINTN Size;
  const UINT8 *GuidTable;  // End - 16
  const UINT8 *End;
  const UINT8 *First;  // the first valid record
};

// Sets up a descriptor over Size bytes at Image with the first record at
// FirstOffset. The first valid record becomes First; without any, and with a
// malformed record at the offset, the image counts as empty.
VOID EFIAPI NvarInitStore(NVAR_STORE *Store, const VOID *Image, UINTN Size, UINTN FirstOffset);
// True when the record at Record holds together inside the image: signature,
// attributes, size, next link and (when it has one) its checksum.
BOOLEAN EFIAPI NvarIsValid(const UINT8 *Record, const NVAR_STORE *Store);
// The first record that holds together, is marked valid and is not data-only.
const UINT8 *EFIAPI NvarFirstValid(const NVAR_STORE *Store);
// The next such record after Record; NULL at the end or at a size field that
// does not allow stepping on.
const UINT8 *EFIAPI NvarNextValid(const UINT8 *Record, const NVAR_STORE *Store);
// True when the record's name equals Name and its GUID equals Guid;
// *NameLength gets the name's bytes with the terminator.
BOOLEAN EFIAPI NvarMatch(const UINT8 *Record, const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameLength,
                         const NVAR_STORE *Store);
// The first valid record of Name and Guid, in image order; NULL when none.
const UINT8 *EFIAPI NvarFind(const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameLength, const NVAR_STORE *Store);
// The data of the latest version of the variable whose first record is
// Record (the last record of its chain of next links); NULL when that record's
// data cannot be found inside it.
const UINT8 *EFIAPI NvarGetData(const UINT8 *Record, UINTN NameLength, UINTN *DataSize, const NVAR_STORE *Store);
// GetVariable over the image: EFI_INVALID_PARAMETER without a name, GUID or
// size, or without a buffer for a non-zero size; EFI_NOT_FOUND; else the data
// size in *Size and EFI_BUFFER_TOO_SMALL when it exceeds the caller's.
EFI_STATUS EFIAPI NvarGetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINTN *Size, VOID *Buffer,
                                  const NVAR_STORE *Store);

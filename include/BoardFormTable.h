// The board-form table: what a board's setup drivers carry, written at build
// time by tools/boardforms (x900boardforms) from the board's formsets and
// read by the loader that installs those drivers on real firmware. Per
// driver its vendor device-path GUID, its HII package list and its variable
// stores with their default bytes.
//
//   header | DriverCount driver records | StoreCount store records | data
//
// Every offset counts from the table's first byte; the package lists and the
// defaults lie in the data part. A reader checks each offset and size against
// the table's size before it touches the bytes.
#pragma once
#include "efi/Base.h"

#define BOARD_FORM_TABLE_SIGNATURE SIGNATURE_32('X', '9', 'F', 'T')
#define BOARD_FORM_TABLE_VERSION 1

// Characters of a driver's name and of a store's name, NUL included.
#define BOARD_FORM_DRIVER_NAME_CHARS 16
#define BOARD_FORM_STORE_NAME_CHARS 40

typedef struct {
  UINT32 Signature;
  UINT16 Version;
  UINT16 DriverCount;
  UINT32 StoreCount;
  UINT32 Size;  // the whole table
} BOARD_FORM_TABLE_HEADER;

typedef struct {
  EFI_GUID VendorGuid;  // the vendor node of the driver's device path; also the package list's GUID
  CHAR8 Name[BOARD_FORM_DRIVER_NAME_CHARS];
  UINT32 PackageListOffset;
  UINT32 PackageListSize;
  UINT32 FirstStore;  // index of its first store record
  UINT32 StoreCount;
} BOARD_FORM_DRIVER_RECORD;

// Buffer and EFI stores are the UEFI variable of their name and GUID; a
// name/value store has one record per value, each the UEFI variable named
// after the value under the store's GUID.
#define BOARD_FORM_STORE_BUFFER 0
#define BOARD_FORM_STORE_EFI 1
#define BOARD_FORM_STORE_NAME_VALUE 2

typedef struct {
  EFI_GUID Guid;
  UINT32 Kind;
  UINT32 Attributes;
  UINT32 Size;            // of the store, or of the one value
  UINT32 DefaultsOffset;  // Size bytes: the standard defaults of the forms' questions
  CHAR16 Name[BOARD_FORM_STORE_NAME_CHARS];
} BOARD_FORM_STORE_RECORD;

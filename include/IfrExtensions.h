// IFR definitions of this system that the UEFI headers do not carry: the GUID
// opcodes the form parser reads (formset class and subclass, the switch look
// of a checkbox), which the IFR builder of the firmware build writes.
#pragma once
#include "SetupGuids.h"
#include "efi/Hii.h"

// GUID opcode whose byte at offset 18 is an extended opcode: 3 gives the
// formset's class and 4 its subclass (a UINT16 at offset 19). The parser reads
// the extended opcode whatever the GUID; the board's formsets use this one.
#define X900_IFR_EXTENSION_GUID \
  { 0xF0E2CBDD, 0x4004, 0x47CA, { 0x94, 0x52, 0xBE, 0x41, 0x9E, 0x36, 0x8A, 0x62 } }
#define X900_IFR_EXT_CLASS 0x03
#define X900_IFR_EXT_SUBCLASS 0x04

// A GUID opcode with SWITCH_CHECKBOX_GUID inside a CHECKBOX's scope shows
// the checkbox as a switch.

#pragma pack(push, 1)

struct X900_IFR_GUID_CLASS {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;  // X900_IFR_EXT_CLASS
  UINT16 Class;
};

struct X900_IFR_GUID_SUBCLASS {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;  // X900_IFR_EXT_SUBCLASS
  UINT16 SubClass;
};

#pragma pack(pop)

static_assert(sizeof(X900_IFR_GUID_CLASS) == 21 && __builtin_offsetof(X900_IFR_GUID_CLASS, Class) == 19,
              "class GUID opcode layout");
static_assert(sizeof(X900_IFR_GUID_SUBCLASS) == 21, "subclass GUID opcode layout");

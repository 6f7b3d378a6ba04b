// Option lists that the build cannot know: the boot options, the driver
// options, the devices of the current legacy group and the platform
// languages. For a question that lists them the engine writes the ONE_OF
// option opcodes at run time into a buffer of its own (the option space),
// with texts added to the question's HII package. Also the text that names a
// device from the messaging nodes of its device path.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"

// One generated option takes at most this many bytes of the option space.
#define OPTION_SLOT_SIZE 28
// Flags of a generated option: every entry, and the one selected.
#define GENERATED_OPTION_FLAGS 0x01
#define GENERATED_OPTION_SELECTED 0x11
// The system's own "Disabled".
#define STRING_ID_DISABLED 6

// The longest device description, terminator included (102 bytes).
#define DEVICE_DESCRIPTION_CHARS 51
// The drive identify table: records of two drives' identify data.
#define IDENTIFY_RECORD_SIZE 1045
#define IDENTIFY_ODD_DRIVE_OFFSET 21
#define IDENTIFY_EVEN_DRIVE_OFFSET 533
#define IDENTIFY_DATA_SIZE 512

// The string ids of one option list's names in one package.
struct OptionNameCache {
  UINT16 *Ids;  // HII_STRING_ID_NONE: none yet
  UINT32 Count;
  EFI_HII_HANDLE Handle;  // the package the ids belong to
};

// An option space the engine made, freed when the control gets a new one.
struct OptionSpaceRecord {
  UINT8 *Buffer;
  UINTN Size;
};

struct SpecialOptionsState {
  OptionNameCache BootNames;
  OptionNameCache DriverNames;
  UINT16 *LanguageNameIds;  // per language of the table, in the own package
  UINTN LanguageNameCount;
  OptionSpaceRecord *Spaces;
  UINTN SpaceCount;
  // "Disabled" added to the package of the last list built outside the own package.
  EFI_HII_HANDLE DisabledHandle;
  UINT16 DisabledId;
};
extern SpecialOptionsState gSpecialOptions;

// A new buffer holding a copy of the control's condition opcodes and of its
// opcode, room for OptionCount options of OPTION_SLOT_SIZE bytes and an END;
// the control's condition and opcode pointers move into it (a space made
// before for the control is freed). Returns the copied opcode, whose options
// are to follow it; NULL when the control has no opcode or the pool is
// exhausted, and the control is then left as it was.
UINT8 *EFIAPI MakeOptionSpace(UINTN OptionCount, CONTROL_INFO *Control);
// Frees every option space (driver clean-up, tests). Controls that still
// point into one must not be used afterwards.
VOID EFIAPI FreeOptionSpaces(VOID);
// Frees the spaces and the name caches.
VOID EFIAPI ResetSpecialOptions(VOID);

// The options of the boot or driver option list, in list order, and a last
// "Disabled" with the list's disabled marker; the entry at Selected is
// flagged as selected. EFI_NOT_READY without the list, EFI_OUT_OF_RESOURCES
// when no space can be made (the control is left as it was).
EFI_STATUS EFIAPI BuildBootOrderOptions(CONTROL_INFO *Control, UINTN Selected);
EFI_STATUS EFIAPI BuildDriverOrderOptions(CONTROL_INFO *Control, UINTN Selected);
// The devices of the current legacy group by BBS index, then "Disabled". A
// ONE_OF's variable offset moves to the group's entries in the legacy order.
// EFI_NOT_READY without a group, EFI_BAD_BUFFER_SIZE when the offset would
// not fit the opcode.
EFI_STATUS EFIAPI BuildLegacyGroupOptions(CONTROL_INFO *Control, UINTN Selected);
// One option per platform language (value: its index) named in the system's
// own package, to which the control then belongs.
EFI_STATUS EFIAPI BuildLanguageOptions(CONTROL_INFO *Control);

// The string id of a boot (driver) option's name in a package: cached and
// kept up to date for the package of the last list built while no setup
// value has changed, else newly added. HII_STRING_ID_NONE when the option
// does not exist or its name cannot be added.
UINT16 EFIAPI GetBootOptionNameId(EFI_HII_HANDLE Handle, UINTN Index);
UINT16 EFIAPI GetDriverOptionNameId(EFI_HII_HANDLE Handle, UINTN Index);

// The control's condition opcode that tests a special control's variable,
// and that variable's index in *VarIndex; NULL when it has none.
const UINT8 *EFIAPI FindSpecialCondition(CONTROL_INFO *Control, UINT32 *VarIndex);

// A new text naming the device on Handle by the last messaging node of its
// device path that has a description, or NULL. DriveIndex (from 1) picks the
// drive's identify data in IdentifyTable (TableSize bytes, may be NULL),
// which tells an ATAPI node on a Serial ATA drive. At most 50 characters.
CHAR16 *EFIAPI GetDevicePathDescription(EFI_HANDLE Handle, UINTN DriveIndex, const UINT8 *IdentifyTable,
                                        UINTN TableSize);
// The same for a device path in memory of at most PathSize bytes.
CHAR16 *EFIAPI DescribeDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN PathSize, UINTN DriveIndex,
                                  const UINT8 *IdentifyTable, UINTN TableSize);

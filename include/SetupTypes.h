// Records of the setup-data blob and the run-time tables built from it: the
// blob header, the setup screen header, the page, control and variable
// records, the offset tables that frame them, and the fixed variable indices.
//
// The layouts are a file format (the firmware build writes them into the
// driver's firmware file), little-endian, with every record at the offsets
// given in the comments.
#pragma once
#include "efi/Base.h"
#include "efi/Hii.h"
#include "efi/protocols/GraphicsOutput.h"

// Subtype GUID of the freeform section that holds the blob.
#define SETUP_DATA_BLOB_SECTION_GUID                                               \
  {                                                                                \
    0xFE612B72, 0x203C, 0x47B1, { 0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71 } \
  }

// The blob header. The first 20 bytes and the word at 36 are the build's own;
// the engine reads none of them.
struct SETUP_DATA_BLOB_HEADER {
  UINT8 BuildInfo[20];
  EFI_GUID MainFormsetGuid;  // given to the main page of links
  UINT32 Reserved36;
  UINT32 ScreenHeaderOffset;
  UINT32 PageListOffset;
  UINT32 ControlTableOffset;
  UINT32 VariableListOffset;
  UINT32 FormsetLengthTableOffset;  // its size is SpecialControlListOffset minus this
  UINT32 SpecialControlListOffset;
  UINT32 FormsetGuidListOffset;
};
static_assert(sizeof(SETUP_DATA_BLOB_HEADER) == 68, "blob header layout");
static_assert(__builtin_offsetof(SETUP_DATA_BLOB_HEADER, ScreenHeaderOffset) == 40, "blob header layout");

// What the generator writes into BuildInfo; informative only.
#define SETUP_DATA_BLOB_SIGNATURE SIGNATURE_64('X', '9', '0', '0', 'B', 'L', 'O', 'B')
#define SETUP_DATA_BLOB_VERSION 1

struct SETUP_SCREEN_HEADER {
  UINT8 Reserved[8];
  UINT16 TitleStringId;    // start-up forces 3
  UINT16 VersionStringId;  // start-up forces 4
  UINT16 ExtraStringId;    // not shown
};
static_assert(sizeof(SETUP_SCREEN_HEADER) == 14, "screen header layout");

// A table of {UINT32 count; UINT32 offset[count]}. What an offset is relative
// to depends on the table (the blob's start for pages, the table's own start
// for the others).
struct SETUP_OFFSET_TABLE {
  UINT32 Count;
};
inline UINT32 OffsetTableEntry(const SETUP_OFFSET_TABLE *Table, UINT32 Index) {
  return ((const UINT32 *)(Table + 1))[Index];
}
inline UINTN OffsetTableSize(UINT32 Count) { return sizeof(UINT32) + (UINTN)Count * sizeof(UINT32); }

// Page flags.
#define PAGE_FLAG_DYNAMIC_TOP 0x01
#define PAGE_FLAG_NO_FOCUS 0x10
#define PAGE_FLAG_UNKNOWN_FORMSET 0x20
#define PAGE_FLAG_STANDARD_FORM_MAP 0x40

// One page. Its control offsets (UINT32, into the control pool) follow the
// head directly, ControlCount of them; the head rounded up with one offset
// slot is the 40 bytes the table builders allocate.
struct PAGE_INFO {
  UINT64 HiiHandle;  // 0: the formset is missing; 0xFFFF: pending replacement
  UINT16 FormsetIndex;
  UINT16 FormId;
  UINT16 Reserved12;
  UINT16 TitleStringId;
  UINT16 PageIndex;
  UINT16 ParentPageIndex;
  UINT32 Flags;
  UINT32 Reserved24;
  UINT32 ControlCount;
};
static_assert(sizeof(PAGE_INFO) == 32, "page record layout");
#define PAGE_INFO_HEAD_SIZE 40
inline UINT32 PageControlOffset(const PAGE_INFO *Page, UINT32 Index) { return ((const UINT32 *)(Page + 1))[Index]; }

// Control flags.
#define CONTROL_FLAG_VALID 0x01
#define CONTROL_FLAG_RESET_REQUIRED 0x08
#define CONTROL_FLAG_READ_ONLY 0x10
#define CONTROL_FLAG_INTERACTIVE 0x20
#define CONTROL_FLAG_DEFAULT_EXPRESSION 0x40
#define CONTROL_FLAG_REFRESH_GROUP 0x10000
#define CONTROL_FLAG_READ_EXPRESSION 0x20000
#define CONTROL_REFRESH_BYTE(Flags) (((Flags) >> 8) & 0xFF)

// Control types (CONTROL_INFO.ControlType).
#define CONTROL_TYPE_NONE 0
#define CONTROL_TYPE_LINK 1
#define CONTROL_TYPE_TEXT 3
#define CONTROL_TYPE_DATE 4
#define CONTROL_TYPE_TIME 5
#define CONTROL_TYPE_ONE_OF 6
#define CONTROL_TYPE_SUBTITLE 8
#define CONTROL_TYPE_INCONSISTENT_IF 9
#define CONTROL_TYPE_CHECKBOX 10
#define CONTROL_TYPE_NUMERIC 11
#define CONTROL_TYPE_PASSWORD 13
#define CONTROL_TYPE_ORDERED_LIST 15
#define CONTROL_TYPE_STRING 19
#define CONTROL_TYPE_NO_SUBMIT_IF 22
#define CONTROL_TYPE_ACTION 27
#define CONTROL_TYPE_RESET_BUTTON 28
#define CONTROL_TYPE_RULE 29
#define CONTROL_TYPE_LINK_BUILTIN 30  // from the blob only
#define CONTROL_TYPE_SWITCH 31

// One control; its defaults follow the 64-byte head: the manufacturing
// default (ValueWidth bytes), the standard default (ValueWidth bytes), then
// DefaultEntryCount entries of {UINT16 default id; ValueWidth bytes}.
struct CONTROL_INFO {
  UINT64 HiiHandle;  // 0: free slot
  UINT32 VariableIndex;
  UINT16 QuestionId;
  UINT16 DeviceStringId;
  UINT8 DefaultEntryCount;
  UINT8 Reserved17;
  UINT16 LinkQuestionId;
  UINT16 ControlType;
  UINT16 PageIndex;
  UINT16 DestinationPage;  // 0xFFFF: none
  UINT16 Reserved26;
  UINT32 Flags;
  UINT16 HelpStringId;
  UINT16 Reserved34;
  UINT16 SkippedOpcodes;
  UINT16 Reserved38;
  UINT64 Opcode;     // address of the IFR opcode, 0 for none
  UINT64 Condition;  // address of the enclosing condition opcode, 0 for none
  UINT16 ValueWidth;
  UINT16 DefaultWidth;
  UINT16 PromptStringId;
  UINT16 Reserved62;
};
static_assert(sizeof(CONTROL_INFO) == 64, "control record layout");
inline UINTN ControlInfoSize(UINTN ValueWidth, UINTN DefaultEntryCount) {
  return sizeof(CONTROL_INFO) + 2 * ValueWidth + DefaultEntryCount * (ValueWidth + 2);
}

// Variable flags.
#define VARIABLE_FLAG_NEVER_WRITTEN 0x0002
#define VARIABLE_FLAG_CACHE_ONLY 0x0004
#define VARIABLE_FLAG_PLAIN_NVRAM 0x1000
#define VARIABLE_FLAG_NAME_VALUE 0x2000

// The varstore id of the engine's reset-flag variable.
#define VARSTORE_ID_RESET_FLAG 0xF017

#define VARIABLE_NAME_CHARS 40

// One setup variable.
struct VARIABLE_INFO {
  EFI_GUID VendorGuid;
  CHAR16 Name[VARIABLE_NAME_CHARS];  // zero-terminated
  UINT32 Attributes;                 // 0 stands for 7
  UINT32 VarStoreId;
  UINT32 Flags;
  UINT16 NameStringId;
  UINT16 Reserved110;
  UINT64 HiiHandle;
  UINT16 Size;
  UINT8 Reserved122[6];
};
static_assert(sizeof(VARIABLE_INFO) == 128, "variable record layout");
static_assert(__builtin_offsetof(VARIABLE_INFO, Attributes) == 96, "variable record layout");
static_assert(__builtin_offsetof(VARIABLE_INFO, HiiHandle) == 112, "variable record layout");

// One record of the formset list; the records lie one after another.
struct FORMSET_GUID_RECORD {
  EFI_GUID FormsetGuid;
  UINT16 Class;
  UINT16 SubClass;
};
static_assert(sizeof(FORMSET_GUID_RECORD) == 20, "formset record layout");

// One entry of the formset package-length table (for formset records 1 on).
struct FORMSET_LENGTH_ENTRY {
  UINT32 PackageLength;
  UINT32 Reserved;
};

// A special-control record begins with the GUID of the variable it keys on;
// the rest belongs to the boot code's actions.
struct SPECIAL_CONTROL_HEAD {
  EFI_GUID VariableGuid;
};

// Fixed variable indices of the variable list.
#define VAR_INDEX_LANGUAGE 1
#define VAR_INDEX_BOOT_TIMEOUT 2
#define VAR_INDEX_USER_DEFAULTS 3
#define VAR_INDEX_PASSWORD 5
#define VAR_INDEX_DRIVE_SECURITY 6
#define VAR_INDEX_BOOT_ORDER 7
#define VAR_INDEX_LEGACY_DEV_ORDER 8
#define VAR_INDEX_LEGACY_GROUP_COUNT 15
#define VAR_INDEX_DYNAMIC_PAGE_COUNT 18
#define VAR_INDEX_DRIVER_ORDER 23

// The POST progress bar, allocated zeroed with the setup data.
struct PROGRESS_BAR_STATE {
  UINTN X;
  UINTN Y;
  UINTN Width;
  UINTN Height;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Background;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Frame;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Fill;
  UINTN Step;
  UINTN Current;
  UINT8 Shown;
  UINT8 SetUp;
};
static_assert(sizeof(PROGRESS_BAR_STATE) == 80, "progress bar record");

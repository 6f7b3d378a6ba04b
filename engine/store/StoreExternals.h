// What the engine's lower modules (the variable store, the defaults, the exit
// actions, the string and condition code) need from modules that sit above or
// beside them: the boot and driver option lists and the legacy device order
// (boot code), the platform language table and the POST side's state, the
// confirmation box (text screens), the config-access callbacks and the
// no-submit check (control conditions), the formset loader and the graphical
// front end's page builders and browser requests.
//
// The driver's wiring sets every slot at start-up (driver/Wiring.cpp), and
// tests put fakes here. Callers never check for NULL.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/protocols/HiiConfigAccess.h"

// One device of a legacy group.
struct LEGACY_DEVICE_ENTRY {
  UINT16 BbsIndex;
  CHAR16 Name[51];
};

// One boot or driver option (Boot#### / Driver####).
struct BOOT_OPTION_RECORD {
  UINT16 OptionNumber;
  UINT32 Attributes;  // LOAD_OPTION_* bits
  CHAR16 *Description;
  EFI_DEVICE_PATH_PROTOCOL *FilePathList;
  UINT16 FilePathListLength;
  UINT8 *OptionalData;
  UINT32 OptionalDataSize;
  UINT64 LegacyGroupOffset;  // legacy options: the group's offset in LegacyDevOrder
  UINT16 LegacyDeviceCount;
  LEGACY_DEVICE_ENTRY *LegacyDevices;
};

#define BOOT_OPTION_ACTIVE 0x00000001U
#define BOOT_OPTION_HIDDEN 0x00000008U

// An option list as built at the end of POST.
struct BOOT_OPTION_LIST {
  BOOT_OPTION_RECORD *Records;
  UINT32 Count;
  UINT16 DisabledMarker;  // an option number no option uses
};

// The answer of a confirmation box that confirms.
#define CONFIRM_BOX_YES 0

struct StoreExternals {
  // The boot and driver option lists; NULL while a list has not been built
  // (or failed to build).
  const BOOT_OPTION_LIST *(EFIAPI *BootOptionList)(VOID);
  const BOOT_OPTION_LIST *(EFIAPI *DriverOptionList)(VOID);
  // The options deleted from setup since the lists were built; the save
  // deletes their variables. NULL or empty when none.
  const BOOT_OPTION_LIST *(EFIAPI *DeletedBootOptionList)(VOID);
  const BOOT_OPTION_LIST *(EFIAPI *DeletedDriverOptionList)(VOID);

  // The legacy group that the setup page edits (NULL when none), and its change.
  BOOT_OPTION_RECORD *(EFIAPI *CurrentLegacyGroup)(VOID);
  VOID(EFIAPI *SetCurrentLegacyGroup)(BOOT_OPTION_RECORD *Record);
  // Writes Value into the current group of the cached legacy order at Offset;
  // gives the whole new order (a new pool buffer) and its size.
  EFI_STATUS(EFIAPI *SetBbsOrderEntry)(const VOID *Value, UINT64 Offset, UINT64 *Size, VOID **Buffer);
  // A legacy order built from Source (an image of LegacyDevOrder) in the order
  // of BootOrder's legacy options; *Order gets a new pool buffer.
  EFI_STATUS(EFIAPI *BuildLegacyDevOrderFromBootOrder)(VOID **Order, UINT64 *OrderSize, const VOID *Source,
                                                       UINT64 SourceSize);
  // A new text of a device path for prompts that name a controller.
  CHAR16 *(EFIAPI *DevicePathToDisplayText)(const EFI_DEVICE_PATH_PROTOCOL *Path);
  // EFI_SUCCESS when the legacy BIOS is there (located once and kept).
  EFI_STATUS(EFIAPI *LocateLegacyBios)(VOID);
  // The EFI handle kept in the BBS table entry of a legacy device;
  // EFI_UNSUPPORTED without the legacy BIOS, EFI_NOT_FOUND without a handle.
  EFI_STATUS(EFIAPI *BbsDeviceHandle)(UINT16 BbsIndex, EFI_HANDLE *Handle);

  // The platform language table: its size and the ASCII code of an entry
  // (NULL past the end).
  UINTN(EFIAPI *LanguageCount)(VOID);
  const CHAR8 *(EFIAPI *LanguageCode)(UINTN Index);
  // The same entry's code in UCS-2.
  const CHAR16 *(EFIAPI *LanguageUnicodeCode)(UINTN Index);
  // Sets (Id non-zero) or adds (Id 0) a string in one language of a package;
  // the string id, or 0xFFFF on failure.
  UINT16(EFIAPI *SetHiiStringForLanguage)(EFI_HII_HANDLE HiiHandle, UINT16 Id, const CHAR16 *Language,
                                          const CHAR16 *String);

  // Shows a modal confirmation box with two strings of the system's own
  // package; the choice made (CONFIRM_BOX_YES confirms).
  UINTN(EFIAPI *ShowConfirmBox)(UINT16 TitleId, UINT16 TextId);
  // True when a no-submit-if condition of any control holds (the check has
  // then told the user why).
  BOOLEAN(EFIAPI *NoSubmitRefuses)(VOID);

  // A control's config-access callback with a browser action.
  EFI_STATUS(EFIAPI *InvokeConfigAccessCallback)(CONTROL_INFO *Control, EFI_BROWSER_ACTION Action);
  // The callback of every interactive control.
  VOID(EFIAPI *InvokeCallbacksForAllControls)(EFI_BROWSER_ACTION Action);
  // 1 when the SUPPRESS_IF at Condition suppresses an option of Control.
  UINTN(EFIAPI *EvaluateOptionCondition)(CONTROL_INFO *Control, const UINT8 *Condition);
  // Applies the form updates that drivers asked for during a callback.
  EFI_STATUS(EFIAPI *ApplyPendingFormUpdates)(VOID);
  // Parses every formset of the HII database into pages and variables.
  EFI_STATUS(EFIAPI *ParseAllFormsets)(VOID);

  // The front end's nodes of one page, opening a page, and its page widgets
  // bound to the records of new tables.
  VOID(EFIAPI *BuildAdvancedFormNodes)(UINT32 PageIndex);
  VOID(EFIAPI *GoToAdvancedForm)(UINT32 PageIndex);
  VOID(EFIAPI *RebindPageWidgets)(const SETUP_OFFSET_TABLE *PageList);
  // The formset loader's request to reopen a form after a change, taken
  // (and cleared); FALSE when there is none.
  BOOLEAN(EFIAPI *TakeReopenRequest)(EFI_HII_HANDLE *Handle, UINT16 *FormId);
  // The page that formsets unknown to the blob hang under.
  UINT16(EFIAPI *DynamicParentPage)(VOID);

  // What the front end does with a driver's ActionRequest (EFI_SUCCESS).
  EFI_STATUS(EFIAPI *HandleBrowserActionRequest)(UINT64 ActionRequest);

  // The POST services' state (POST_STATE values, 4 setup running), and the
  // access level the user's password gave (0 none, 1 user, 2 administrator).
  UINT32(EFIAPI *PostState)(VOID);
  UINT8(EFIAPI *SystemAccessLevel)(VOID);
};
extern StoreExternals gStoreExternals;

// The record of an option number in a list; NULL when none has it.
BOOT_OPTION_RECORD *EFIAPI FindOptionRecord(const BOOT_OPTION_LIST *List, UINT16 OptionNumber);

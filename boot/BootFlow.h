// The boot-flow table: the BootFlow value (the NVRAM variable, or the flow a
// hot key chose) selects one row, which says what the end of POST does before
// the boot options are tried and what it does after all of them failed.
//
// The rows read and set the handshake's own flags (gHandshake). What they
// need from the boot launch and the password code comes through
// gBootFlowLinks, set by the driver's wiring.
#pragma once
#include "SetupGuids.h"
#include "efi/Efi.h"
#include "engine/passwords/Passwords.h"

// Flow codes with a meaning of their own.
#define BOOT_FLOW_NORMAL 0
#define BOOT_FLOW_FIRMWARE_UI 4
#define BOOT_FLOW_NO_WAIT 5
#define BOOT_FLOW_BOOT_MENU 6
#define BOOT_FLOW_ONE_SHOT 7
#define BOOT_FLOW_HOT_KEY_OPTION 0x0A
#define BOOT_FLOW_PLATFORM_IMAGE 0x0B
#define BOOT_FLOW_FIRMWARE_UPDATE 0xA001
#define BOOT_FLOW_END 0xFFFFFFFFU

// No boot option was chosen by a hot key.
#define BOOT_OPTION_NONE 0xFFFF

// The removable-media path booted after all options failed.

struct BOOT_FLOW_RECORD;
typedef EFI_STATUS(EFIAPI *BOOT_FLOW_CALLBACK)(const BOOT_FLOW_RECORD *Record);

struct BOOT_FLOW_RECORD {
  UINT32 Id;  // BOOT_FLOW_END ends the table
  UINT16 FormsetClass;  // 0: no page
  UINT16 FormsetSubClass;
  UINT16 FormId;
  UINT16 MessageStringId;  // 0: no message
  UINT16 MessageTimeout;   // seconds; 0: the message stays
  UINT8 OpenPage;
  UINT8 PassCallbackResult;   // 0: processing answers EFI_UNSUPPORTED
  UINT8 NotStartedOnFailure;  // after failure answer EFI_NOT_STARTED (try again)
  UINT8 BootRemovableAndShell;
  UINT8 SkipWait;  // no setup request, no hot-key wait
  BOOT_FLOW_CALLBACK Callback;
};

extern const BOOT_FLOW_RECORD gBootFlowTable[];

// What the rows keep beside the handshake's flags.
struct BootFlowState {
  UINT16 HotKeyBootOption;  // chosen by a Key#### hot key; BOOT_OPTION_NONE when none
  UINT8 SetupStartPageValid;
  UINT32 SetupStartPage;  // the page setup opens first
};
extern BootFlowState gBootFlow;
VOID EFIAPI ResetBootFlowState(VOID);

struct BootFlowLinks {
  // Boots option Number; Remaining (Count entries, may be NULL) is the rest of
  // BootOrder.
  EFI_STATUS(EFIAPI *LaunchBootOptionByNumber)(UINT16 Number, const UINT16 *Remaining, UINTN Count);
  // Boots Path from every simple-file-system volume in turn until one starts.
  EFI_STATUS(EFIAPI *BootRemovableMedia)(const CHAR16 *Path);
  // Boots the firmware-volume file of FileGuid.
  EFI_STATUS(EFIAPI *BootFirmwareFile)(const EFI_GUID *FileGuid);
  // PASSWORD_*_INSTALLED bits.
  UINT8(EFIAPI *InstalledPasswords)(VOID);
  // The next free Boot#### and Driver#### numbers, handed to the override.
  UINT16 *NextBootOptionNumber;
  UINT16 *NextDriverOptionNumber;
};
extern BootFlowLinks gBootFlowLinks;

// The row of a flow code; NULL when the table has none.
const BOOT_FLOW_RECORD *EFIAPI FindBootFlowRecord(UINT32 Id);
// The selected flow: TPMBootFlow when non-zero, else BootFlow (0 when absent).
UINT32 EFIAPI ReadSelectedBootFlow(VOID);

// Before the boot options: runs the selected row. EFI_SUCCESS for a flow not
// in the table.
EFI_STATUS EFIAPI BootFlowProcess(VOID);
// After all boot options failed: EFI_NOT_STARTED asks to try again.
EFI_STATUS EFIAPI BootFlowOnBootFailure(VOID);
// Finds the row's page in the current page list and asks for setup there.
VOID EFIAPI BootFlowPageMatch(const BOOT_FLOW_RECORD *Record);

// A row's message before booting: the console in text mode, cleared, and the
// message box, closed by a timer after the row's timeout when it has one.
VOID EFIAPI ShowBootFlowMessage(const BOOT_FLOW_RECORD *Record);

// Row callbacks.
EFI_STATUS EFIAPI HotKeyEnterSetup(const BOOT_FLOW_RECORD *Record);
EFI_STATUS EFIAPI BootFlowBootHotKeyOption(const BOOT_FLOW_RECORD *Record);
EFI_STATUS EFIAPI BootFlowSetOneShot(const BOOT_FLOW_RECORD *Record);
EFI_STATUS EFIAPI BootFlowShowPlatformImage(const BOOT_FLOW_RECORD *Record);

// The "Secure Boot Violation" box after a refused legacy boot (only for
// EFI_SECURITY_VIOLATION) and after a refused image load (also for
// EFI_ACCESS_DENIED).
VOID EFIAPI ShowSecureBootViolation(EFI_STATUS Status);
VOID EFIAPI ShowSecureBootViolationOnLoad(EFI_STATUS Status);

// Reads the raw section of a firmware file from the first volume of Handles
// that has it into a new pool buffer. EFI_BUFFER_TOO_SMALL stops the search;
// EFI_NOT_FOUND when no volume has it. Handles is freed in every case.
EFI_STATUS EFIAPI ReadRawSectionFromFvs(const EFI_GUID *FileGuid, VOID **Buffer, UINTN *Size, UINTN HandleCount,
                                        EFI_HANDLE *Handles);


// Booting an option: the one launch routine, and launching by option number
// and by boot-list entry.
#pragma once
#include "SetupGuids.h"
#include "efi/Efi.h"
#include "efi/protocols/LegacyBios.h"
#include "efi/protocols/StatusCode.h"

// The text mode a shell gets when it arrives.
#define SHELL_TEXT_MODE 3
#define SHELL_NOTIFICATION_COUNT 2

struct LaunchState {
  EFI_HANDLE LastImage;  // the image last loaded
  EFI_LEGACY_BIOS_PROTOCOL *LegacyBios;  // located once, then kept
  // The shell arrival notifications while an image runs; NULL when closed.
  EFI_EVENT ShellEvents[SHELL_NOTIFICATION_COUNT];
  VOID *ShellRegistrations[SHELL_NOTIFICATION_COUNT];
};
extern LaunchState gLaunch;
// Forgets what the launch code located (a new machine, tests).
VOID EFIAPI ResetLaunchState(VOID);

// Reports a status code (no data) through the status-code protocol; nothing
// without one.
VOID EFIAPI ReportPostStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value);

// Boots Path: a legacy (BBS) path through the Legacy BIOS protocol
// (EFI_NOT_FOUND without one); anything else through LoadImage and
// StartImage, with a short-form hard-drive path expanded and the
// removable-media file tried when the path itself does not load. The status
// of the load or of the image.
EFI_STATUS EFIAPI LaunchBootOption(EFI_DEVICE_PATH_PROTOCOL *Path, VOID *OptionalData, UINT32 OptionalDataSize,
                                   BOOLEAN ReportErrors);
// BootCurrent holds Number while its option runs; the BBS priorities follow
// the legacy groups of Order (OrderCount entries of BootOrder, or NULL for
// the option's own group) first. EFI_NOT_FOUND without a record.
EFI_STATUS EFIAPI LaunchBootOptionByNumber(UINT16 Number, const UINT16 *Order, UINTN OrderCount);
// Boots the firmware file FileGuid from each firmware volume in turn until
// one starts; EFI_UNSUPPORTED without a volume, else the last status.
EFI_STATUS EFIAPI LaunchFirmwareFile(const EFI_GUID *FileGuid);
// Boots FilePath from each simple-file-system volume in turn until one
// starts; EFI_UNSUPPORTED without a volume, else the last status.
EFI_STATUS EFIAPI LaunchFileFromAnyVolume(const CHAR16 *FilePath);
// The Legacy BIOS protocol, located once and then kept; the lookup's failure.
EFI_STATUS EFIAPI LocateLegacyBios(EFI_LEGACY_BIOS_PROTOCOL **LegacyBios);
// The legacy part of LaunchBootOption: text mode, the legacy hooks, the BGRT
// removed, LegacyBoot, the secure-boot message when it was refused.
EFI_STATUS EFIAPI LaunchLegacyPath(EFI_DEVICE_PATH_PROTOCOL *Path);
// The two shell arrival notifications, each calling OnShellArrival; closes
// any left open first. The status of the first failure.
EFI_STATUS EFIAPI RegisterShellNotifications(VOID);
// Closes them and forgets them; nothing when none is open.
VOID EFIAPI CloseShellNotifications(VOID);
// A shell took over the console: the logo is off, the screens are cleared,
// both notifications closed, the cursor on and the shell's text mode set.
VOID EFIAPI OnShellArrival(EFI_EVENT Event, VOID *Context);
// Boot-list entry N (list order); a legacy device gets the first BBS
// priority (EFI_UNSUPPORTED when it cannot). EFI_NOT_FOUND without options,
// EFI_OUT_OF_RESOURCES past the last entry.
EFI_STATUS EFIAPI LaunchBootListEntry(UINT16 N, UINTN Ignored);
// The partition handle's full path for a short-form hard-drive path (a new
// pool buffer), or NULL when no partition matches.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI ExpandHardDrivePath(const EFI_DEVICE_PATH_PROTOCOL *Path);
// True when Path starts with a USB class node or a USB WWID node long
// enough for its fixed fields.
BOOLEAN EFIAPI IsUsbShortFormPath(const EFI_DEVICE_PATH_PROTOCOL *Path);
// The file-system volume for the removable-media file of a USB short-form
// path: the first USB I/O device whose descriptor matches the node (a class
// node by vendor, product, class, subclass and protocol with 0xFFFF and 0xFF
// as wildcards; a WWID node by vendor, product and the serial string in the
// device's first language), and of it the first controller that opened its
// Disk I/O, has a file system and loads "\EFI\BOOT\BOOTX64.EFI" from it.
// NULL when there is none or Path is no USB short-form path.
EFI_HANDLE EFIAPI FindUsbBootVolume(const EFI_DEVICE_PATH_PROTOCOL *Path);

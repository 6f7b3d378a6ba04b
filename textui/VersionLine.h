// The version line and the setup title line: HII strings 4 and 3 of the
// driver's own package, whose placeholders are filled with the firmware's
// version digits (from the firmware-information protocol, or built in).
#pragma once
#include "efi/Efi.h"

#define STRING_ID_SETUP_TITLE 3
#define STRING_ID_VERSION_LINE 4

// The version used when the firmware-information record cannot be read.
#define BUILT_IN_VERSION_MAJOR 2
#define BUILT_IN_VERSION_MINOR 0x17
#define BUILT_IN_VERSION_BUILD 0x1246
#define BUILT_IN_VERSION_YEAR "2019"

// Fills string 4 in each language of the driver's package, in list order;
// the first language without string 4 ends the loop.
VOID EFIAPI UpdateVersionStrings(VOID);
// The same, and string 3 (the year) of each language after its string 4.
VOID EFIAPI FormatVersionString(VOID);

// Formats Template with the digits of the firmware's version record and
// writes the result over it; Template's buffer holds its length plus 10
// characters. The status of the protocol lookup or of the record read
// (EFI_VOLUME_CORRUPTED for a record too short); a failure leaves Template
// as it was.
EFI_STATUS EFIAPI FillVersionFromFirmwareInfo(CHAR16 *Template);

// Copies Template into Out (OutChars characters with the terminator, cut to
// fit) with the placeholders %x, %02x and %04x replaced by Values in turn;
// "%%" is one "%". Any other directive, and a placeholder past Count, is
// copied as it stands, so a template another driver wrote cannot make the
// formatter read anything but Values.
VOID EFIAPI FormatVersionTemplate(CHAR16 *Out, UINTN OutChars, const CHAR16 *Template, const UINT32 *Values,
                                  UINTN Count);

// The boot and setup password prompt of the POST side: a box in the middle of
// the text screen, masked input, a limited number of attempts, and the check
// of the typed text against the stored user and administrator passwords. Its
// result is the access level that the handshake and the setup-entry check
// use. The drive-unlock prompt uses the same box, input and message.
//
// When the firmware's POST-screen override is installed the box, the input
// and the message are handed to it. The typed text is only ever shown as
// "*" and is wiped before its buffer is freed.
#pragma once
#include "efi/Efi.h"

// SystemAccessLevel values.
#define ACCESS_LEVEL_NONE 0
#define ACCESS_LEVEL_USER 1   // the user password, while an administrator password exists
#define ACCESS_LEVEL_ADMIN 2  // the administrator password, or none is installed

// Attempts the boot and setup-entry checks give.
#define PASSWORD_PROMPT_ATTEMPTS 3

// Characters of a typed setup password and of a drive password.
#define PROMPT_PASSWORD_CHARS 20
#define PROMPT_DRIVE_PASSWORD_CHARS 32

// The system's strings of the prompts.
#define STR_ENTER_PASSWORD 19
#define STR_INVALID_PASSWORD 20

// Status codes: the prompt starts; every attempt failed.
#define STATUS_PASSWORD_PROMPT 0x03051006U
#define STATUS_PASSWORD_FAILED 0x03051001U

// Asks for a password until one matches an installed password or *Attempts
// (counted down) run out; Esc asks again without using an attempt. Returns
// the level granted (ACCESS_LEVEL_*), which SetSystemAccessLevel has stored;
// ACCESS_LEVEL_NONE when every attempt failed or no key can be read.
UINT32 EFIAPI SetupPasswordPrompt(VOID *Ignored, UINTN *Attempts);

// Stores the level; a non-zero level also writes SystemAccess (1 for the user
// level, 0 for the administrator level). TRUE when the level is the user level.
BOOLEAN EFIAPI SetSystemAccessLevel(UINT32 Level);

// Draws the box titled by the system's string TitleId (0xFFFF: none) for an
// input Width cells wide, and gives the column and row of its input line.
VOID EFIAPI DrawPasswordBox(UINT16 TitleId, UINTN Width, UINTN *X, UINTN *Y);

// Masked input of at most Maximum printable characters at (X, Y) into Buffer
// (Maximum + 1 characters, terminated). EFI_SUCCESS on Enter; EFI_ABORTED on
// Esc, with the buffer emptied; the lookup's failure when the key-code
// protocol is absent.
EFI_STATUS EFIAPI ReadPasswordText(CHAR16 *Buffer, UINTN Maximum, UINTN X, UINTN Y, VOID *Reserved);

// Shows the system's string StringId on a line Width cells wide at (X, Y);
// with Wait, waits for Enter and then blanks the message.
VOID EFIAPI ShowPasswordMessage(UINTN Width, UINT16 StringId, UINTN X, UINTN Y, UINT8 Wait);

// The display width of the system's string Id in cells, at least Minimum.
UINTN EFIAPI PasswordStringCells(UINT16 Id, UINTN Minimum);

// The POST password checks: at boot (the default of the POST password hook;
// 1 when a password was asked) and on setup entry. When every attempt fails
// the machine stops: keys are read and dropped until it is reset.
UINT8 EFIAPI CheckPasswordAtBoot(VOID);
VOID EFIAPI CheckPasswordAtSetupEntry(VOID);
// The POST password hook's handler: the boot check when CheckUserPSW asks for
// it or the platform's boot-time policy does not rule it out.
UINT8 EFIAPI CheckUserPasswordHook(VOID);

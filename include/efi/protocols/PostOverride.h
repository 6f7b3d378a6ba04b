// The firmware's optional POST-screen override: when another driver installs
// it, the POST boxes, the progress bar and the password prompts are handed to
// it instead of being drawn by this driver. Only the members named here are
// used; the gaps between them are members this driver never calls.
#pragma once
#include "PostServicesProtocol.h"
#include "efi/Base.h"
#include "efi/SystemTable.h"

#define POST_OVERRIDE_PROTOCOL_GUID                                                \
  {                                                                                \
    0x113FD31A, 0xBE8B, 0x418B, { 0xB0, 0x34, 0x7E, 0xAF, 0xE5, 0xC6, 0x0C, 0x99 } \
  }

// Items handed over by the share-data member.
#define POST_OVERRIDE_ITEM_HII_HANDLE 0
#define POST_OVERRIDE_ITEM_LANGUAGE_TABLE 3
#define POST_OVERRIDE_ITEM_GRAPHICS_OUTPUT 4
#define POST_OVERRIDE_ITEM_POST_STATE 5
#define POST_OVERRIDE_ITEM_QUIET_BOOT 6
#define POST_OVERRIDE_ITEM_CONSOLE_FLAGS 7
#define POST_OVERRIDE_ITEM_NEXT_BOOT_OPTION 8
#define POST_OVERRIDE_ITEM_NEXT_DRIVER_OPTION 9
#define POST_OVERRIDE_ITEM_BGRT 12
#define POST_OVERRIDE_ITEM_BGRT_KEY 13

typedef EFI_STATUS(EFIAPI *POST_OVERRIDE_PASSWORD_CALL)(VOID *Argument1, VOID *Argument2, VOID *Argument3);
typedef EFI_STATUS(EFIAPI *POST_OVERRIDE_INITIALISE)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
typedef EFI_STATUS(EFIAPI *POST_OVERRIDE_SHARE_DATA)(UINTN ItemId, UINT8 Flag, VOID *First, VOID *Second);
// Stage 0 at boot, 1 at setup entry; the answer is the access level granted.
typedef UINT32(EFIAPI *POST_OVERRIDE_CHECK_PASSWORD)(UINTN Stage, UINT32 *AttemptCount, VOID *Reserved);
typedef EFI_STATUS(EFIAPI *POST_OVERRIDE_UNUSED)(VOID);

struct POST_OVERRIDE_PROTOCOL {
  POST_SHOW_MESSAGE_BOX MessageBox;              // 0
  POST_INIT_PROGRESS_BAR InitProgressBar;        // 8
  POST_ADVANCE_PROGRESS_BAR AdvanceProgressBar;  // 16
  POST_OVERRIDE_UNUSED Reserved24;               // 24
  POST_SHOW_TIMED_INFO_BOX TimedInfoBox;         // 32
  POST_SHOW_MENU Menu;                           // 40
  POST_SHOW_OPTION_BOX OptionBox;                // 48
  POST_SHOW_PROGRESS_BOX ProgressBox;            // 56
  POST_SHOW_TEXT_FIELDS_BOX TextFieldsBox;       // 64
  POST_OVERRIDE_PASSWORD_CALL PasswordInput;     // 72
  POST_OVERRIDE_PASSWORD_CALL PasswordBox;       // 80
  POST_OVERRIDE_PASSWORD_CALL PasswordBoxRemove; // 88
  POST_OVERRIDE_INITIALISE Initialise;           // 96
  POST_OVERRIDE_UNUSED Reserved104;              // 104
  POST_OVERRIDE_SHARE_DATA ShareData;            // 112
  POST_OVERRIDE_CHECK_PASSWORD CheckPassword;    // 120
};
static_assert(__builtin_offsetof(POST_OVERRIDE_PROTOCOL, InitProgressBar) == 8, "override layout");
static_assert(__builtin_offsetof(POST_OVERRIDE_PROTOCOL, TimedInfoBox) == 32, "override layout");
static_assert(__builtin_offsetof(POST_OVERRIDE_PROTOCOL, TextFieldsBox) == 64, "override layout");
static_assert(__builtin_offsetof(POST_OVERRIDE_PROTOCOL, Initialise) == 96, "override layout");
static_assert(__builtin_offsetof(POST_OVERRIDE_PROTOCOL, ShareData) == 112, "override layout");
static_assert(__builtin_offsetof(POST_OVERRIDE_PROTOCOL, CheckPassword) == 120, "override layout");

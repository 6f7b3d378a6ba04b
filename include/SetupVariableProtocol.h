// The setup driver's setup-variable protocol: how the board's other drivers
// reach the setup variables, their tables and a few of the setup's popups
// while setup runs. Installed each time the graphical setup has loaded its
// setup data; other drivers call by slot, so the slot order is the interface.
//
// The password variable and the drive-security state are not reachable for
// writing through it: their writes are refused and no pointer into their
// cached bytes is handed out.
#pragma once
#include "efi/Base.h"
#include "efi/Hii.h"

#define SETUP_VARIABLE_PROTOCOL_GUID \
  { 0x451175CF, 0x377B, 0x4BBC, { 0xB0, 0xC3, 0xF5, 0x92, 0xC4, 0x92, 0x08, 0x71 } }

// What slot 0 hands out: the variable cache (an array of {buffer, 64-bit
// size} per variable index) and the setup data's variable list.
struct SETUP_VARIABLE_TABLES {
  VOID *Cache;
  VOID *VariableList;
};

// The strings of a message box (slot 3).
struct SETUP_VARIABLE_MESSAGE {
  UINT16 Reserved0;
  UINT16 TitleId;
  UINT32 Reserved4;
  EFI_HII_HANDLE HiiHandle;
  UINT16 MessageId;
};
static_assert(__builtin_offsetof(SETUP_VARIABLE_MESSAGE, HiiHandle) == 8, "message record layout");
static_assert(__builtin_offsetof(SETUP_VARIABLE_MESSAGE, MessageId) == 16, "message record layout");

// The profile driver's callback that loads and saves user profiles.
typedef EFI_STATUS(EFIAPI *USER_PROFILE_CALLBACK)(UINTN Operation, VOID *Context);

typedef EFI_STATUS(EFIAPI *SETUP_VAR_GET_TABLES)(SETUP_VARIABLE_TABLES *Tables);
typedef EFI_STATUS(EFIAPI *SETUP_VAR_WRITE)(UINT32 Index, VOID *Buffer, UINT64 Size);
// A new pool buffer the caller frees, or NULL.
typedef VOID *(EFIAPI *SETUP_VAR_READ)(UINT32 Index, UINT64 *Size);
// The choice; 255 when the box could not be shown.
typedef UINT8(EFIAPI *SETUP_VAR_MESSAGE_BOX)(const SETUP_VARIABLE_MESSAGE *Message, UINT8 BoxType);
// The cached buffer itself: a change through it is saved with setup.
typedef EFI_STATUS(EFIAPI *SETUP_VAR_FIND)(const CHAR16 *Name, const EFI_GUID *VendorGuid, VOID **Buffer,
                                           UINT64 *Size);
typedef UINT64(EFIAPI *SETUP_VAR_INPUT_FLAGS)(VOID);
typedef UINTN(EFIAPI *SETUP_VAR_RESERVED)(VOID *Argument);
// Text is a buffer of TextSize bytes that the edit box edits in place.
typedef VOID *(EFIAPI *SETUP_VAR_EDIT_BOX)(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text,
                                            UINTN TextSize);
typedef EFI_STATUS(EFIAPI *SETUP_VAR_PROFILE_PAGE)(USER_PROFILE_CALLBACK Callback);
typedef VOID(EFIAPI *SETUP_VAR_LOAD_DEFAULTS)(VOID);

struct SETUP_VARIABLE_PROTOCOL {
  SETUP_VAR_GET_TABLES GetSetupVariableTables;
  SETUP_VAR_WRITE WriteSetupVariable;
  SETUP_VAR_READ ReadSetupVariable;
  SETUP_VAR_MESSAGE_BOX ShowHiiMessageBox;
  SETUP_VAR_FIND FindSetupVariableByName;
  SETUP_VAR_INPUT_FLAGS GetGuiInputFlags;
  SETUP_VAR_RESERVED Reserved6;
  SETUP_VAR_EDIT_BOX ShowEditBox;
  SETUP_VAR_PROFILE_PAGE LaunchUserProfilePage;
  SETUP_VAR_LOAD_DEFAULTS LoadDefaults;
};
static_assert(sizeof(SETUP_VARIABLE_PROTOCOL) == 80, "setup-variable protocol layout");

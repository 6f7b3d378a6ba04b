// Hook ids through which the engine calls board code, and the handler types
// of the dispatch shapes. Board handlers are written against these types; the
// table that lists them and the dispatcher are the engine's (engine/hooks/Hooks.h).
#pragma once
#include "efi/Base.h"

#define HOOK_ID_BASE 0xFFFF0000U
#define HOOK_ID_END HOOK_ID_BASE  // ends the table

#define HOOK_LOGO 0xFFFF0001U
#define HOOK_POST_PASSWORD 0xFFFF0002U
#define HOOK_SETUP_ENTRY 0xFFFF0003U
#define HOOK_DEFAULT_BOOT 0xFFFF0004U
#define HOOK_DRIVER_INIT 0xFFFF0005U
#define HOOK_POST_HANDSHAKE_START 0xFFFF0006U
#define HOOK_KEY_TO_ACTION 0xFFFF0007U
#define HOOK_POST_KEY_POLL 0xFFFF0008U
#define HOOK_BEFORE_LEGACY_BOOT 0xFFFF0009U
#define HOOK_AFTER_LEGACY_BOOT 0xFFFF000AU
#define HOOK_BEFORE_EFI_BOOT 0xFFFF000BU
#define HOOK_AFTER_EFI_BOOT 0xFFFF000CU
#define HOOK_AFTER_SAVE 0xFFFF000DU
#define HOOK_AFTER_LOAD_DEFAULTS 0xFFFF000EU
#define HOOK_POST_WAIT 0xFFFF000FU
#define HOOK_RESERVED_10 0xFFFF0010U
#define HOOK_RESERVED_11 0xFFFF0011U
#define HOOK_RESERVED_12 0xFFFF0012U
#define HOOK_RESERVED_13 0xFFFF0013U
#define HOOK_PASSWORD_ENCODE 0xFFFF0014U
#define HOOK_TEXT_COLORS 0xFFFF0015U
#define HOOK_PASSWORD_KEY_ERROR 0xFFFF0016U
#define HOOK_AFTER_RESTORE_USER_DEFAULTS 0xFFFF0017U
#define HOOK_AFTER_INIT_DEFAULTS 0xFFFF0018U
#define HOOK_AFTER_DISCARD 0xFFFF0019U
#define HOOK_VALUE_CHANGED 0xFFFF001AU
#define HOOK_BBS_MENU 0xFFFF001BU
#define HOOK_BOOT_MENU 0xFFFF001CU
#define HOOK_LOAD_DEFAULTS_ACTION 0xFFFF001DU
#define HOOK_BEFORE_RESET 0xFFFF001EU
#define HOOK_POINTER_TO_ACTION 0xFFFF001FU
#define HOOK_BOOT_BY_INDEX 0xFFFF0020U
#define HOOK_CONSOLE_READY 0xFFFF0021U
#define HOOK_SETUP_DATA_LOADED 0xFFFF0022U
#define HOOK_POST_SCREEN_SHOWN 0xFFFF0023U
#define HOOK_RESERVED_24 0xFFFF0024U
#define HOOK_LOGO_DISMISSED 0xFFFF0025U
#define HOOK_SETUP_DATA_LOADED_LATE 0xFFFF0026U
#define HOOK_RESERVED_27 0xFFFF0027U

#define HOOK_ID_FIRST HOOK_LOGO
#define HOOK_ID_LAST HOOK_RESERVED_27

// The key part of an input action: the key-code protocol's key record.
struct UI_KEY_RECORD {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT8 ToggleState;  // bit 6: the record only reports a state
  UINT8 Rest[11];
};
static_assert(sizeof(UI_KEY_RECORD) == 20, "key record layout");

// A pointer event of the text screens: the cell it hit and its event code
// (PointerToActionHook maps the code to an action).
struct UI_POINTER_RECORD {
  UINT32 Row;
  UINT32 Column;
  UINT32 EventCode;
  UINT8 Rest[8];
};
static_assert(sizeof(UI_POINTER_RECORD) == 20, "pointer record layout");

// Handler types, one per dispatch shape.
typedef VOID(EFIAPI *HOOK_VOID_FN)(VOID);
typedef UINTN(EFIAPI *HOOK_ARG_FN)(VOID *Argument);
// Two arguments; for the key-poll hook they are the timer event and its
// context, so the hook's entry function is a notify function.
typedef VOID(EFIAPI *HOOK_ARGS_FN)(VOID *First, VOID *Second);
typedef UINT8(EFIAPI *HOOK_BYTE_FN)(VOID);
typedef UINT32(EFIAPI *HOOK_KEY_FN)(UI_KEY_RECORD *Key);
typedef EFI_STATUS(EFIAPI *HOOK_COLORS_FN)(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                           UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13,
                                           UINT8 *C14, UINT8 *C15);
typedef UINT32(EFIAPI *HOOK_POINTER_FN)(VOID *EventRecord);

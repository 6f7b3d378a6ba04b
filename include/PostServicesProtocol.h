// The setup driver's POST services: the interface through which the
// platform's boot manager ends POST (slot 0) and the board's other drivers
// print on the POST screen, show boxes and menus and read the POST state; and
// the one-operation screen-refresh protocol installed beside it.
//
// Other drivers call by slot, so the slot order is the interface. None of the
// operations takes the protocol itself as an argument.
#pragma once
#include "efi/Base.h"
#include "efi/Hii.h"
#include "efi/protocols/GraphicsOutput.h"

#define POST_SERVICES_PROTOCOL_GUID                                                \
  {                                                                                \
    0x8A91B1E1, 0x56C7, 0x4ADC, { 0xAB, 0xEB, 0x1C, 0x2C, 0xA1, 0x72, 0x9E, 0xFF } \
  }
#define SCREEN_REFRESH_PROTOCOL_GUID                                               \
  {                                                                                \
    0x73905351, 0xEB4D, 0x4637, { 0xA8, 0x3B, 0xD1, 0xBF, 0x6C, 0x1C, 0x48, 0xEB } \
  }

// Values of the POST state (slot 10). The text screens use the same names.
#define POST_STATE_CONSOLE_NOT_STARTED 0
#define POST_STATE_TEXT_SCREEN 1
#define POST_STATE_BOOT_LOGO 2
#define POST_STATE_HANDSHAKE 3
#define POST_STATE_SETUP_RUNNING 4
#define POST_STATE_GRAPHICAL_SETUP 5
#define POST_STATE_BOOT_MENU_HOT_KEY 6
#define POST_STATE_BOOT_LAUNCH 7

// A hot key of the option box and the menu.
struct POST_HOT_KEY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
};
static_assert(sizeof(POST_HOT_KEY) == 8, "hot key layout");

// Menu item types.
#define POST_MENU_ITEM_NORMAL 0
#define POST_MENU_ITEM_DISABLED 1
#define POST_MENU_ITEM_HOT_KEY 2
#define POST_MENU_ITEM_EXIT_KEY 3

// String ids of a menu item with a meaning of their own.
#define POST_MENU_SEPARATOR 0
#define POST_MENU_HOT_KEY_ENTRY 1

// Box types of the message box (slot 4).
#define MESSAGE_BOX_OK 1
#define MESSAGE_BOX_OK_CANCEL 2

typedef VOID(EFIAPI *POST_MENU_CALLBACK)(VOID *Context, VOID *Popup, UINT16 *Chosen, UINTN Value);

// One item of a POST menu (40 bytes).
struct POST_MENU_ITEM {
  UINT16 StringId;
  UINT16 Reserved2;
  POST_HOT_KEY HotKey;
  UINT32 Reserved12;
  POST_MENU_CALLBACK Callback;  // NULL: choosing the item ends the menu
  VOID *Context;
  UINT8 Type;
  UINT8 Reserved33[7];
};
static_assert(sizeof(POST_MENU_ITEM) == 40, "menu item layout");
static_assert(__builtin_offsetof(POST_MENU_ITEM, Callback) == 16, "menu item layout");
static_assert(__builtin_offsetof(POST_MENU_ITEM, Type) == 32, "menu item layout");

// Character classes of a text field.
#define POST_TEXT_FIELD_DIGITS 1
#define POST_TEXT_FIELD_LETTERS 2
#define POST_TEXT_FIELD_ALPHANUMERIC 3
#define POST_TEXT_FIELD_FILTERED 4

// One field of the text-fields box (16 bytes).
struct POST_TEXT_FIELD {
  UINT16 PromptStringId;
  UINT8 MaximumLength;
  UINT8 CharacterClass;
  UINT8 Password;
  UINT8 Reserved5[3];
  CHAR16 *Text;  // MaximumLength + 1 characters: the initial text in, the entered text out
};
static_assert(sizeof(POST_TEXT_FIELD) == 16, "text field layout");

// Non-zero accepts Character for the field.
typedef UINTN(EFIAPI *POST_TEXT_FILTER)(UINTN FieldIndex, CHAR16 Character, CHAR16 *FieldText);

// Progress box operations (slot 15).
#define POST_PROGRESS_OPEN 1
#define POST_PROGRESS_UPDATE 2
#define POST_PROGRESS_CLOSE 3

typedef EFI_STATUS(EFIAPI *POST_HANDSHAKE)(VOID);
typedef EFI_STATUS(EFIAPI *POST_PRINT_LINE)(CHAR16 *Text);
typedef EFI_STATUS(EFIAPI *POST_PRINT_AT_CURSOR)(CHAR16 *Text, UINTN Mode);
typedef EFI_STATUS(EFIAPI *POST_DRAW_TEXT_IMAGE)(CHAR16 *Text, UINTN X, UINTN Y, UINT32 Position,
                                                 EFI_GRAPHICS_OUTPUT_BLT_PIXEL Foreground,
                                                 EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background);
typedef EFI_STATUS(EFIAPI *POST_SHOW_MESSAGE_BOX)(CHAR16 *Title, CHAR16 *Message, UINT8 BoxType, UINT8 *Choice);
typedef EFI_STATUS(EFIAPI *POST_SWITCH_TO_TEXT_SCREEN)(VOID);
typedef EFI_STATUS(EFIAPI *POST_SET_CURSOR)(UINTN Column, UINTN Row);
typedef EFI_STATUS(EFIAPI *POST_GET_CURSOR)(UINTN *Column, UINTN *Row);
typedef EFI_STATUS(EFIAPI *POST_INIT_PROGRESS_BAR)(UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Steps);
typedef EFI_STATUS(EFIAPI *POST_ADVANCE_PROGRESS_BAR)(VOID);
typedef UINT32(EFIAPI *POST_GET_STATE)(VOID);
typedef EFI_STATUS(EFIAPI *POST_SHOW_TIMED_INFO_BOX)(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds,
                                                     EFI_EVENT *Event);
typedef EFI_STATUS(EFIAPI *POST_SET_TEXT_ATTRIBUTE)(UINT8 Attribute);
typedef EFI_STATUS(EFIAPI *POST_SHOW_MENU)(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId,
                                           POST_MENU_ITEM *Items, UINTN ItemCount, UINT16 *Selected);
typedef EFI_STATUS(EFIAPI *POST_SHOW_OPTION_BOX)(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColourKind,
                                                 UINT8 BoxType, UINT16 *ButtonIds, UINTN ButtonCount,
                                                 POST_HOT_KEY *HotKeys, UINTN HotKeyCount, UINT8 *Choice,
                                                 POST_HOT_KEY *Key);
typedef EFI_STATUS(EFIAPI *POST_SHOW_PROGRESS_BOX)(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend,
                                                   UINTN Value, VOID **Box, POST_HOT_KEY *Key);
typedef EFI_STATUS(EFIAPI *POST_GET_TEXT_ATTRIBUTE)(UINT8 *Attribute);
typedef EFI_STATUS(EFIAPI *POST_SHOW_TEXT_FIELDS_BOX)(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, POST_TEXT_FIELD *Fields,
                                                      UINT16 FieldCount, POST_TEXT_FILTER Filter);

struct POST_SERVICES_PROTOCOL {
  POST_HANDSHAKE PostHandshake;                       // 0
  POST_PRINT_LINE PostPrintLine;                      // 1
  POST_PRINT_AT_CURSOR PostPrintAtCursor;             // 2
  POST_DRAW_TEXT_IMAGE PostDrawTextImage;             // 3
  POST_SHOW_MESSAGE_BOX PostShowMessageBox;           // 4
  POST_SWITCH_TO_TEXT_SCREEN PostSwitchToTextScreen;  // 5
  POST_SET_CURSOR PostSetCursor;                      // 6
  POST_GET_CURSOR PostGetCursor;                      // 7
  POST_INIT_PROGRESS_BAR PostInitProgressBar;         // 8
  POST_ADVANCE_PROGRESS_BAR PostAdvanceProgressBar;   // 9
  POST_GET_STATE PostGetState;                        // 10
  POST_SHOW_TIMED_INFO_BOX PostShowTimedInfoBox;      // 11
  POST_SET_TEXT_ATTRIBUTE PostSetTextAttribute;       // 12
  POST_SHOW_MENU PostShowMenu;                        // 13
  POST_SHOW_OPTION_BOX PostShowOptionBox;             // 14
  POST_SHOW_PROGRESS_BOX PostShowProgressBox;         // 15
  POST_GET_TEXT_ATTRIBUTE PostGetTextAttribute;       // 16
  POST_SHOW_TEXT_FIELDS_BOX PostShowTextFieldsBox;    // 17
};
static_assert(sizeof(POST_SERVICES_PROTOCOL) == 18 * sizeof(VOID *), "one slot per operation");

typedef EFI_STATUS(EFIAPI *SCREEN_REFRESH_INVALIDATE_BOOT_LOGO)(VOID);

struct SCREEN_REFRESH_PROTOCOL {
  SCREEN_REFRESH_INVALIDATE_BOOT_LOGO InvalidateBootLogo;
};

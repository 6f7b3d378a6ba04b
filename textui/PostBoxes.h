// The boxes of the POST services that this driver draws itself: a message
// box, a message box with option buttons and hot keys, a progress box that
// the caller opens, updates and closes, an information box that closes
// itself after a timeout, a menu of items with hot keys and callbacks, and a
// box of text fields. Other drivers reach them through the POST services
// protocol, which hands them to the POST-screen override instead when one is
// installed.
#pragma once
#include "PostServicesProtocol.h"
#include "efi/Efi.h"
#include "textui/ScreenBuffer.h"
#include "textui/UiActionReader.h"
#include "textui/UiMessageBox.h"

// Strings of the system's own package that the progress box uses.
#define STR_PROGRESS_BOX_TITLE 118
#define STR_PROGRESS_BOX_MESSAGE 119

// What the information box gives when it cannot show itself: a warning.
#define POST_INFO_BOX_NOT_SHOWN ((EFI_STATUS)1)

// Option-box colour kinds: bit 12 clears the screen first.
#define POST_BOX_CLEAR_SCREEN 0x1000U

// The text-fields box's result while it runs, and when it is left.
#define POST_FIELDS_RUNNING 0xFF
#define POST_FIELDS_DONE 0
#define POST_FIELDS_CANCELLED 1

// How many progress boxes may be open at once.
#define POST_PROGRESS_BOXES_MAX 8

struct PostBoxState {
  // The POST action reader: the message and option boxes create it on entry
  // and destroy it on exit; ShowMessageBoxModal reads from it.
  UI_ACTION_READER *ActionReader;
  UINT8 ModalChoice;   // ShowMessageBoxModal's, UI_BOX_NO_CHOICE until made
  UINT8 OptionChoice;  // the option box's
  // Each routine's own pair of strings, created on its first call.
  UI_BOX_RECORD MessageRecord;
  UI_BOX_RECORD OptionRecord;
  UI_BOX_RECORD InfoRecord;
  // The information box on screen, the screen under it, and the number of
  // the box its timer belongs to (a timer of an earlier box leaves it alone).
  UI_MESSAGE_BOX *InfoBox;
  SCREEN_BUFFER *InfoSaved;
  UINTN InfoSerial;
  // The progress boxes open now: a handle a caller gives back is one of these.
  UI_MESSAGE_BOX *ProgressBoxes[POST_PROGRESS_BOXES_MAX];
  // The caller's menu items, which its callbacks may change, and how many
  // menus are open.
  POST_MENU_ITEM *MenuItems;
  UINTN MenuItemCount;
  UINT16 MenuDepth;
  // The text-fields box: the column of the fields from the box's left edge.
  UINT16 PromptColumn;
  UINT8 FieldsResult;
};
extern PostBoxState gPostBoxes;

// Forgets every box, as when the driver is loaded (tests).
VOID EFIAPI ResetPostBoxState(VOID);

// Runs a message box of the record's strings until a choice is made and
// returns it (0 the first button; Esc 1); UI_BOX_NO_CHOICE when the box
// cannot be made. Reads the POST action reader, made for the box when the
// caller has none.
UINT8 EFIAPI ShowMessageBoxModal(UI_BOX_RECORD *Record, UINT8 Type);
// A Yes/No box with two strings of the system's own package; 0 confirms.
UINTN EFIAPI ShowConfirmationBox(UINT16 TitleId, UINT16 TextId);

// The box routines, argument for argument those of the POST services' slots.
EFI_STATUS EFIAPI ShowPostMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 BoxType, UINT8 *Choice);
EFI_STATUS EFIAPI ShowInfoBoxWithTimeout(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Event);
EFI_STATUS EFIAPI ShowPostMenu(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items,
                               UINTN ItemCount, UINT16 *Selected);
EFI_STATUS EFIAPI ShowOptionsMessageBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColourKind,
                                        UINT8 BoxType, UINT16 *ButtonIds, UINTN ButtonCount, POST_HOT_KEY *HotKeys,
                                        UINTN HotKeyCount, UINT8 *Choice, POST_HOT_KEY *Key);
EFI_STATUS EFIAPI ShowProgressBox(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                                  VOID **Box, POST_HOT_KEY *Key);
EFI_STATUS EFIAPI ShowTextFieldsBox(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, POST_TEXT_FIELD *Fields,
                                    UINT16 FieldCount, POST_TEXT_FILTER Filter);

// Puts Title and Message into the record's two strings of the system's own
// package, creating them on the first call. FALSE when they cannot be set.
BOOLEAN EFIAPI SetBoxStrings(UI_BOX_RECORD *Record, const CHAR16 *Title, const CHAR16 *Message);

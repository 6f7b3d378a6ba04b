// The graphical popups that stand in for the POST services' own while the
// graphical setup runs, so that other drivers' messages and the engine's
// appear as graphical popups: the message box (over the confirmation popup,
// code 22), run modally until it is answered.
#pragma once
#include "efi/Efi.h"

// Box types.
#define GUI_MESSAGE_BOX_OK 1
#define GUI_MESSAGE_BOX_YES_NO 3

struct GuiPopupsState {
  // The system strings that carry a message box's texts, made on first use.
  UINT16 TitleId;
  UINT16 TextId;
};
extern GuiPopupsState gGuiPopups;

// Shows the texts (strings of the system's package) in a modal message box;
// 0 for Ok or Yes, 1 for Cancel or No.
UINT8 ShowMessageBoxIds(UINT16 TitleId, UINT16 TextId, UINT8 Type);
// The POST services' message-box operation while the GUI runs; EFI_SUCCESS.
EFI_STATUS EFIAPI ShowMessagePopup(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice);
// The widgets' message box (an edit field's range error).
VOID EFIAPI ShowWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type);

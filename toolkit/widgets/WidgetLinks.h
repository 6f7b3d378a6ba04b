// What the widgets need from the front end above them: its message box, the
// page it shows, and what it knows of the item behind a command id.
//
// The driver's wiring sets every slot at start-up (driver/Wiring.cpp); the
// toolkit also runs without them (the demo scene, its own tests), so a NULL
// slot does nothing (the item test then answers FALSE).
#pragma once
#include "efi/Efi.h"

// The message box type with one OK button.
#define WIDGET_MESSAGE_BOX_OK 1

struct WidgetLinks {
  // Shows a modal message box and returns when it is closed.
  VOID(EFIAPI *ShowMessageBox)(const CHAR16 *Title, const CHAR16 *Text, UINT8 BoxType);
  // Shows the current page again with the focus on the item of the command id.
  VOID(EFIAPI *ShowItemPage)(UINT64 CommandId);
  // TRUE when the command id's item is the password field whose Enter commits it.
  BOOLEAN(EFIAPI *IsPasswordCommitItem)(UINT64 CommandId);
  // TRUE when the command id's item is a question of a setup page, whose
  // field ends an edit under way on Esc before the page takes the key (a
  // popup's field leaves Esc to the popup, which closes).
  BOOLEAN(EFIAPI *IsPageQuestionItem)(UINT64 CommandId);
};
extern WidgetLinks gWidgetLinks;

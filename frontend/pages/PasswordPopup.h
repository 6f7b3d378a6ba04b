// The password popup: one popup with three masked fields (current, new and
// confirmation) for a password question of the setup pages or a drive
// password. Ok checks the typed texts against the question and its stored
// value and stores the new one (in the stored form the question's variable
// keeps), or explains through the confirmation popup why not. Every typed
// text is wiped before its buffer is freed.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

// Check results.
#define PASSWORD_ACCEPTED 1
#define PASSWORD_CLEAR 2
#define PASSWORD_INVALID 3
#define PASSWORD_WRONG_CURRENT 4

// The entries, in tree order.
#define PASSWORD_ENTRY_CURRENT 0
#define PASSWORD_ENTRY_NEW 1
#define PASSWORD_ENTRY_CONFIRM 2
#define PASSWORD_ENTRY_COUNT 3

struct PasswordPopupState {
  GuiNode *Root;
  // The question the popup edits (a copy of its row's item).
  GuiItem Question;
  BOOLEAN HasQuestion;
  BOOLEAN OldPasswordRequired;
  // The entries' items, and what was typed into each (pool, width + 2 bytes).
  GuiItem *EntryItems[PASSWORD_ENTRY_COUNT];
  CHAR16 *Typed[PASSWORD_ENTRY_COUNT];
  UINTN TypedChars[PASSWORD_ENTRY_COUNT];
};
extern PasswordPopupState gPasswordPopup;

// The fixed-page builder: the popup's sixteen nodes; NULL without pool.
GuiNode *EFIAPI BuildPasswordPopup(VOID);
// A password control activated: the popup rebound to its question and shown
// (Enter in the confirmation field runs Ok instead).
VOID EFIAPI ShowPasswordPopup(GuiItem *Item, VOID *Parameter);
// A typed character (or Backspace, 0x08) for the focused entry.
VOID EFIAPI AppendPasswordKey(GuiItem *Item, VOID *Parameter);
// TRUE for the confirmation entry, whose Enter commits the popup.
BOOLEAN EFIAPI IsPasswordCommitItem(UINT64 CommandId);
// Checks the typed texts and stores the new password; a check result, or
// EFI_OUT_OF_RESOURCES's low word when a copy could not be made.
UINTN CheckPasswordEntry(VOID);
// Wipes and frees the typed texts.
VOID ClearPasswordEntries(VOID);
UINTN EFIAPI OnPasswordPopupOk(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnPasswordPopupCancel(GuiItem *Item, VOID *Argument);
// The confirmation popup's answers: the empty password stored (code 18);
// the popup shown again with empty fields (code 19, and 18's Cancel).
VOID ClearPasswordFromPopup(VOID);
VOID RetryPasswordPopup(VOID);

VOID ResetPasswordPopupState(VOID);

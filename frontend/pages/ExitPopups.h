// The list of the settings changed since setup was entered, the event log
// made of it (BiosEventLog) and the "Last modified" popup that shows it in a
// later run, the Save & Exit popup with the change list, and the save of the
// front end's own variables before the reset.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"
#include "frontend/NodeTexts.h"

#define BIOS_EVENT_LOG_NAME u"BiosEventLog"
#define BIOS_EVENT_LOG_GUID                                                        \
  {                                                                                \
    0x4034591C, 0x48EA, 0x4CDC, { 0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2 } \
  }
#define MY_FAV_NAME u"MyFav"

// A change line holds at most this many characters (and its terminator).
#define CHANGE_LINE_CHARS 99

// Node ids of the popups' Ok buttons.
#define SAVE_EXIT_NODE_OK 40978

struct ExitPopupsState {
  // The change lines of the build in progress (pool strings).
  CHAR16 **Lines;
  UINTN LineCount;
  // The event log: NUL-terminated strings end to end, Size in bytes.
  CHAR16 *EventLogText;
  UINTN EventLogSize;
  BOOLEAN ChangesPresent = TRUE;
  // A save of the setup values went through in this run.
  BOOLEAN SetupValuesSaved;
  GuiNode *SaveExitRoot;
  GuiNode *EventLogRoot;
  // The favourites list the front end keeps (6-byte entries).
  VOID *Favorites;
  UINTN FavoriteCount;
};
extern ExitPopupsState gExitPopups;

// Appends the changed settings' lines to the line array and, when there was
// one, a time-stamped block to the event log. Returns -1.
INTN BuildChangeLog(VOID);
// The list callbacks of the Save & Exit and "Last modified" popups.
VOID EFIAPI FillChangeLogList(GuiItem *Item, INT32 Event);
VOID EFIAPI FillEventLogList(GuiItem *Item, INT32 Event);

// Builds the popups; NULL when the pool ran out.
GuiNode *BuildSaveExitPopup(VOID);
GuiNode *BuildEventLogPopup(VOID);
// F10 and the Save & Exit item: the popup rebuilt (its list afresh) and
// shown with the focus on Ok.
VOID EFIAPI ShowSaveExitPopup(VOID);
// The "Last modified" button: the popup rebuilt and shown.
VOID EFIAPI ShowEventLogPopup(VOID);

// The Save & Exit popup's Ok: every setup variable saved, then (only when
// that went through) the front end's own variables, and the reset.
UINTN EFIAPI SaveFrontEndVariables(GuiItem *Item, VOID *Argument);
// The Cancel buttons: the current page again.
UINTN EFIAPI ReturnToCurrentPage(GuiItem *Item, VOID *Argument);
// A save that failed to write: said in a message box, setup stays open.
VOID ShowSaveFailure(EFI_STATUS Status);

// Removes the leading spaces of Text in place; returns Length.
UINTN TrimLeadingSpaces(CHAR16 *Text, UINTN Length);
// The index of the first option value equal to the question's current
// value; 0 when none or the read fails.
UINTN FindOptionIndex(CONTROL_INFO *Control, const UINT64 *Values, UINTN Count);

// Frees the popups and the texts of a run.
VOID ReleaseExitPopups(VOID);
VOID ResetExitPopupsState(VOID);

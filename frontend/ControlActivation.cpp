// Controls that stand for actions (boot an entry, launch a file, the board's
// item actions) and the way between Advanced Mode forms.
#include "boot/ControlActions.h"
#include "boot/Launch.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "textui/GraphicsScreen.h"
#include "toolkit/FrameBuffer.h"

namespace {

#define STR_SAVE_AND_RESET_TITLE 43
#define STR_SAVE_AND_RESET_TEXT 45
#define ACTION_SAVE_AND_RESET 9
#define ACTION_INFORMATION 20
// Item actions that first show the page and rebuild the list popup.
#define ITEM_ACTION_LIST_A 12
#define ITEM_ACTION_LIST_B 13

// The node id whose children name the forms to focus after a form change.
#define FORM_LINK_LIST_NODE 0x1003

struct ScreenMode {
  UINTN Width, Height;
};

ScreenMode CurrentMode() {
  const GraphicalSetupState &G = gGraphicalSetup;
  return {G.ScreenWidth, G.ScreenHeight};
}

// After a launch: the pointer on, the mode and the screen back, the page again.
VOID RestoreAfterLaunch(ScreenMode Mode) {
  POINTER_DEVICE_PROTOCOL *Pointer = gGraphicalSetup.PointerDevice;
  if (Pointer != NULL) {
    if (Pointer->SetMode != NULL) Pointer->SetMode(Pointer, 3);
    if (Pointer->Enable != NULL) Pointer->Enable(Pointer);
  }
  SetClosestGraphicsMode(&Mode.Width, &Mode.Height);
  CFrameBuffer *Frame = GetFrameBuffer();
  if (Frame != NULL) Frame->FlushFrameBuffer();
  NavigationState &N = gNavigation;
  RefreshNodeTexts(N.CurrentPage);
  ProcessDirtyNodes(N.CurrentPage);
  ShowPage(N.CurrentPage, N.CurrentItem);
}

VOID SaveScreen() {
  CFrameBuffer *Frame = GetFrameBuffer();
  if (Frame != NULL) Frame->ReadScreenToFrameBuffer();
}

BOOLEAN RecordIsWhole(const UINT8 *Record) {
  return Record != NULL && SpecialRecordSize(Record) >= SPECIAL_RECORD_MIN_SIZE;
}

UINT32 RecordKind(const UINT8 *Record) {
  UINT32 Kind = 0;
  CopyMem(&Kind, Record + SPECIAL_RECORD_KIND_OFFSET, sizeof Kind);
  return Kind;
}

VOID AskSaveAndReset() {
  gFrontEndLinks.ShowConfirmation(STR_SAVE_AND_RESET_TITLE, STR_SAVE_AND_RESET_TEXT, ACTION_SAVE_AND_RESET);
}

// Launches the record's firmware file, else its file paths; TRUE when one started.
BOOLEAN LaunchRecordFiles(const UINT8 *Record, BOOLEAN *Tried) {
  UINT8 Flags = Record[SPECIAL_RECORD_FLAGS_OFFSET];
  if ((Flags & SPECIAL_FLAG_FIRMWARE_FILE) != 0) {
    EFI_GUID File;
    CopyMem(&File, Record + SPECIAL_RECORD_GUID_OFFSET, sizeof File);
    *Tried = TRUE;
    if (!EFI_ERROR(gSpecialActionExternals.LaunchFirmwareFile(&File))) return TRUE;
  }
  if ((Flags & SPECIAL_FLAG_FILE_PATHS) != 0) {
    CHAR16 Path[SPECIAL_RECORD_PATH_CHARS + 1];
    for (UINTN I = 0; GetSpecialRecordPath(Record, I, Path); I++) {
      *Tried = TRUE;
      if (!EFI_ERROR(gSpecialActionExternals.LaunchFileFromAnyVolume(Path))) return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

BOOLEAN ActivateControl(CONTROL_INFO *Control, GuiItem *Item) {
  // 1.
  ScreenMode Mode = CurrentMode();
  const UINT8 *Record = NULL;
  UINT16 Value = GetConditionCompareValue(Control, &Record);
  if (Value == SPECIAL_VALUE_NONE || !RecordIsWhole(Record)) return FALSE;
  UINT8 Flags = Record[SPECIAL_RECORD_FLAGS_OFFSET];
  BOOLEAN Tried = FALSE, Launched = FALSE;
  if ((Flags & SPECIAL_FLAG_BY_KIND) != 0) {
    // 2.
    switch (RecordKind(Record)) {
      case SPECIAL_KIND_BOOT_ENTRY:
        if (gSaveActions.SetupResetRequired) {
          AskSaveAndReset();
          return TRUE;
        }
        if (*gFrontEndLinks.LaunchForbidden) return FALSE;
        SaveScreen();
        Tried = TRUE;
        Launched = !EFI_ERROR(gSpecialActionExternals.LaunchBootListEntry(Value, 1));
        break;
      case SPECIAL_KIND_BOARD_ACTION: {
        if (Value == ITEM_ACTION_LIST_A || Value == ITEM_ACTION_LIST_B) {
          ShowPage(gNavigation.CurrentPage, gNavigation.CurrentItem);
          gFrontEndLinks.OpenListPopupFor(Item, NULL);
        }
        SPECIAL_BOARD_ACTION Action = FindBoardAction(Value);
        if (Action != NULL) Action();
        return TRUE;
      }
      default:
        // The other kinds change setup data only; the engine's action does them.
        RunSpecialControlAction(Control);
        return FALSE;
    }
  } else {
    // 3.
    if ((Flags & SPECIAL_FLAG_FIRMWARE_FILE) != 0 && gSaveActions.SetupResetRequired) {
      AskSaveAndReset();
      return TRUE;
    }
    SaveScreen();
    Launched = LaunchRecordFiles(Record, &Tried);
  }
  if (!Tried) return FALSE;
  // 4.
  RestoreAfterLaunch(Mode);
  // 5.
  if (!Launched) {
    gFrontEndLinks.ShowConfirmation(STR_LAUNCH_WARNING_TITLE, STR_LAUNCH_WARNING_TEXT, ACTION_INFORMATION);
    return TRUE;
  }
  return TRUE;
}

VOID LaunchFromGui(UINT16 Entry) {
  ScreenMode Mode = CurrentMode();
  SaveScreen();
  *gFrontEndLinks.BootSelection = Entry;
  gSpecialActionExternals.LaunchBootListEntry(Entry, 1);
  RestoreAfterLaunch(Mode);
}

VOID GoToFormNode(GuiNode *FormNode, PAGE_INFO *Page) {
  NavigationState &N = gNavigation;
  if (FormNode == NULL || Page == NULL) return;
  N.CurrentPage = FormNode;
  gVariableStore.CurrentPageIndex = Page->PageIndex;
  SetShownPageIndex(Page->PageIndex);
  N.CurrentItem = ItemOf(FormNode);
  RefreshFormNodes(FormNode->FirstChild);
  RebuildPageControls(FormNode, Page);
  GuiNode *Links = FindNodeById(FormNode, FORM_LINK_LIST_NODE);
  for (GuiNode *C = Links != NULL ? Links->FirstChild : NULL; C != NULL; C = C->NextSibling) {
    GuiItem *Item = ItemOf(C);
    if (Item != NULL && Item->Data != NULL && *(const UINT16 *)Item->Data == Page->FormId) {
      N.CurrentItem = Item;
      break;
    }
  }
  ShowPage(FormNode, N.CurrentItem);
}

VOID GoToFormByFormId(UINT32 PageIndex) {
  GuiNode *Form = FindTabNodeByPageIndex(PageIndex);
  PAGE_INFO *Page = Form != NULL ? (PAGE_INFO *)ItemOf(Form)->Data : NULL;
  if (Page != NULL && Page->HiiHandle != 0xFFFF) GoToFormNode(Form, Page);
}

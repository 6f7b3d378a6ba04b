// The text-mode setup application and its pages: the page objects, the
// function keys and click regions, the page changes of Esc, links and the
// menu bar, and the callbacks that store a control's new value.
#include "textui/UiApplication.h"

#include "engine/blob/SetupData.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/PackageChanges.h"
#include "engine/hooks/Hooks.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "textui/ControlClasses.h"
#include "textui/Externals.h"
#include "textui/PageHistory.h"
#include "textui/PostBoxes.h"
#include "textui/ScreenBuffer.h"
#include "textui/UiFrame.h"
#include "textui/UiMemo.h"

constinit TextAppState gTextApp = {};

UI_METHOD_TABLE gUiApplicationMethods = {
    UiApplicationCreate,        UiApplicationDestroy,
    UiApplicationInitialize,    UiReturnZero,
    UiApplicationHandleAction,  UiObjectSetCallbackForward,
    {.AddPage = UiApplicationAddPage}, NULL,
    NULL,                       NULL,
    NULL,
};

UI_METHOD_TABLE gUiPageMethods = {
    UiPageCreate,       UiPageDestroy,     UiPageInitialize,           UiPageDraw, UiPageHandleAction,
    UiObjectSetCallbackForward, {NULL}, NULL, NULL, NULL, NULL,
};

namespace {

// Physical keys that only toggle a lock state.
#define EFI_KEY_CAPS_LOCK 0x1F
#define EFI_KEY_SCROLL_LOCK 0x67
#define EFI_KEY_NUM_LOCK 0x55

#define STRING_HELP_EMPTY 75
#define STRING_KEY_HELP 151

UINT32 KeyPhysicalCode(const UI_KEY_RECORD &Key) {
  UINT32 Code = 0;
  CopyMem(&Code, (const UINT8 *)&Key + 12, sizeof(Code));
  return Code;
}

const PAGE_INFO *PageRecordAt(UINT32 Index) {
  PAGE_INFO *Page = NULL;
  return EFI_ERROR(GetPageInfo(Index, &Page)) ? NULL : Page;
}

// The page change of Esc below the top level (and of the key-help's Esc):
// the page shown before, or else the parent, unless a control of the page
// is inconsistent. FALSE when nothing changed.
BOOLEAN GoBackFrom(UI_PAGE *Page) {
  UI_APPLICATION *App = gTextApp.Application;
  if (IsPageInconsistent(Page)) return FALSE;
  UI_FRAME *Main = FindPageFrame(Page, UI_FRAME_MAIN);
  if (Main != NULL && FocusFirstFrameControl(Main) != UI_NO_SELECTION) Main->FirstVisible = 0;
  UINT16 Previous = 0;
  UINTN Position = 0;
  if (!EFI_ERROR(FindPreviousPage((UINT16)App->CurrentPage, &Previous, &Position)))
    App->CurrentPage = Previous;
  else
    App->CurrentPage = Page->Record.ParentPageIndex;
  App->Redraw = 1;
  App->ChangeKind = UI_CHANGE_PAGE;
  return TRUE;
}

// The help frame's text: the focused control's help, else the empty help.
VOID UpdateHelpFrame(UI_PAGE *Page) {
  UI_FRAME *Help = FindPageFrame(Page, UI_FRAME_HELP);
  UI_FRAME *Main = FindPageFrame(Page, UI_FRAME_MAIN);
  if (Help == NULL || Help->Controls.Empty()) return;
  UI_MEMO *Memo = (UI_MEMO *)Help->Controls[0];
  UINT64 Handle = (UINT64)-1;
  UINT16 Id = STRING_HELP_EMPTY;
  if (Main != NULL && Main->Selected < Main->Controls.Count()) {
    UI_CONTROL *C = UiControlOf(Main->Controls[Main->Selected]);
    if (C->Focus) {
      Handle = C->Record.HiiHandle;
      Id = C->Record.HelpStringId;
    }
  }
  if (Memo->Control.Record.HiiHandle != Handle || Memo->Control.Record.PromptStringId != Id)
    Memo->FirstLine = 0;
  Memo->Control.Record.HiiHandle = Handle;
  SetFrameMemoPrompt(Memo, Id);
}

VOID SetFrameText(UI_PAGE *Page, UINT32 Type, UINT64 Handle, UINT16 Id) {
  UI_FRAME *Frame = FindPageFrame(Page, Type);
  if (Frame == NULL || Frame->Controls.Empty() || Id == 0) return;
  UI_CONTROL *First = UiControlOf(Frame->Controls[0]);
  First->Record.HiiHandle = Handle;
  if (First->Record.ControlType == 0x08) SetFrameMemoPrompt((UI_MEMO *)First, Id);
}

}  // namespace

VOID EFIAPI ForgetTextApplication(VOID) { gTextApp = {}; }

VOID EFIAPI ReleaseTextApplication(UINTN HandshakeNesting) {
  UI_APPLICATION *App = gTextApp.Application;
  if (App == NULL) return;
  if (HandshakeNesting > 2) {
    App->ExitResult = 0;
    return;
  }
  App->Object.Methods->Destroy(App, 1);
}

EFI_STATUS EFIAPI UiApplicationCreate(VOID **Object) {
  EFI_STATUS Status = UiCreateObject(Object, sizeof(UI_APPLICATION), gUiObjectMethods.Create, &gUiApplicationMethods);
  if (EFI_ERROR(Status)) {
    if (Object != NULL) FreePoolAndClear(Object);
    return Status;
  }
  ((UI_APPLICATION *)*Object)->Redraw = 1;
  gTextApp.Application = (UI_APPLICATION *)*Object;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiApplicationDestroy(VOID *Self, UINT8 Free) {
  UI_APPLICATION *App = (UI_APPLICATION *)Self;
  if (App == NULL) return EFI_SUCCESS;
  if (App->Reader != NULL) UiActionReaderDestroy(App->Reader, 1);
  App->Reader = NULL;
  gPostBoxes.ActionReader = NULL;
  for (UINT32 I = 0; App->Pages != NULL && I < App->PageCount; I++)
    if (App->Pages[I] != NULL) App->Pages[I]->Object.Methods->Destroy(App->Pages[I], 1);
  for (UINT32 I = 0; App->HotKeys != NULL && I < App->HotKeyCount; I++)
    if (App->HotKeys[I] != NULL) UiMethods(App->HotKeys[I])->Destroy(App->HotKeys[I], 1);
  for (UINT32 I = 0; App->HotClicks != NULL && I < App->HotClickCount; I++)
    if (App->HotClicks[I] != NULL) UiMethods(App->HotClicks[I])->Destroy(App->HotClicks[I], 1);
  FreePoolAndClear(&App->Pages);
  FreePoolAndClear(&App->HotKeys);
  FreePoolAndClear(&App->HotClicks);
  App->PageCount = App->HotKeyCount = App->HotClickCount = 0;
  if (gTextApp.Application == App) {
    gTextApp.CurrentPageIndex = App->CurrentPage;
    gTextApp.Application = NULL;
  }
  return gUiObjectMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiApplicationInitialize(VOID *Self, VOID *PageList) {
  UI_APPLICATION *App = (UI_APPLICATION *)Self;
  const SETUP_OFFSET_TABLE *List = (const SETUP_OFFSET_TABLE *)PageList;
  if (App == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  EFI_STATUS Status = UiActionReaderCreate(&App->Reader);
  if (EFI_ERROR(Status)) return Status;
  if (List == NULL || List->Count == 0) return EFI_OUT_OF_RESOURCES;
  // 2.
  for (UINT32 I = 0; I < List->Count; I++) {
    const PAGE_INFO *Page = PageRecordAt(I);
    if (Page == NULL) continue;
    App->CurrentPage = I;
    App->Object.Methods->AddPage(App, (VOID *)Page);
  }
  // 3.
  App->HotKeys = (UI_HOT_KEY **)AllocateZeroPool(GUI_FUNCTION_KEY_COUNT * sizeof(UI_HOT_KEY *));
  App->HotClicks = (UI_HOT_CLICK **)AllocateZeroPool(FRAME_LAYOUT_ROWS * sizeof(UI_HOT_CLICK *));
  if (App->HotKeys == NULL || App->HotClicks == NULL) return EFI_SUCCESS;
  App->HotKeyCount = GUI_FUNCTION_KEY_COUNT;
  App->HotClickCount = FRAME_LAYOUT_ROWS;
  for (UINT32 I = 0; I < GUI_FUNCTION_KEY_COUNT; I++) {
    VOID *Key = NULL;
    if (EFI_ERROR(UiHotKeyCreate(&Key))) continue;
    UiMethods(Key)->Initialize(Key, (VOID *)&GuiFunctionKeyTable[I]);
    UiMethods(Key)->SetCallback(Key, App, GuiFunctionKeyTable[I].Handler, NULL);
    App->HotKeys[I] = (UI_HOT_KEY *)Key;
  }
  for (UINT32 I = 0; I < FRAME_LAYOUT_ROWS; I++) {
    VOID *Click = NULL;
    if (EFI_ERROR(UiHotClickCreate(&Click))) continue;
    UiMethods(Click)->Initialize(Click, (VOID *)&FrameLayoutTable[I]);
    UiMethods(Click)->SetCallback(Click, App, FrameLayoutTable[I].Handler, NULL);
    App->HotClicks[I] = (UI_HOT_CLICK *)Click;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiApplicationAddPage(VOID *Self, VOID *PageRecord) {
  UI_APPLICATION *App = (UI_APPLICATION *)Self;
  const PAGE_INFO *Record = (const PAGE_INFO *)PageRecord;
  if (App == NULL || Record == NULL) return EFI_INVALID_PARAMETER;
  UI_PAGE **Grown = (UI_PAGE **)ReallocateBuffer(App->Pages, App->PageCount * sizeof(UI_PAGE *),
                                                 (App->PageCount + 1) * sizeof(UI_PAGE *));
  if (Grown == NULL) return EFI_OUT_OF_RESOURCES;
  App->Pages = Grown;
  UINT32 Index = App->PageCount++;
  App->Pages[Index] = NULL;
  if (Record->HiiHandle == 0) return EFI_SUCCESS;
  VOID *Page = NULL;
  EFI_STATUS Status = UiPageCreate(&Page);
  if (EFI_ERROR(Status)) return Status;
  Status = UiMethods(Page)->Initialize(Page, PageRecord);
  if (EFI_ERROR(Status)) {
    UiMethods(Page)->Destroy(Page, 1);
    return Status;
  }
  App->Pages[Index] = (UI_PAGE *)Page;
  return Status;
}

EFI_STATUS EFIAPI UiApplicationHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_APPLICATION *App = (UI_APPLICATION *)Self;
  if (App == NULL || Action == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EFI_UNSUPPORTED;
  // 1.
  for (UINT32 I = 0; App->HotKeys != NULL && I < App->HotKeyCount; I++) {
    if (App->HotKeys[I] == NULL) continue;
    Status = UiMethods(App->HotKeys[I])->HandleAction(App->HotKeys[I], Action);
    if (!EFI_ERROR(Status)) return Status;
  }
  // 2.
  UINT32 First = UI_NO_SELECTION;
  if (gTextScreen.ScreenColumns == 100 && gTextScreen.ScreenRows == 31) First = FRAME_LAYOUT_FIRST_100X31;
  if (gTextScreen.ScreenColumns == 80 && gTextScreen.ScreenRows == 24) First = FRAME_LAYOUT_FIRST_80X24;
  for (UINT32 I = 0; First != UI_NO_SELECTION && I < FRAME_LAYOUT_REGIONS; I++) {
    if (App->HotClicks == NULL || First + I >= App->HotClickCount || App->HotClicks[First + I] == NULL) continue;
    Status = UiMethods(App->HotClicks[First + I])->HandleAction(App->HotClicks[First + I], Action);
    if (!EFI_ERROR(Status)) return Status;
  }
  // 3. Lock keys and empty keys nobody took are swallowed.
  if (Action->Type == UI_ACTION_KEY) {
    const UI_KEY_RECORD &Key = Action->Data.Key;
    UINT32 Physical = KeyPhysicalCode(Key);
    if (Physical == EFI_KEY_CAPS_LOCK || Physical == EFI_KEY_SCROLL_LOCK || Physical == EFI_KEY_NUM_LOCK ||
        (Key.ScanCode == 0 && Key.UnicodeChar == 0))
      return EFI_SUCCESS;
  }
  return Status;
}

EFI_STATUS EFIAPI UiPageCreate(VOID **Object) {
  EFI_STATUS Status = UiCreateObject(Object, sizeof(UI_PAGE), gUiObjectMethods.Create, &gUiPageMethods);
  if (EFI_ERROR(Status) && Object != NULL) FreePoolAndClear(Object);
  return Status;
}

EFI_STATUS EFIAPI UiPageDestroy(VOID *Self, UINT8 Free) {
  UI_PAGE *Page = (UI_PAGE *)Self;
  if (Page == NULL) return EFI_SUCCESS;
  for (UINT32 I = 0; Page->Frames != NULL && I < Page->FrameCount; I++)
    if (Page->Frames[I] != NULL) UiMethods(Page->Frames[I])->Destroy(Page->Frames[I], 1);
  for (UINT32 I = 0; Page->HotKeys != NULL && I < Page->HotKeyCount; I++)
    if (Page->HotKeys[I] != NULL) UiMethods(Page->HotKeys[I])->Destroy(Page->HotKeys[I], 1);
  FreePoolAndClear(&Page->Frames);
  FreePoolAndClear(&Page->HotKeys);
  Page->FrameCount = Page->HotKeyCount = 0;
  return gUiObjectMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiPageInitialize(VOID *Self, VOID *PageRecord) {
  UI_PAGE *Page = (UI_PAGE *)Self;
  const PAGE_INFO *Record = (const PAGE_INFO *)PageRecord;
  if (Page == NULL || Record == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  Page->Reserved = 0;
  CopyMem(&Page->Record, Record, sizeof(PAGE_INFO));
  Page->Frames = (UI_FRAME **)AllocateZeroPool(UI_PAGE_FRAMES * sizeof(UI_FRAME *));
  if (Page->Frames == NULL) return EFI_OUT_OF_RESOURCES;
  Page->FrameCount = UI_PAGE_FRAMES;
  // 2.
  EFI_STATUS Status = EFI_SUCCESS;
  const PAGE_FRAME_LAYOUT_ROW *Layout = gTextLayout.PageFrameLayout;
  for (UINT32 I = 0; I < UI_PAGE_FRAMES; I++) {
    VOID *Frame = NULL;
    if (EFI_ERROR(UiFrameCreate(&Frame))) continue;
    ((UI_FRAME *)Frame)->PageIndex = Record->PageIndex;
    UiMethods(Frame)->Initialize(Frame, (VOID *)&Layout[I]);
    Page->Frames[I] = (UI_FRAME *)Frame;
    Status = UiPopulateFrame((UI_FRAME *)Frame, Layout[I].FrameType, Record);
  }
  return Status;
}

EFI_STATUS EFIAPI UiPageDraw(VOID *Self) {
  UI_PAGE *Page = (UI_PAGE *)Self;
  UI_APPLICATION *App = gTextApp.Application;
  if (Page == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  UpdateHelpFrame(Page);
  // 2. and 3.
  const SETUP_SCREEN_HEADER *Header = gSetupData.ScreenHeader;
  if (Page->Record.Reserved12 != 0)
    SetFrameText(Page, UI_FRAME_TITLE, Page->Record.HiiHandle, Page->Record.Reserved12);
  else if (Header != NULL)
    SetFrameText(Page, UI_FRAME_TITLE, (UINT64)-1, Header->TitleStringId);
  if (Page->Record.TitleStringId != 0)
    SetFrameText(Page, UI_FRAME_MENU_BAR, Page->Record.HiiHandle, Page->Record.TitleStringId);
  else if (Header != NULL)
    SetFrameText(Page, UI_FRAME_MENU_BAR, (UINT64)-1, Header->VersionStringId);
  SetFrameText(Page, UI_FRAME_KEY_HELP, (UINT64)-1, STRING_KEY_HELP);
  // 4.
  if (App != NULL && App->Redraw != 0 && App->ChangeKind != 0) App->ChangeKind = UI_CHANGE_DRAWN;
  // 5.
  UI_FRAME *Main = FindPageFrame(Page, UI_FRAME_MAIN);
  if (Main != NULL && Main->Selected < Main->Controls.Count() &&
      UiControlOf(Main->Controls[Main->Selected])->Editing == 1)
    return UiFrameDraw(Main);
  // A frame whose drawing moved the selection starts the page again, at
  // most once per frame so that two frames can never keep each other going.
  for (UINT32 Pass = 0; Pass <= UI_PAGE_FRAMES; Pass++) {
    BOOLEAN Restart = FALSE;
    for (UINT32 Type = 0; Type < UI_PAGE_FRAMES && !Restart; Type++) {
      UI_FRAME *Frame = FindPageFrame(Page, Type);
      if (Frame == NULL) continue;
      UINT32 Before = Frame->Selected;
      UiFrameDraw(Frame);
      if (Type == UI_FRAME_MAIN && Frame->Selected != Before) {
        UpdateHelpFrame(Page);
        Restart = TRUE;
      }
    }
    if (!Restart) break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPageHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_PAGE *Page = (UI_PAGE *)Self;
  UI_APPLICATION *App = gTextApp.Application;
  if (Page == NULL || Action == NULL || App == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EFI_UNSUPPORTED;
  UINT32 Before = App->CurrentPage;
  // 1.
  for (UINT32 Type = 0; Type < UI_PAGE_FRAMES && EFI_ERROR(Status); Type++) {
    UI_FRAME *Frame = FindPageFrame(Page, Type);
    if (Frame != NULL) Status = UiFrameHandleAction(Frame, Action);
  }
  if (EFI_ERROR(Status)) {
    if (IsPageNoFocus(Page->Record.PageIndex)) {
      // 2.
      if (Action->Type == UI_ACTION_KEY) Action->Type = UI_ACTION_NONE;
      Status = EFI_UNSUPPORTED;
    } else {
      // 3.
      for (UINT32 I = 0; Page->HotKeys != NULL && I < Page->HotKeyCount && EFI_ERROR(Status); I++)
        if (Page->HotKeys[I] != NULL) Status = UiMethods(Page->HotKeys[I])->HandleAction(Page->HotKeys[I], Action);
      if (EFI_ERROR(Status) && (Action->Type == UI_ACTION_KEY || Action->Type == UI_ACTION_POINTER) &&
          UiActionCode(Action) == UI_CODE_ESC) {
        if (Page->Record.ParentPageIndex == 0) {
          UINT16 Previous = 0;
          UINTN Position = 0;
          if (App->CurrentPage >= App->PageCount || App->Pages[App->CurrentPage] == NULL) {
            Status = EFI_ABORTED;
          } else {
            Status = FindPreviousPage((UINT16)App->CurrentPage, &Previous, &Position);
            if (!EFI_ERROR(Status)) App->CurrentPage = Previous;
          }
        } else if (Page->Record.PageIndex != Page->Record.ParentPageIndex) {
          GoBackFrom(Page);
          Status = EFI_SUCCESS;
        } else {
          Status = EFI_UNSUPPORTED;
        }
      }
    }
  }
  // 4.
  if (PackageChangesPending() && !IsEditingOnPage(Page)) {
    gTextApp.PackageDrainBusy = 1;
    if (gVariableStore.ConfigCallbackActive) {
      Status = EFI_SUCCESS;
    } else {
      BOOLEAN Queued = gPackageChanges.Queue != NULL && gPackageChanges.Queue->Oldest != NULL;
      DrainPackageChanges();
      Status = Queued ? EFI_SUCCESS : EFI_NOT_FOUND;
    }
    gTextApp.PackageDrainBusy = 0;
  }
  // 5.
  if (!EFI_ERROR(Status)) RecordPageVisit((UINT16)Page->Record.PageIndex, (UINT16)App->CurrentPage);
  (VOID) Before;
  return Status;
}

UI_PAGE *EFIAPI CurrentUiPage(VOID) {
  UI_APPLICATION *App = gTextApp.Application;
  if (App == NULL || App->Pages == NULL || App->CurrentPage >= App->PageCount) return NULL;
  return App->Pages[App->CurrentPage];
}

UINT32 EFIAPI CurrentTextPageIndex(VOID) {
  return gTextApp.Application != NULL ? gTextApp.Application->CurrentPage : gTextApp.CurrentPageIndex;
}

VOID EFIAPI SetCurrentTextPage(UINT32 Index) {
  gVariableStore.CurrentPageIndex = Index;
  if (gTextApp.Application != NULL)
    gTextApp.Application->CurrentPage = Index;
  else
    gTextApp.CurrentPageIndex = Index;
}

BOOLEAN EFIAPI IsPageInconsistent(const UI_PAGE *Page) {
  if (Page == NULL) return FALSE;
  const PAGE_INFO *Live = PageRecordAt(Page->Record.PageIndex);
  return Live != NULL && Live->HiiHandle == Page->Record.HiiHandle && CheckPageInconsistency(Live);
}

UI_FRAME *EFIAPI FindPageFrame(const UI_PAGE *Page, UINT32 Type) {
  if (Page == NULL || Page->Frames == NULL) return NULL;
  UINTN Row = FindLayoutRow(Type);
  return Row < Page->FrameCount ? Page->Frames[Row] : NULL;
}

VOID *EFIAPI FindControlOnPage(VOID *Control, UINT16 ControlType, UINT64 HiiHandle, UINT16 QuestionId) {
  (VOID) Control;
  UI_FRAME *Main = FindPageFrame(CurrentUiPage(), UI_FRAME_MAIN);
  if (Main == NULL) return NULL;
  for (VOID *C : Main->Controls) {
    const CONTROL_INFO &R = UiControlOf(C)->Record;
    if (R.HiiHandle == HiiHandle && R.ControlType == ControlType && R.QuestionId == QuestionId) return C;
  }
  return NULL;
}

BOOLEAN EFIAPI IsEditingOnPage(const UI_PAGE *Page) {
  if (Page == NULL || Page->Frames == NULL) return FALSE;
  for (UINT32 I = 0; I < Page->FrameCount; I++) {
    const UI_FRAME *Frame = FindPageFrame(Page, I);
    if (Frame != NULL && Frame->Selected < Frame->Controls.Count() &&
        UiControlOf(Frame->Controls[Frame->Selected])->Editing == 1)
      return TRUE;
  }
  return FALSE;
}

BOOLEAN EFIAPI IsEditingOnCurrentPage(VOID) { return IsEditingOnPage(CurrentUiPage()); }

VOID EFIAPI OnGotoPageCallback(VOID *Container, VOID *Control, VOID *Record) {
  (VOID) Container;
  const UI_PAGE_CONTEXT *Context = (const UI_PAGE_CONTEXT *)Record;
  UI_APPLICATION *App = gTextApp.Application;
  if (Context == NULL || Context->Kind != UI_CONTEXT_GOTO_PAGE || App == NULL) return;
  App->CurrentPage = Context->PageIndex;
  const CONTROL_INFO &R = UiControlOf(Control)->Record;
  // The target question is looked up among the frame's controls: records
  // that make no control would shift a position in the page's list.
  UI_FRAME *Main = FindPageFrame(CurrentUiPage(), UI_FRAME_MAIN);
  for (UINT32 I = 0; R.LinkQuestionId != 0 && Main != NULL && I < Main->Controls.Count(); I++)
    if (UiControlOf(Main->Controls[I])->Record.QuestionId == R.LinkQuestionId) {
      FocusFrameControl(Main, I);
      break;
    }
  App->Redraw = 1;
  App->ChangeKind = UI_CHANGE_PAGE;
}

VOID EFIAPI OnMenuBarCallback(VOID *Container, VOID *Control, VOID *Record) {
  (VOID) Container;
  (VOID) Control;
  const UI_PAGE_CONTEXT *Context = (const UI_PAGE_CONTEXT *)Record;
  UI_APPLICATION *App = gTextApp.Application;
  if (Context == NULL || Context->Kind != UI_CONTEXT_MENU_BAR || App == NULL) return;
  App->CurrentPage = Context->PageIndex;
  App->Redraw = 1;
  App->ChangeKind = UI_CHANGE_MENU_BAR;
  FreePageHistory();
}

VOID EFIAPI OnValueChangedCallback(VOID *Container, VOID *Control, VOID *Record) {
  (VOID) Container;
  const UI_VALUE_CONTEXT *Context = (const UI_VALUE_CONTEXT *)Record;
  if (Context == NULL || Context->Kind != UI_CONTEXT_VALUE) return;
  if (Context->VariableIndex < GetVariableCount()) {
    LOG_IF_FAILED(SetVariableValue(Context->VariableIndex, Context->Offset, Context->Width, Context->Value));
    if (Context->VariableIndex == 1)
      LOG_IF_FAILED(SetVariableValueQuiet(Context->VariableIndex, Context->Offset, Context->Width, Context->Value));
  }
  if (Control != NULL && (UiControlOf(Control)->Record.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0)
    gSaveActions.SetupResetRequired = TRUE;
}

VOID EFIAPI OnPasswordChangedCallback(VOID *Container, VOID *Control, VOID *Record) {
  (VOID) Container;
  const UI_VALUE_CONTEXT *Context = (const UI_VALUE_CONTEXT *)Record;
  if (Context == NULL || Context->Kind != UI_CONTEXT_PASSWORD || Control == NULL) return;
  CONTROL_INFO *Info = &UiControlOf(Control)->Record;
  if (Context->VariableIndex < GetVariableCount() &&
      EFI_ERROR(gTextUiExternals.SetHddPassword(Info, (CHAR16 *)Context->Value))) {
    // Setup passwords are stored as their salted one-way form, never as typed.
    const VOID *Stored = Context->Value;
    VOID *Encoded = NULL;
    if (IsEncodedPasswordControl(Info)) {
      Encoded = EncodePassword(Context->Value, Context->Width);
      if (Encoded == NULL) return;
      Stored = Encoded;
    }
    LOG_IF_FAILED(SetVariableValue(Context->VariableIndex, Context->Offset, Context->Width, Stored));
    if (Encoded != NULL && Encoded != Context->Value) WipeFreePool(Encoded, Context->Width);
  }
  if ((Info->Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) gSaveActions.SetupResetRequired = TRUE;
}

VOID EFIAPI LeavePage(VOID) {
  UI_APPLICATION *App = gTextApp.Application;
  UI_PAGE *Page = CurrentUiPage();
  if (App == NULL || Page == NULL) return;
  UINT32 From = App->CurrentPage;
  if (Page->Record.ParentPageIndex == 0) {
    App->ExitResult = DiscardChangesAndExit() ? 1 : 0;
    return;
  }
  if (Page->Record.PageIndex == Page->Record.ParentPageIndex) return;
  GoBackFrom(Page);
  RecordPageVisit((UINT16)From, (UINT16)App->CurrentPage);
}

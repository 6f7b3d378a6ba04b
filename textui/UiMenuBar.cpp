// The menu bar: the tabs of the top-level pages, the titles that fit, the
// current page's tab (on a sub-page its top-level ancestor's), triangles for
// tabs beyond either end, and Left and Right to the neighbouring tab.
#include "engine/blob/SetupData.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/ControlClasses.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"
#include "textui/UiPopupWindow.h"

EFI_STATUS EFIAPI UiMenuBarCreate(VOID **Object);
EFI_STATUS EFIAPI UiMenuBarDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiMenuBarInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiMenuBarDraw(VOID *Self);
EFI_STATUS EFIAPI UiMenuBarHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiMenuBarSetFocus(VOID *Self, UINT8 Focus);
EFI_STATUS EFIAPI UiMenuBarSetDimensions(VOID *Self, UINT16 Width, UINT16 Height);
EFI_STATUS EFIAPI UiMenuBarSetWidth(VOID *Self, UINT16 Width);

UI_MENU_BAR_METHODS gUiMenuBarMethods = {
    {UiMenuBarCreate, UiMenuBarDestroy, UiMenuBarInitialize, UiMenuBarDraw, UiMenuBarHandleAction,
     UiControlSetCallbackForward, {UiMenuBarSetFocus}, UiControlSetPositionForward, UiMenuBarSetDimensions,
     UiControlSetAttributesForward, UiMethodUnsupported},
    UiMenuBarSetWidth,
};

namespace {

#define PAGE_FLAG_HIDDEN 0x01
#define PENDING_HANDLE 0xFFFF
#define LEFT_TRIANGLE u'\u25C4'
#define RIGHT_TRIANGLE u'\u25BA'

UI_MENU_BAR *Mb(VOID *Self) { return (UI_MENU_BAR *)Self; }

UINT32 PageCount() {
  UINT32 List = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  UINT32 App = gTextApp.Application != NULL ? gTextApp.Application->PageCount : 0;
  return List > App ? List : App;
}

// Page i: the page list's record, else the copy an application page holds.
const PAGE_INFO *PageAt(UINT32 I) {
  PAGE_INFO *Page = NULL;
  if (gSetupData.PageList != NULL && I < gSetupData.PageList->Count) return EFI_ERROR(GetPageInfo(I, &Page)) ? NULL : Page;
  UI_APPLICATION *App = gTextApp.Application;
  if (App == NULL || I >= App->PageCount || App->Pages[I] == NULL) return NULL;
  return &App->Pages[I]->Record;
}

const PAGE_INFO *PageByIndex(UINT16 Index) {
  for (UINT32 I = 0, N = PageCount(); I < N; I++) {
    const PAGE_INFO *P = PageAt(I);
    if (P != NULL && P->PageIndex == Index) return P;
  }
  return NULL;
}

BOOLEAN IsTab(const PAGE_INFO *P) {
  return P->HiiHandle != 0 && P->HiiHandle != PENDING_HANDLE && P->PageIndex != 0 && P->ParentPageIndex == 0 &&
         (P->Flags & PAGE_FLAG_HIDDEN) == 0;
}

CHAR16 *Title(const UI_MENU_BAR_ITEM &Item) {
  return GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Item.HiiHandle, Item.TitleId, NULL);
}

VOID SelectMenuBarPage(UI_MENU_BAR *B, UINT16 Item) {
  UI_OBJECT &O = B->Control.Object;
  if (O.Callback == NULL || O.Context == NULL || Item >= B->Count) return;
  ((UI_PAGE_CONTEXT *)O.Context)->PageIndex = B->Items[Item].PageIndex;
  O.Callback(O.Container, B, O.Context);
}

}  // namespace

EFI_STATUS EFIAPI UiMenuBarCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_MENU_BAR), gUiControlMethods.Create, &gUiMenuBarMethods.Base);
}

// The destroy of the menu bar and of the time control, which owns its time
// record at the place where the bar keeps its items.
EFI_STATUS EFIAPI UiMenuBarDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  gUiControlMethods.Destroy(Self, 0);
  if (UiControlOf(Self)->Object.Methods == &gUiTimeControlMethods)
    FreePoolAndClear(&((UI_TIME_CONTROL *)Self)->Time);
  else
    FreePoolAndClear(&Mb(Self)->Items);
  if (Free) FreePool(Self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMenuBarInitialize(VOID *Self, VOID *Info) {
  UI_MENU_BAR *B = Mb(Self);
  if (B == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EFI_UNSUPPORTED;
  if (Info != NULL) {
    Status = gUiControlMethods.Initialize(Self, Info);
    if (EFI_ERROR(Status)) return Status;
  }
  // 1.
  B->SubPage = 0;
  FreePoolAndClear(&B->Items);
  B->Current = 0;
  B->Count = 0;
  UINT32 N = PageCount();
  B->Items = (UI_MENU_BAR_ITEM *)AllocateZeroPool((N + 1) * sizeof(UI_MENU_BAR_ITEM));
  if (B->Items == NULL) return EFI_OUT_OF_RESOURCES;
  UINT16 Own = B->Control.Record.PageIndex;
  UINT16 Ancestor = 0;
  // 2. to 4.
  for (UINT32 I = 0; I < N; I++) {
    const PAGE_INFO *P = PageAt(I);
    if (P == NULL) continue;
    if (IsTab(P)) {
      if (P->PageIndex == Own) B->Current = B->Count;
      B->Items[B->Count++] = {P->HiiHandle, P->PageIndex, P->TitleStringId};
    } else if (P->ParentPageIndex != 0 && P->PageIndex == Own) {
      B->SubPage = 1;
      const PAGE_INFO *Up = P;
      // A parent chain that loops is cut after as many steps as there are pages.
      for (UINT32 Guard = 0; Up != NULL && Up->ParentPageIndex != 0 && Guard < N; Guard++)
        Up = PageByIndex(Up->ParentPageIndex);
      if (Up != NULL) Ancestor = Up->PageIndex;
    }
  }
  // The ancestor's tab may come after the sub-page in the list.
  if (B->SubPage)
    for (UINT16 K = 0; K < B->Count; K++)
      if (B->Items[K].PageIndex == Ancestor) B->Current = K;
  // 5.
  if (B->Control.Record.Opcode != 0) B->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&B->Control.Record));
  B->Control.Focus = 0;
  B->SelectedBackground = UiColour(3);
  B->SelectedForeground = UiColour(4);
  B->Control.Foreground = UiColour(14);
  B->Control.Background = UiColour(15);
  return Info != NULL ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI UiMenuBarSetFocus(VOID *Self, UINT8 Focus) {
  UiControlOf(Self)->Focus = Focus;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMenuBarSetDimensions(VOID *Self, UINT16 Width, UINT16 Height) {
  UI_MENU_BAR *B = Mb(Self);
  B->TitleWidth = (UINT8)(Width > 2 ? Width - 2 : 0);
  return gUiControlMethods.SetDimensions(Self, (UINT16)(Width > 2 ? Width - 2 : 0), Height);
}

EFI_STATUS EFIAPI UiMenuBarSetWidth(VOID *Self, UINT16 Width) {
  Mb(Self)->TitleWidth = (UINT8)(Width > 2 ? Width - 2 : 0);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMenuBarDraw(VOID *Self) {
  UI_MENU_BAR *B = Mb(Self);
  UI_CONTROL *C = &B->Control;
  UINT8 Normal = C->Foreground | C->Background;
  UINT8 Selected = B->SelectedBackground | B->SelectedForeground;
  UINTN Width = B->TitleWidth;
  // 1.
  for (UINTN I = 0; I < Width; I++) DrawText((UINTN)C->Left + I, C->Top, u" ", Normal);
  // 2.
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  if (Width < 6 || B->Count == 0) {
    MarkScreenRowsDirty(C->Top, C->Top);
    return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
  }
  // 3. Titles grouped into screens; the one that holds the current item is shown.
  UINTN Room = Width - 2;
  UINT16 First = 0, Shown = 0, ScreenStart = 0;
  UINTN Sum = 0;
  BOOLEAN Before = FALSE, After = FALSE, Found = FALSE;
  for (UINT16 I = 0; I < B->Count; I++) {
    PoolPtr<CHAR16> T(Title(B->Items[I]));
    if (!T) return EFI_OUT_OF_RESOURCES;
    UINTN Columns = UiTextCells(T) + 2;
    if (Columns > Room) Columns = Room;
    if (I != ScreenStart && Sum + Columns > Room) {
      if (Found) {
        After = TRUE;
        break;
      }
      ScreenStart = I;
      Sum = 0;
      Before = TRUE;
    }
    Sum += Columns;
    if (I == B->Current) {
      Found = TRUE;
      First = ScreenStart;
    }
    if (Found && ScreenStart == First) Shown = (UINT16)(I - First + 1);
  }
  // 4.
  if (Before && First != 0 && !B->SubPage) {
    CHAR16 Arrow[3] = {LEFT_TRIANGLE, u' ', 0};
    DrawText(C->Left, C->Top, Arrow, Normal);
  }
  // 5. A title that would pass the bar is cut with "..." and is the last.
  UINTN Column = (UINTN)C->Left + 1;
  for (UINT16 I = First; I < First + Shown && I < B->Count; I++) {
    if (B->SubPage && I != B->Current) continue;
    PoolPtr<CHAR16> T(Title(B->Items[I]));
    if (!T) return EFI_OUT_OF_RESOURCES;
    UINTN Space = UiColumns(Column, (UINTN)C->Left + Width);
    if (Space < 4) break;
    PoolPtr<CHAR16> Cut(UiCutWithEllipsis(T, Space - 2));
    if (!Cut) return EFI_OUT_OF_RESOURCES;
    UINTN Length = StrLen(Cut) + 3;
    PoolPtr<CHAR16> Padded((CHAR16 *)AllocateZeroPool(Length * sizeof(CHAR16)));
    if (!Padded) return EFI_OUT_OF_RESOURCES;
    PrintToBuffer(Padded, Length, u" %s ", Cut.Get());
    DrawText(Column, C->Top, Padded, I == B->Current ? Selected : Normal);
    Column += UiTextCells(Padded);
    if (UiTextCells(Cut) < UiTextCells(T)) break;
  }
  // 6.
  if (After && !B->SubPage) {
    CHAR16 Arrow[2] = {RIGHT_TRIANGLE, 0};
    DrawText(gTextScreen.ScreenColumns - 1U, C->Top, Arrow, Normal);
  }
  // 7.
  MarkScreenRowsDirty(C->Top, C->Top);
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiMenuBarHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_MENU_BAR *B = Mb(Self);
  UI_PAGE *Page = CurrentUiPage();
  if (Action == NULL || Action->Type != UI_ACTION_KEY || Page == NULL || IsPageNoFocus(Page->Record.PageIndex))
    return EFI_UNSUPPORTED;
  UINT32 Code = UiActionCode(Action);
  if (Code != UI_CODE_LEFT && Code != UI_CODE_RIGHT) return EFI_UNSUPPORTED;
  if (B->SubPage || B->Count == 0) return EFI_SUCCESS;
  UINT16 Next = Code == UI_CODE_LEFT ? (B->Current == 0 ? B->Count - 1 : B->Current - 1)
                                     : (B->Current + 1 >= B->Count ? 0 : B->Current + 1);
  SelectMenuBarPage(B, Next);
  return EFI_SUCCESS;
}

// The operations of the POST services protocol. When the POST-screen
// override is there, the boxes and the progress bar are handed to it with
// their own arguments; without it the text screens draw the boxes.
#include "boot/PostServices.h"

#include "boot/BootFlow.h"
#include "boot/DriveSecurity.h"
#include "boot/Handshake.h"
#include "boot/HotKeys.h"
#include "boot/Launch.h"
#include "boot/LanguageTable.h"

#include "SetupTypes.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/blob/SetupData.h"
#include "engine/browser/FormBrowser.h"
#include "engine/store/StoreExternals.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/PostBoxes.h"
#include "textui/PostMessage.h"
#include "textui/PostImage.h"
#include "textui/ProgressBar.h"
#include "textui/VersionLine.h"
#include "textui/ScreenBuffer.h"

namespace {
constexpr PostServicesState kLoadedState = {POST_STATE_CONSOLE_NOT_STARTED, 1, 0, FALSE, {}, NULL, {}, NULL};
}

constinit PostServicesState gPostServices = kLoadedState;

POST_SERVICES_PROTOCOL gPostServicesProtocol = {
    PostHandshake,          PostPrintLine,        PostPrintAtCursor,     PostDrawTextImage,   PostShowMessageBox,
    PostSwitchToTextScreen, PostSetCursor,        PostGetCursor,         PostInitProgressBar, PostAdvanceProgressBar,
    PostGetState,           PostShowTimedInfoBox, PostSetTextAttribute,  PostShowMenu,        PostShowOptionBox,
    PostShowProgressBox,    PostGetTextAttribute, PostShowTextFieldsBox,
};

SCREEN_REFRESH_PROTOCOL gScreenRefreshProtocol = {InvalidateBootLogo};

namespace {

BOOLEAN HasConOut() { return St() != NULL && St()->ConOut != NULL; }

// The whole graphics screen, kept while a box covers the text POST screen.
// Out of memory: the screen is not put back.
class ScreenCopy {
 public:
  ScreenCopy() = default;
  ScreenCopy(const ScreenCopy &) = delete;
  ScreenCopy &operator=(const ScreenCopy &) = delete;
  ~ScreenCopy() { FreePool(Pixels_); }
  VOID Take() {
    LocateGraphicsOutput();
    Gop_ = gTextScreen.GraphicsOutput;
    if (Gop_ == NULL || Gop_->Mode == NULL || Gop_->Mode->Info == NULL) return;
    Width_ = Gop_->Mode->Info->HorizontalResolution;
    Height_ = Gop_->Mode->Info->VerticalResolution;
    Pixels_ = (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocatePool(Width_ * Height_ * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
    if (Pixels_ != NULL &&
        EFI_ERROR(Gop_->Blt(Gop_, Pixels_, EfiBltVideoToBltBuffer, 0, 0, 0, 0, Width_, Height_, 0)))
      FreePoolAndClear(&Pixels_);
  }
  VOID PutBack() {
    if (Pixels_ != NULL) Gop_->Blt(Gop_, Pixels_, EfiBltBufferToVideo, 0, 0, 0, 0, Width_, Height_, 0);
  }

 private:
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop_ = NULL;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels_ = NULL;
  UINTN Width_ = 0, Height_ = 0;
};

}  // namespace

UINT32 EFIAPI CurrentPostState(VOID) { return gPostServices.PostState; }
UINT32 EFIAPI ArrivedConsoleMask(VOID) { return gPostServices.ConsoleReadyMask; }

EFI_CONSOLE_CONTROL_PROTOCOL *EFIAPI ArrivedConsoleControl(VOID) {
  for (UINTN I = 0; I < POST_NOTIFY_RECORD_COUNT; I++)
    if (gPostServices.Records[I].Bit == CONSOLE_READY_CONSOLE_CONTROL)
      return (EFI_CONSOLE_CONTROL_PROTOCOL *)gPostServices.Records[I].Interface;
  return NULL;
}

VOID EFIAPI ResetPostServicesState(VOID) { gPostServices = kLoadedState; }

EFI_STATUS EFIAPI PostHandshake(VOID) {
  DebugLog(DEBUG_INFO, "PostHandshake: end of POST, state %d\n", (INT32)gPostServices.PostState);
  return RunPostHandshake();
}

EFI_STATUS EFIAPI PostPrintLine(CHAR16 *Text) {
  if (gPostServices.PostOutputEnabled == 0) return EFI_UNSUPPORTED;
  if (!HasConOut()) return EFI_NOT_READY;
  return PrintPostMessage(Text, TRUE);
}

EFI_STATUS EFIAPI PostPrintAtCursor(CHAR16 *Text, UINTN Mode) {
  if (gPostServices.PostOutputEnabled == 0) return EFI_UNSUPPORTED;
  if (!HasConOut()) return EFI_NOT_READY;
  if (Mode != 1) return EFI_UNSUPPORTED;
  return PrintPostMessage(Text, FALSE);
}

EFI_STATUS EFIAPI PostDrawTextImage(CHAR16 *Text, UINTN X, UINTN Y, UINT32 Position,
                                    EFI_GRAPHICS_OUTPUT_BLT_PIXEL Foreground,
                                    EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background) {
  if (!HasConOut()) return EFI_NOT_READY;
  LocateGraphicsOutput();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  if (EFI_ERROR(LocateHiiProtocols()) || Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL ||
      gTextScreen.QuietBoot == 0)
    return EFI_UNSUPPORTED;
  if (Text == NULL || Text[0] == 0) return EFI_SUCCESS;
  UINTN Width = 0, LineWidth = 0, Height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = NULL;
  EFI_STATUS Status = RenderHiiString(Text, Foreground, Background, &Width, &Pixels, &LineWidth, &Height);
  if (!EFI_ERROR(Status)) BltImageAtPosition(Pixels, Position, Width, Height, X, Y, LineWidth);
  DebugLog(DEBUG_INFO, "POST text image at %d (%d, %d), %d pixels wide: %r\n", (INT32)Position, (INT32)X, (INT32)Y,
           (INT32)Width, Status);
  FreePool(Pixels);
  return Status;
}

EFI_STATUS EFIAPI PostShowMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 BoxType, UINT8 *Choice) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride()) return O->MessageBox(Title, Message, BoxType, Choice);
  ScreenCopy Saved;
  if (gPostServices.PostState == POST_STATE_TEXT_SCREEN) Saved.Take();
  EFI_STATUS Status = ShowPostMessageBox(Title, Message, BoxType, Choice);
  Saved.PutBack();
  return Status;
}

EFI_STATUS EFIAPI PostSwitchToTextScreen(VOID) {
  if (gPostServices.PostOutputEnabled == 0 || gTextScreen.QuietBoot == 0) return EFI_UNSUPPORTED;
  LocateGraphicsOutput();
  if (gTextScreen.GraphicsOutput == NULL) return EFI_UNSUPPORTED;
  gTextScreen.QuietBoot = 0;
  ClearGraphicsScreen();
  ClearBgrtDisplayedStatus();
  MarkScreenRowsDirty(0, gTextScreen.ScreenRows != 0 ? gTextScreen.ScreenRows - 1U : 0);
  FlushScreenBuffer();
  RedrawPostScreen();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PostSetCursor(UINTN Column, UINTN Row) {
  if (Column >= gTextScreen.ScreenColumns || Row >= gTextScreen.ScreenRows) return EFI_UNSUPPORTED;
  gPostMessage.PostCursorColumn = (UINT16)Column;
  gPostMessage.PostCursorRow = (UINT16)Row;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PostGetCursor(UINTN *Column, UINTN *Row) {
  if (Column == NULL || Row == NULL) return EFI_INVALID_PARAMETER;
  UINTN LastColumn = gTextScreen.ScreenColumns != 0 ? gTextScreen.ScreenColumns - 1U : 0;
  UINTN LastRow = gTextScreen.ScreenRows != 0 ? gTextScreen.ScreenRows - 1U : 0;
  *Column = gPostMessage.PostCursorColumn < LastColumn ? gPostMessage.PostCursorColumn : LastColumn;
  *Row = gPostMessage.PostCursorRow < LastRow ? gPostMessage.PostCursorRow : LastRow;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PostInitProgressBar(UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Steps) {
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride()) return O->InitProgressBar(X, Y, Width, Height, Steps);
  PROGRESS_BAR_STATE *Bar = gSetupData.ProgressBar;
  // A bar of no steps could never advance; the width is divided by the count.
  if (Steps == 0) return EFI_INVALID_PARAMETER;
  if (Bar == NULL) return EFI_NOT_READY;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0};
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey = {0xC0, 0xC0, 0xC0, 0};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Colours[] = {&Bar->Background, &Bar->Frame, &Bar->Fill};
  for (UINTN I = 0; I < ARRAY_SIZE(Colours); I++) {
    if (*Colours[I] == NULL)
      *Colours[I] = (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocatePool(sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
    if (*Colours[I] == NULL) return EFI_OUT_OF_RESOURCES;
    **Colours[I] = I == 0 ? Black : Grey;
  }
  Bar->X = X;
  Bar->Y = Y;
  Bar->Height = Height;
  Bar->Step = Width / Steps;
  Bar->Width = Steps * Bar->Step;
  Bar->Current = 0;
  Bar->Shown = 0;
  Bar->SetUp = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PostAdvanceProgressBar(VOID) {
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride()) return O->AdvanceProgressBar();
  PROGRESS_BAR_STATE *Bar = gSetupData.ProgressBar;
  if (Bar == NULL || Bar->SetUp == 0) return EFI_UNSUPPORTED;
  AdvanceProgressBar();
  return EFI_SUCCESS;
}

UINT32 EFIAPI PostGetState(VOID) { return gPostServices.PostState; }

EFI_STATUS EFIAPI PostShowTimedInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Event) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride()) return O->TimedInfoBox(Title, Message, TimeoutSeconds, Event);
  return ShowInfoBoxWithTimeout(Title, Message, TimeoutSeconds, Event);
}

EFI_STATUS EFIAPI PostSetTextAttribute(UINT8 Attribute) {
  gPostMessage.PostTextAttribute = Attribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PostShowMenu(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items,
                               UINTN ItemCount, UINT16 *Selected) {
  if (!HasConOut() || gPostServices.PostState < POST_STATE_HANDSHAKE) return EFI_NOT_READY;
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride())
    return O->Menu(HiiHandle, TitleId, HelpId, Items, ItemCount, Selected);
  return ShowPostMenu(HiiHandle, TitleId, HelpId, Items, ItemCount, Selected);
}

EFI_STATUS EFIAPI PostShowOptionBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColourKind, UINT8 BoxType,
                                    UINT16 *ButtonIds, UINTN ButtonCount, POST_HOT_KEY *HotKeys, UINTN HotKeyCount,
                                    UINT8 *Choice, POST_HOT_KEY *Key) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride())
    return O->OptionBox(Title, Message, Legend, ColourKind, BoxType, ButtonIds, ButtonCount, HotKeys, HotKeyCount,
                        Choice, Key);
  return ShowOptionsMessageBox(Title, Message, Legend, ColourKind, BoxType, ButtonIds, ButtonCount, HotKeys,
                               HotKeyCount, Choice, Key);
}

EFI_STATUS EFIAPI PostShowProgressBox(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                                      VOID **Box, POST_HOT_KEY *Key) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride())
    return O->ProgressBox(Operation, Title, Message, Legend, Value, Box, Key);
  return ShowProgressBox(Operation, Title, Message, Legend, Value, Box, Key);
}

EFI_STATUS EFIAPI PostGetTextAttribute(UINT8 *Attribute) {
  if (Attribute != NULL) *Attribute = gPostMessage.PostTextAttribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PostShowTextFieldsBox(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, POST_TEXT_FIELD *Fields,
                                        UINT16 FieldCount, POST_TEXT_FILTER Filter) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (POST_OVERRIDE_PROTOCOL *O = ReachPostOverride()) return O->TextFieldsBox(HiiHandle, TitleId, Fields, FieldCount, Filter);
  return ShowTextFieldsBox(HiiHandle, TitleId, Fields, FieldCount, Filter);
}

EFI_STATUS EFIAPI InvalidateBootLogo(VOID) {
  ClearBgrtDisplayedStatus();
  return EFI_SUCCESS;
}

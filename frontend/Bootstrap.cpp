// The graphical setup's bootstrap and teardown.
#include "frontend/Bootstrap.h"

#include "Hardware.h"
#include "HookIds.h"
#include "boot/BootFlow.h"
#include "boot/ControlActions.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "boot/PostServices.h"
#include "efi/Hob.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "efi/protocols/StatusCode.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/PageValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "frontend/GuiPointer.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/ConfirmPopup.h"
#include "textui/Console.h"
#include "textui/VersionLine.h"
#include "toolkit/FrameBuffer.h"
#include "toolkit/GuiManager.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/RenderManager.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/TextObject.h"
#include "toolkit/View.h"
#include "toolkit/gfx/GfxStream.h"
#include "toolkit/gfx/GfxTypeface.h"

GraphicalSetupState gGraphicalSetup;
FrontEndLinks gFrontEndLinks;

namespace {

const EFI_GUID kGraphicsOutputGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
const EFI_GUID kPointerDeviceGuid = POINTER_DEVICE_PROTOCOL_GUID;
const EFI_GUID kImageByIdGuid = IMAGE_BY_ID_PROTOCOL_GUID;
const EFI_GUID kPostServicesGuid = POST_SERVICES_PROTOCOL_GUID;
const EFI_GUID kSetupEntrySignal = SETUP_ENTRY_SIGNAL_GUID;
const EFI_GUID kEnterJxUpdateGuid = ENTER_JX_UPDATE_VARIABLE_GUID;
const EFI_GUID kResourceFiles[GUI_RESOURCE_FILE_COUNT] = {GUI_RESOURCE_FONT_1_GUID, GUI_RESOURCE_FONT_2_GUID,
                                                          GUI_RESOURCE_FONT_3_GUID};

// The blank page: the screen in opaque black (its height as the design has it).
constexpr StyleRow kBlankPageStyles[] = {
    STYLE_RECT(BLANK_PAGE_NODE_ID, 0, 0, 1024, 786),
    StyleValue(BLANK_PAGE_NODE_ID, ATTR_BACKGROUND, 0xFF000000),
    STYLE_END(BLANK_PAGE_NODE_ID),
    STYLE_TABLE_END,
};

#define RESET_CONTROL_PORT 0xCF9
#define RESET_CONTROL_FULL_RESET 0x08
#define RESET_CONTROL_COLD_RESET 0x0E

VOID *Locate(const EFI_GUID &Guid) {
  EFI_GUID Copy = Guid;
  VOID *Interface = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Copy, NULL, &Interface))) return NULL;
  return Interface;
}

EFI_STATUS EFIAPI NoProgressBar(UINTN, UINTN, UINTN, UINTN, UINTN) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI NoProgressStep(VOID) { return EFI_SUCCESS; }

// 8. of BuildAndRunGui: the front end's popups in place of the POST services' own.
VOID ReplacePostOperations() {
  GraphicalSetupState &G = gGraphicalSetup;
  POST_SERVICES_PROTOCOL *Post = (POST_SERVICES_PROTOCOL *)Locate(kPostServicesGuid);
  if (Post == NULL) return;
  G.PostServices = Post;
  G.SavedOperations = {Post->PostShowMessageBox, Post->PostInitProgressBar, Post->PostAdvanceProgressBar,
                       Post->PostShowMenu, Post->PostShowProgressBox};
  Post->PostShowMessageBox = gFrontEndLinks.ShowMessagePopup;
  Post->PostInitProgressBar = NoProgressBar;
  Post->PostAdvanceProgressBar = NoProgressStep;
  Post->PostShowMenu = gFrontEndLinks.ShowListPopup;
  Post->PostShowProgressBox = gFrontEndLinks.DisplayProgressPopup;
}

// 14. of BuildAndRunGui.
VOID RestorePostOperations() {
  GraphicalSetupState &G = gGraphicalSetup;
  POST_SERVICES_PROTOCOL *Post = G.PostServices;
  if (Post == NULL) return;
  Post->PostShowMessageBox = G.SavedOperations.ShowMessageBox;
  Post->PostInitProgressBar = G.SavedOperations.InitProgressBar;
  Post->PostAdvanceProgressBar = G.SavedOperations.AdvanceProgressBar;
  Post->PostShowMenu = G.SavedOperations.ShowMenu;
  Post->PostShowProgressBox = G.SavedOperations.ShowProgressBox;
  G.PostServices = NULL;
  DebugLog(DEBUG_INFO, "Setup: the POST services' own boxes are back\n");
}

// The boot mode of the HOB list's hand-off record; 0 without one.
EFI_BOOT_MODE CurrentBootMode() {
  const EFI_HOB_HANDOFF_INFO_TABLE *Handoff = (const EFI_HOB_HANDOFF_INFO_TABLE *)gDriverLib.HobList;
  if (Handoff == NULL || Handoff->Header.HobType != EFI_HOB_TYPE_HANDOFF ||
      Handoff->Header.HobLength < sizeof *Handoff)
    return 0;
  return Handoff->BootMode;
}

BOOLEAN EnterJxUpdateRequested() {
  UINTN Size = 0;
  PoolPtr<UINT8> Value((UINT8 *)GetVariableAlloc(ENTER_JX_UPDATE_NAME, &kEnterJxUpdateGuid, NULL, &Size));
  return Value && Size == 1 && Value[0] == 1;
}

// 6. of BuildAndRunGui.
VOID PrepareBlankPage() {
  GuiNode &Blank = gGraphicalSetup.BlankPageNode;
  FreeGuiItem(ItemOf(&Blank));
  FreeAttributeList(Blank.Attributes);
  Blank = GuiNode{};
  Blank.WidgetClass = WIDGET_PAGE;
  Blank.NodeId = BLANK_PAGE_NODE_ID;
  Blank.Item = NewGuiItem(GUI_ITEM_GUI, 0, NULL, FALSE);
  if (Blank.Item == NULL) Blank.Item = GUI_NO_ITEM;
  ApplyStyleTable(&Blank, kBlankPageStyles);
}

// The trees of this run; their widgets go with the element tree.
VOID ReleaseRunTrees() {
  GraphicalSetupState &G = gGraphicalSetup;
  ReleasePopupPages();
  for (UINT32 P = 0; P < FixedPageCount; P++) {
    DestroyNodeTree(G.FixedPages[P]);
    G.FixedPages[P] = NULL;
  }
  GuiNode &Blank = G.BlankPageNode;
  FreeGuiItem(ItemOf(&Blank));
  FreeAttributeList(Blank.Attributes);
  Blank = GuiNode{};
  ReleaseSetupPages();
  ResetNodeWidgetsState();
  ResetNavigationState();
}

// 9. of RunGraphicalSetup: the whole screen black.
VOID ClearScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop) {
  GraphicalSetupState &G = gGraphicalSetup;
  UINTN Pixels = (UINTN)G.ScreenWidth * G.ScreenHeight;
  if (Gop == NULL || Pixels == 0) return;
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Black(
      (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocateZeroPool(Pixels * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (!Black) return;
  EFI_STATUS Status = Gop->Blt(Gop, Black, EfiBltBufferToVideo, 0, 0, 0, 0, G.ScreenWidth, G.ScreenHeight,
                               (UINTN)G.ScreenWidth * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  DebugLog(DEBUG_INFO, "Setup: the screen cleared: %r\n", Status);
}

// 12. of RunGraphicalSetup.
VOID ResetWhenRequired() {
  if (!gSaveActions.SetupResetRequired) return;
  InvokeHook(HOOK_BEFORE_RESET, HookNoOperation);
  DebugLog(DEBUG_INFO, "Setup: reset after setup\n");
  if ((IoRead8(RESET_CONTROL_PORT) & RESET_CONTROL_FULL_RESET) != 0) IoWrite8(RESET_CONTROL_PORT, RESET_CONTROL_COLD_RESET);
  else Rt()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, NULL);
}

}  // namespace

GuiNode *FixedPageRoot(FixedPage Page) { return Page < FixedPageCount ? gGraphicalSetup.FixedPages[Page] : NULL; }

VOID SetFixedPageRoot(FixedPage Page, GuiNode *Root) {
  if (Page < FixedPageCount) gGraphicalSetup.FixedPages[Page] = Root;
}

VOID EFIAPI EndGuiMainLoop(VOID) {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->ExitFlag = TRUE;
}

EFI_STATUS EFIAPI RunSetup(VOID) {
  // 1. No POST notification may run while the GUI is up.
  StopPostTimer();
  // 2.
  UINT8 WasActive = gHandshake.SetupActive;
  gHandshake.SetupActive = 1;
  UpdateVersionStrings();
  // 3.
  EFI_STATUS Status = RunGraphicalSetup(gDriverLib.ImageHandle, gDriverLib.SystemTable);
  gHandshake.SetupActive = WasActive;
  DebugLog(DEBUG_INFO, "RunSetup: %r\n", Status);
  return Status;
}

VOID EFIAPI EnterSetupOnce(VOID) {
  GraphicalSetupState &G = gGraphicalSetup;
  if (G.SetupEntryDone) return;
  // 1.-2. The hook's handlers are in the driver's table; the default is never run.
  SignalGuidEvent(&kSetupEntrySignal);
  G.SetupEntryDone = TRUE;
  InvokeHook(HOOK_SETUP_ENTRY, HookNoOperation);
  // 3.
  UINT32 PostState = gPostServices.PostState;
  if (PostState == POST_STATE_SETUP_RUNNING || PostState == POST_STATE_GRAPHICAL_SETUP) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = (EFI_GRAPHICS_OUTPUT_PROTOCOL *)Locate(kGraphicsOutputGuid);
    if (Gop != NULL) SetGopMode1024(Gop);
  }
  // 4.-5.
  SignalGuidEvent(&kSetupEntrySignal);
  ReportPostStatusCode(EFI_PROGRESS_CODE, SETUP_ENTRY_PROGRESS_CODE);
}

EFI_STATUS EFIAPI HandleBrowserActionRequest(UINT64 ActionRequest) {
  UINT32 Page = gVariableStore.CurrentPageIndex;
  switch (ActionRequest) {
    case EFI_BROWSER_ACTION_REQUEST_RESET: gSpecialActionExternals.ConfirmResetWithoutSaving(); break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT: gSpecialActionExternals.ConfirmSaveAndExit(); break;
    case EFI_BROWSER_ACTION_REQUEST_EXIT: gSpecialActionExternals.ConfirmExitWithoutSaving(); break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
      SubmitPageValues(Page);
      LeaveCurrentForm();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
      gConfigCallbacks.ActionRequestHandled = TRUE;
      DiscardPageValues(Page);
      LeaveCurrentForm();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY: SubmitPageValues(Page); break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD:
      gConfigCallbacks.ActionRequestHandled = TRUE;
      DiscardPageValues(Page);
      break;
    default: break;
  }
  ClearVisitedPages();
  return EFI_SUCCESS;
}

VOID EFIAPI SetGopMode1024(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop) {
  if (Gop == NULL || Gop->QueryMode == NULL) return;
  for (UINT32 Mode = 0;; Mode++) {
    UINTN Size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = NULL;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &Size, &Info)) || Info == NULL) return;
    BOOLEAN Wide = Info->HorizontalResolution == GUI_DESIGN_WIDTH;
    FreePool(Info);
    if (Wide) {
      Gop->SetMode(Gop, Mode);
      return;
    }
    // Mode numbers are 32-bit: the walk ends there at the latest.
    if (Mode == 0xFFFFFFFFU) return;
  }
}

VOID SetScreenGeometry(UINT32 Width, UINT32 Height) {
  GraphicalSetupState &G = gGraphicalSetup;
  G.ScreenWidth = Width;
  G.ScreenHeight = Height;
  gScreenScale = {1.0f, 1.0f};
  if (Width != GUI_DESIGN_WIDTH || Height != GUI_DESIGN_HEIGHT)
    gScreenScale = {(float)Width * 0.0009765625f, (float)Height / 768.0f};
}

EFI_STATUS EFIAPI RunGraphicalSetup(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  GraphicalSetupState &G = gGraphicalSetup;
  // 1.
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = (EFI_GRAPHICS_OUTPUT_PROTOCOL *)Locate(kGraphicsOutputGuid);
  if (Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL) return EFI_NOT_FOUND;
  // 4. (first) Without the pointer device there is no setup, and the screen is left alone.
  POINTER_DEVICE_PROTOCOL *Pointer = (POINTER_DEVICE_PROTOCOL *)Locate(kPointerDeviceGuid);
  if (Pointer == NULL) {
    G.PointerDevice = NULL;
    DebugLog(DEBUG_WARN, "RunSetup: no pointer device: %r\n", EFI_NOT_FOUND);
    return EFI_NOT_FOUND;
  }
  // 2.
  SetGopMode1024(Gop);
  SetScreenGeometry(Gop->Mode->Info->HorizontalResolution, Gop->Mode->Info->VerticalResolution);
  // 3. The toolkit and its frame buffer.
  EFI_STATUS Status = ToolkitInitialize(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) return Status;
  G.ToolkitStarted = TRUE;
  CFrameBuffer *Frame = GetFrameBuffer();
  if (Frame != NULL) Frame->SetGraphicsOutput(Gop);
  // 4. The pointer bounded to the screen, in absolute mode, its cursor shown.
  G.PointerDevice = Pointer;
  if (Pointer->SetBounds != NULL) Pointer->SetBounds(Pointer, 0, 0, (INT32)G.ScreenWidth, (INT32)G.ScreenHeight);
  if (Pointer->SetMode != NULL) Pointer->SetMode(Pointer, 3);
  if (Pointer->SetCursorVisible != NULL) Pointer->SetCursorVisible(Pointer, POINTER_CURSOR_SHOWN);
  // 5.
  GuiPointerObject *Object = new GuiPointerObject();
  CGuiManager *Gui = GetGuiManager();
  if (Object != NULL) {
    Object->Device = Pointer;
    Object->ScreenWidth = G.ScreenWidth;
    Object->ScreenHeight = G.ScreenHeight;
    if (Pointer->Refresh != NULL) Pointer->Refresh(Pointer);
    INT32 Z = 0;
    if (Pointer->GetPosition != NULL) Pointer->GetPosition(Pointer, &Object->LastX, &Object->LastY, &Z);
    if (Pointer->GetButtonState != NULL) Pointer->GetButtonState(Pointer, &Object->LastButtonCode);
    G.PointerObject = Object;
    if (Gui != NULL) Gui->SetPointerObject(Object);
  }
  // 6.
  EFI_GUID Package = TOOLKIT_IMAGE_PACKAGE_GUID;
  G.ImageProtocol = (IMAGE_BY_ID_PROTOCOL *)Locate(kImageByIdGuid);
  if (G.ImageProtocol != NULL && G.ImageProtocol->PreparePackage != NULL)
    G.ImageProtocol->PreparePackage(G.ImageProtocol, &Package);
  // 7.
  GuiNode *FrontPage = NULL;
  if (Gui != NULL) BuildAndRunGui(&FrontPage);
  else DebugLog(DEBUG_ERROR, "RunSetup: no GUI manager: %r\n", EFI_OUT_OF_RESOURCES);
  // 8.
  if (G.ImageProtocol != NULL && G.ImageProtocol->ClosePackage != NULL)
    G.ImageProtocol->ClosePackage(G.ImageProtocol, &Package);
  // 9.
  ClearScreen(Gop);
  // 10. What this run built goes: its trees, its resources and the toolkit.
  ReleaseGuiResources();
  ReleaseRunTrees();
  // The pointer object is the toolkit's: it goes before the toolkit does.
  delete G.PointerObject;
  G.PointerObject = NULL;
  ToolkitShutdown();
  G.ToolkitStarted = FALSE;
  // 11.
  if (TakeEngineCleanupRequest()) gHandshakeLinks.SetupDriverCleanup(EFI_SUCCESS);
  // 12.
  ResetWhenRequired();
  // 13.
  return EFI_SUCCESS;
}

VOID EFIAPI BuildAndRunGui(GuiNode **FrontPageRoot) {
  GraphicalSetupState &G = gGraphicalSetup;
  // 1.-3. The root, the page layer, the label and cursor views, the render manager.
  CApplicationView *App = GetApplicationView();
  EFI_STATUS Status = App != NULL ? App->BuildScreen((INT32)G.ScreenWidth, (INT32)G.ScreenHeight) : EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "RunSetup: the screen's views: %r\n", Status);
    return;
  }
  // 4. Pointer input goes to the pages.
  CPointerDispatcher *Dispatcher = GetPointerDispatcher();
  if (Dispatcher != NULL) Dispatcher->PushRoot(App->GetElement());
  // 5. The fixed pages and popups, each with its widgets.
  for (UINT32 P = 0; P < FixedPageCount; P++) {
    GuiNode *Root = gFrontEndLinks.BuildFixedPage[P]();
    G.FixedPages[P] = Root;
    if (Root == NULL) continue;
    CreateNodeWidgets(Root);
    ApplyNodeTree(Root, APPLY_BIND);
  }
  if (FrontPageRoot != NULL) *FrontPageRoot = G.FixedPages[FixedFrontPage];
  // 6.
  PrepareBlankPage();
  // 7.
  LoadGuiResourceFiles();
  // 8.
  ReplacePostOperations();
  // 9.
  if (gPostServices.PostState == POST_STATE_BOOT_MENU_HOT_KEY) {
    gHandshake.EnterSetupRequest = 0;
    RunGuiBootMenu();
    gHandshake.EnterSetupRequest = 1;
  }
  // 10.
  gPostServices.PostState = POST_STATE_GRAPHICAL_SETUP;
  // 11.-12.
  EFI_BOOT_MODE Mode = CurrentBootMode();
  if (Mode == BOOT_ON_FLASH_UPDATE || Mode == BOOT_IN_RECOVERY_MODE) gFrontEndLinks.EnterJxFlash();
  else EnterSetupGui();
  if (EnterJxUpdateRequested()) gFrontEndLinks.EnterJxFlash();
  // 13.
  CGuiManager *Gui = GetGuiManager();
  DebugLog(DEBUG_INFO, "Setup: the graphical setup runs at %dx%d\n", (int)G.ScreenWidth, (int)G.ScreenHeight);
  if (Gui != NULL) Gui->RunMainLoop();
  DebugLog(DEBUG_INFO, "Setup: the graphical setup ends\n");
  // 14.
  RestorePostOperations();
}

VOID EFIAPI LoadGuiResourceFiles(VOID) {
  GraphicalSetupState &G = gGraphicalSetup;
  if (G.ResourceFiles != NULL) return;
  G.ResourceFiles = (GuiResourceFile *)AllocateZeroPool(GUI_RESOURCE_FILE_COUNT * sizeof(GuiResourceFile));
  G.ResourceFileCount = 0;
  if (G.ResourceFiles == NULL) return;
  EFI_GUID Fv2 = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
  for (UINT32 I = 0; I < GUI_RESOURCE_FILE_COUNT; I++) {
    UINTN HandleCount = 0;
    EFI_HANDLE *Handles = NULL;
    if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Fv2, NULL, &HandleCount, &Handles))) continue;
    VOID *Data = NULL;
    UINTN Size = 0;
    // The reader frees the handle buffer.
    EFI_STATUS Status = ReadRawSectionFromFvs(&kResourceFiles[I], &Data, &Size, HandleCount, Handles);
    if (EFI_ERROR(Status) || Data == NULL || Size == 0 || Size > 0xFFFFFFFFU) {
      FreePool(Data);
      continue;
    }
    GuiResourceFile &File = G.ResourceFiles[G.ResourceFileCount];
    File.FileGuid = kResourceFiles[I];
    File.Data = Data;
    File.Stream = CGfxMemoryStream::Create(Data, (UINT32)Size, FALSE);
    File.Typeface = File.Stream != NULL ? CGfxTypeface::CreateFromStream(File.Stream) : NULL;
    if (File.Typeface != NULL) AddFontTableEntry((const UINT8 *)&File.FileGuid, File.Typeface);
    else DebugLog(DEBUG_WARN, "Setup: resource file %g is no font\n", &File.FileGuid);
    G.ResourceFileCount++;
  }
}

VOID EFIAPI ReleaseGuiResources(VOID) {
  GraphicalSetupState &G = gGraphicalSetup;
  // 1.
  if (G.PointerDevice != NULL && G.PointerDevice->ResetMode != NULL) G.PointerDevice->ResetMode(G.PointerDevice);
  // 2.
  ShutDownCursorIntegration();
  // 3.
  ClearFontTable();
  for (UINT16 I = 0; G.ResourceFiles != NULL && I < G.ResourceFileCount; I++) {
    GuiResourceFile &File = G.ResourceFiles[I];
    if (File.Typeface != NULL) File.Typeface->Unref();
    if (File.Stream != NULL) File.Stream->Unref();
    FreePool(File.Data);
  }
  FreePoolAndClear(&G.ResourceFiles);
  G.ResourceFileCount = 0;
}

VOID EFIAPI ResetGraphicalSetupState(VOID) {
  GraphicalSetupState &G = gGraphicalSetup;
  RestorePostOperations();
  ReleaseGuiResources();
  ReleaseRunTrees();
  delete G.PointerObject;
  if (G.ToolkitStarted) ToolkitShutdown();
  G = GraphicalSetupState{};
}

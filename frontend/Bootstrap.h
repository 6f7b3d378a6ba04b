// The door between the setup engine and the graphical setup: RunSetup brings
// up the screen and the mouse, builds the views, the pages and the popups,
// enters the setup pages (or the firmware update), runs the GUI main loop
// until an exit action ends it, then puts the screen, the console and the
// POST services back and resets the machine when the engine asks for it.
// Also the one-time setup entry, a driver's browser action request, the GUI
// boot menu and the pointer object the GUI manager reads.
#pragma once
#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "efi/Efi.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/GraphicsOutput.h"
#include "efi/protocols/ImageById.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/GuiNode.h"

class CGfxTypeface;
class CGfxMemoryStream;
class GuiPointerObject;

#define ENTER_JX_UPDATE_NAME u"EnterJxUpdate"

// The progress code reported at setup entry.
#define SETUP_ENTRY_PROGRESS_CODE 0x03050007U

// The three resource fonts, read in this order.
#define GUI_RESOURCE_FILE_COUNT 3

// The design size that every layout coordinate is given in.
#define GUI_DESIGN_WIDTH 1024
#define GUI_DESIGN_HEIGHT 768

// The node id of the blank page shown behind the boot menu and at entry.
#define BLANK_PAGE_NODE_ID 0x1100

struct GuiResourceFile {
  EFI_GUID FileGuid;
  VOID *Data;  // pool
  CGfxTypeface *Typeface;
  CGfxMemoryStream *Stream;
};

// The POST services' operations replaced while the GUI runs.
struct ReplacedPostOperations {
  POST_SHOW_MESSAGE_BOX ShowMessageBox;        // 4
  POST_INIT_PROGRESS_BAR InitProgressBar;      // 8
  POST_ADVANCE_PROGRESS_BAR AdvanceProgressBar;  // 9
  POST_SHOW_MENU ShowMenu;                     // 13
  POST_SHOW_PROGRESS_BOX ShowProgressBox;      // 15
};

struct GraphicalSetupState {
  UINT32 ScreenWidth;
  UINT32 ScreenHeight;
  POINTER_DEVICE_PROTOCOL *PointerDevice;  // NULL when the firmware has none
  GuiPointerObject *PointerObject;
  IMAGE_BY_ID_PROTOCOL *ImageProtocol;
  GuiResourceFile *ResourceFiles;
  UINT16 ResourceFileCount;
  POST_SERVICES_PROTOCOL *PostServices;  // while its operations are replaced
  ReplacedPostOperations SavedOperations;
  BOOLEAN SetupEntryDone;  // the one-time setup entry ran (never cleared)
  BOOLEAN ToolkitStarted;
  // The roots of the pages and popups built at the start of the run.
  GuiNode *FixedPages[FixedPageCount];
  GuiNode BlankPageNode;
};
extern GraphicalSetupState gGraphicalSetup;

// Runs the whole graphical setup once (the handshake's and SendForm's entry).
// EFI_NOT_FOUND without Graphics Output or the firmware's pointer device.
EFI_STATUS EFIAPI RunSetup(VOID);
// The one-time setup entry: the setup-entry signal and hook, the 1024-wide
// mode during setup, the setup-entry progress code. Nothing after its first run.
VOID EFIAPI EnterSetupOnce(VOID);
// What the config-access routing calls for a driver's ActionRequest; 0.
EFI_STATUS EFIAPI HandleBrowserActionRequest(UINT64 ActionRequest);

EFI_STATUS EFIAPI RunGraphicalSetup(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// The screen's size in pixels and the scale factors from the 1024 x 768
// design (1.0 for exactly that size).
VOID SetScreenGeometry(UINT32 Width, UINT32 Height);
// Sets the first mode exactly 1024 pixels wide; the mode stays when there is none.
VOID EFIAPI SetGopMode1024(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop);
VOID EFIAPI LoadGuiResourceFiles(VOID);
VOID EFIAPI BuildAndRunGui(GuiNode **FrontPageRoot);
VOID EFIAPI ReleaseGuiResources(VOID);

// The boot menu run before setup when its hot key was pressed at POST.
VOID EFIAPI RunGuiBootMenu(VOID);
EFI_STATUS EFIAPI ShowGuiBootMenu(VOID);

// The root of one of the fixed pages (NULL when it was not built), and its
// replacement by a page that rebuilds itself.
GuiNode *FixedPageRoot(FixedPage Page);
VOID SetFixedPageRoot(FixedPage Page, GuiNode *Root);
// Ends the GUI's main loop at the end of the current turn.
VOID EFIAPI EndGuiMainLoop(VOID);

// Frees what a run left (driver clean-up, tests).
VOID EFIAPI ResetGraphicalSetupState(VOID);

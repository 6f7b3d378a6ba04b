// The slots of the driver's libraries as a program that runs one of them on
// its own sets them: the build-time generator that runs the engine's formset
// parser, the tests of each library, the fuzz targets and the benchmarks.
// The driver's wiring (driver/Wiring.cpp) is the base; what a library reaches
// above or beside itself is replaced by the least that lets it run alone: a
// language table of en-US, no config-access callbacks and no formset loader
// for the variable store, one cell per character and no POST services for
// the text screens, boot flows that do nothing and no removable-media boot
// for the handshake, and the engine's confirmation boxes in place of the
// graphical setup's confirmation popup for the exit actions.
#pragma once
#include "efi/Efi.h"

// Every slot structure at the stand-alone values.
void UseStandAloneSlots();

// One structure each, for tests that put back what their fakes replaced.
void ResetStoreExternals();
void ResetTextUiExternals();
void ResetSpecialActionExternals();
void ResetBootFlowLinks();
void ResetHandshakeLinks();
void ResetFormBrowserLinks();
void ResetHookLinks();
// The board hooks' and the setup-variable protocol's slots.
void ResetBoardHookLinks();

// Setup as a library run alone has it, in place of the graphical setup: a
// scripted session (what a user would do between setup's start and end; its
// status becomes setup's) between the entry of setup's data and its end. The
// handshake's and SendForm's setup slots hold it.
typedef EFI_STATUS(EFIAPI *SETUP_SESSION_SCRIPT)(VOID *Context);
struct SetupSessionState {
  // The session RunSetupSession plays; none: setup cannot start (EFI_NOT_FOUND).
  SETUP_SESSION_SCRIPT Script;
  VOID *Context;
};
extern SetupSessionState gSetupSession;
// Parses the formsets (the accepted handles' alone during SendForm), sends
// FORM_OPEN to every interactive control, builds the defaults and the
// variable cache, sends RETRIEVE, plays the session script, and ends as setup
// ends (FORM_CLOSE and the driver's clean-up). SetupActive is set while it runs.
EFI_STATUS EFIAPI RunSetupSession(VOID);

// Parts of the driver's wiring, for tests of one library with its neighbours:
// the POST services (the text screens' POST state, console and progress-bar
// slots, the language table, the boot-flow processors and the boot launches);
// the store's callbacks and conditions; the store's formset loader.
void ConnectPostServices();
void ConnectConditions();
void ConnectFormsetLoading();

// The POST services: the protocol instance other drivers call by slot, the
// screen-refresh protocol beside it, the POST state, and the notifications
// that start the text console once its protocols have arrived.
//
// The protocol instance is writable: while the graphical setup runs it puts
// its own functions into some slots and puts these back afterwards.
#pragma once
#include "PostServicesProtocol.h"
#include "efi/Efi.h"
#include "efi/protocols/ConsoleControl.h"
#include "efi/protocols/PostOverride.h"
#include "textui/Externals.h"

// ConsoleReadyMask holds one CONSOLE_READY_* bit per watched protocol. The
// console starts once these have arrived; the pointer is not needed.
#define CONSOLE_BITS_REQUIRED                                                               \
  (CONSOLE_READY_GRAPHICS_OUTPUT | CONSOLE_READY_CONSOLE_CONTROL | CONSOLE_READY_TEXT_INPUT | \
   CONSOLE_READY_TEXT_OUTPUT)

// One watched console protocol.
struct POST_NOTIFY_RECORD {
  EFI_HANDLE Handle;  // the handle that brought it; NULL until then
  EFI_EVENT Event;
  UINT32 Bit;
  EFI_GUID Protocol;
  BOOLEAN NeedsDevicePath;  // virtual consoles without a device path do not count
  VOID *Registration;
  VOID *Interface;
  VOID **CopyTo;  // also receives the interface when not NULL
};

#define POST_NOTIFY_RECORD_COUNT 5

struct PostServicesState {
  UINT32 PostState;
  UINT8 PostOutputEnabled;  // 0 while setup runs
  UINT32 ConsoleReadyMask;
  BOOLEAN ConsoleStarted;
  // Handed to the override: byte 0 mirrors ConsoleStarted, byte 3 is the
  // badge flag that the override may set.
  UINT8 ConsoleFlags[8];
  POST_OVERRIDE_PROTOCOL *Override;  // located once, then held
  POST_NOTIFY_RECORD Records[POST_NOTIFY_RECORD_COUNT];  // in the order they are registered
  EFI_EVENT GraphicsOutputEvent;                         // finds Graphics Output again on arrival
};
extern PostServicesState gPostServices;

extern POST_SERVICES_PROTOCOL gPostServicesProtocol;
extern SCREEN_REFRESH_PROTOCOL gScreenRefreshProtocol;

// What the text screens and the engine read of this module: the POST state,
// the console protocols that have arrived (CONSOLE_BIT_* bits) and the
// Console Control instance among them (NULL when none did).
UINT32 EFIAPI CurrentPostState(VOID);
UINT32 EFIAPI ArrivedConsoleMask(VOID);
EFI_CONSOLE_CONTROL_PROTOCOL *EFIAPI ArrivedConsoleControl(VOID);
// Starts the console once, as the arrival of its protocols would have; nothing
// when it has started.
VOID EFIAPI StartConsoleOnce(VOID);

// Puts the module's state back to how the driver is loaded, without closing
// anything: what it held belonged to a system that is gone.
VOID EFIAPI ResetPostServicesState(VOID);

// Registers the arrival notifications of Graphics Output, Console Control,
// Simple Text Input, Simple Text Output and the firmware's pointer protocol,
// each signalled at once so that instances installed earlier count, then one
// more on Graphics Output that finds the instance the text screen uses. The
// status of that last registration (or of its event's creation).
EFI_STATUS EFIAPI RegisterConsoleNotifications(VOID);
// Closes the events RegisterConsoleNotifications created and forgets what
// arrived (start-up undoing itself, tests).
VOID EFIAPI UnregisterConsoleNotifications(VOID);
// The notify function of the arrival events; Context is the record.
VOID EFIAPI OnConsoleProtocolArrival(EFI_EVENT Event, VOID *Context);

// Finds the POST-screen override (once; it is then held), hands it the
// shared items and lets it initialise. EFI_SUCCESS or the status of the last
// item handed over; the lookup's failure when there is no override, and then
// every caller works locally. Runs again on every forwarded call.
EFI_STATUS EFIAPI RegisterWithPostOverride(VOID);
// The held override after RegisterWithPostOverride succeeded, else NULL.
POST_OVERRIDE_PROTOCOL *EFIAPI ReachPostOverride(VOID);

// The operations, by slot.
EFI_STATUS EFIAPI PostHandshake(VOID);
EFI_STATUS EFIAPI PostPrintLine(CHAR16 *Text);
EFI_STATUS EFIAPI PostPrintAtCursor(CHAR16 *Text, UINTN Mode);
EFI_STATUS EFIAPI PostDrawTextImage(CHAR16 *Text, UINTN X, UINTN Y, UINT32 Position,
                                    EFI_GRAPHICS_OUTPUT_BLT_PIXEL Foreground, EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background);
EFI_STATUS EFIAPI PostShowMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 BoxType, UINT8 *Choice);
EFI_STATUS EFIAPI PostSwitchToTextScreen(VOID);
EFI_STATUS EFIAPI PostSetCursor(UINTN Column, UINTN Row);
EFI_STATUS EFIAPI PostGetCursor(UINTN *Column, UINTN *Row);
EFI_STATUS EFIAPI PostInitProgressBar(UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Steps);
EFI_STATUS EFIAPI PostAdvanceProgressBar(VOID);
UINT32 EFIAPI PostGetState(VOID);
EFI_STATUS EFIAPI PostShowTimedInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Event);
EFI_STATUS EFIAPI PostSetTextAttribute(UINT8 Attribute);
EFI_STATUS EFIAPI PostShowMenu(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items,
                               UINTN ItemCount, UINT16 *Selected);
EFI_STATUS EFIAPI PostShowOptionBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColourKind, UINT8 BoxType,
                                    UINT16 *ButtonIds, UINTN ButtonCount, POST_HOT_KEY *HotKeys, UINTN HotKeyCount,
                                    UINT8 *Choice, POST_HOT_KEY *Key);
EFI_STATUS EFIAPI PostShowProgressBox(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                                      VOID **Box, POST_HOT_KEY *Key);
EFI_STATUS EFIAPI PostGetTextAttribute(UINT8 *Attribute);
EFI_STATUS EFIAPI PostShowTextFieldsBox(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, POST_TEXT_FIELD *Fields,
                                        UINT16 FieldCount, POST_TEXT_FILTER Filter);

// The screen-refresh protocol's one operation: the boot logo is no longer
// on screen. Always EFI_SUCCESS.
EFI_STATUS EFIAPI InvalidateBootLogo(VOID);

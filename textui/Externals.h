// What the text screens need from modules of the driver that sit above or
// beside them: string widths and HII strings, the language table, the
// password variable, the POST services' state and console flags, the
// boot-option hot keys, the firmware-volume reader and the image scaler; and
// for the text-mode setup application the front end's function-key handlers,
// the drive passwords, the legacy order's steps and the special controls'
// actions.
//
// The driver's wiring sets every slot at start-up (driver/Wiring.cpp), and
// tests put fakes here. Callers never check for NULL.
#pragma once
#include "PostServicesProtocol.h"  // the POST state values
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/Hii.h"
#include "efi/protocols/ConsoleControl.h"
#include "efi/protocols/GraphicsOutput.h"

// Bits of the console-ready mask: which console protocols have arrived.
#define CONSOLE_READY_GRAPHICS_OUTPUT 0x01U
#define CONSOLE_READY_CONSOLE_CONTROL 0x02U
#define CONSOLE_READY_TEXT_INPUT 0x04U
#define CONSOLE_READY_TEXT_OUTPUT 0x08U
#define CONSOLE_READY_POINTER 0x10U

struct TextUiExternals {
  // A text's display width: cells x 19.
  UINTN(EFIAPI *GetStringWidth)(const CHAR16 *String);

  // Builds the platform's language table.
  VOID(EFIAPI *InitPlatformLanguages)(VOID);

  // The 81-byte password variable in a new pool buffer that the caller frees.
  EFI_STATUS(EFIAPI *ReadPasswordVariable)(VOID **Buffer, UINTN *Size);

  // The POST services' state word, read and written in place.
  UINT32 *PostState;
  // Which console protocols have arrived (CONSOLE_READY_* bits), and the
  // Console Control instance that arrived (NULL when none did).
  UINT32(EFIAPI *ConsoleReadyMask)(VOID);
  EFI_CONSOLE_CONTROL_PROTOCOL *(EFIAPI *ArrivedConsoleControl)(VOID);
  // Draws the next step of the POST progress bar.
  EFI_STATUS(EFIAPI *PostAdvanceProgressBar)(VOID);
  // Rebuilds the list of boot-option hot keys (Key#### variables).
  VOID(EFIAPI *LoadBootOptionHotKeys)(VOID);

  // Reads the raw section of a firmware file from the first of the volumes
  // that has it into a new pool buffer; frees Handles in every case.
  EFI_STATUS(EFIAPI *ReadRawSectionFromFvs)(const EFI_GUID *FileGuid, VOID **Buffer, UINTN *Size, UINTN HandleCount,
                                            EFI_HANDLE *Handles);
  // The console flags shared with the POST-screen override (8 bytes), read in place.
  UINT8 *ConsoleFlags;
  // Scales a 32-bit image whose rows are its width apart into a destination
  // of DestinationWidth x DestinationHeight (rows as far apart).
  VOID(EFIAPI *ScaleImageBilinear)(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth,
                                   UINTN SourceHeight, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination,
                                   UINTN DestinationWidth, UINTN DestinationHeight);

  // The front end's handlers of the function keys, called as
  // handler(application, hot key, NULL).
  VOID(EFIAPI *OnMyFavoriteKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnLightingKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnModeSwitchKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnBootMenuKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnSearchKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnScreenCaptureKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnFanControlKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnSaveAndExitKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnPreviousValuesKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnDefaultsKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnGeneralHelpKey)(VOID *Container, VOID *Object, VOID *Context);
  VOID(EFIAPI *OnExitKey)(VOID *Container, VOID *Object, VOID *Context);

  // Drive passwords of a control of the drive-security variable. Verify:
  // with a Text, EFI_SUCCESS when the drive accepts it; without one,
  // EFI_SUCCESS only when the drive has no password; EFI_NOT_FOUND without
  // the drive-security variable. Set: sets or (an empty Text) clears it;
  // EFI_UNSUPPORTED for a control of another variable.
  EFI_STATUS(EFIAPI *VerifyHddPassword)(const CONTROL_INFO *Control, const CHAR16 *Text, UINTN Check);
  EFI_STATUS(EFIAPI *SetHddPassword)(const CONTROL_INFO *Control, const CHAR16 *Text);
  // Rewrites the cached drive-security state from the drive.
  VOID(EFIAPI *RefreshHddSecurityPage)(VOID);
  // The value a legacy-order control of the current group steps to: the
  // entry before its own for "+" (Previous TRUE), the one after it for "-".
  // A failure leaves the control as it is.
  EFI_STATUS(EFIAPI *GetBbsOrderStepValue)(const CONTROL_INFO *Control, BOOLEAN Previous, UINT16 *Value);
  // The action of a link whose condition names a special control.
  BOOLEAN(EFIAPI *RunSpecialControlAction)(CONTROL_INFO *Control);
};
extern TextUiExternals gTextUiExternals;

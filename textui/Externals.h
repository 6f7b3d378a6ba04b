// What the text screens need from modules of the driver that sit above or
// beside them: string widths and HII strings, the language table, the
// password variable, the POST services' state, the boot-option hot keys, the
// firmware-volume reader and the logo drawer.
//
// Each slot starts at this module's own minimal version (ExternalStandIns.cpp);
// the owning module points the slot at its routine when it starts, and tests
// put fakes here. Every slot is always set: callers never check for NULL.
#pragma once
#include "PostServicesProtocol.h"  // the POST state values
#include "efi/Efi.h"
#include "efi/Hii.h"
#include "efi/protocols/ConsoleControl.h"

// Bits of the console-ready mask: which console protocols have arrived.
#define CONSOLE_READY_GRAPHICS_OUTPUT 0x01U
#define CONSOLE_READY_CONSOLE_CONTROL 0x02U
#define CONSOLE_READY_TEXT_INPUT 0x04U
#define CONSOLE_READY_TEXT_OUTPUT 0x08U
#define CONSOLE_READY_POINTER 0x10U

struct TextUiExternals {
  // A text's display width: cells x 19.
  UINTN(EFIAPI *GetStringWidth)(const CHAR16 *String);
  // Sets (Id non-zero) or adds (Id 0) a string in one language of a package;
  // the string id, or 0xFFFF on failure.
  UINT16(EFIAPI *SetHiiStringForLanguage)(EFI_HII_HANDLE HiiHandle, UINT16 Id, const CHAR16 *Language,
                                          const CHAR16 *String);

  // The platform's language table: build it, count it, and the UCS-2 code of
  // one entry (NULL past the end).
  VOID(EFIAPI *InitPlatformLanguages)(VOID);
  UINTN(EFIAPI *LanguageCount)(VOID);
  const CHAR16 *(EFIAPI *LanguageCode)(UINTN Index);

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
  // Decodes a BMP or JPEG image and draws it at a badge position; Width and
  // Height receive the decoded size.
  EFI_STATUS(EFIAPI *DrawImageOnScreen)(VOID *Image, UINTN ImageSize, UINTN Position, UINTN X, UINTN Y,
                                        BOOLEAN AllowModeSwitch, UINTN *Width, UINTN *Height);
};
extern TextUiExternals gTextUiExternals;

// Puts every slot back to this module's own version (for tests).
VOID EFIAPI ResetTextUiExternals(VOID);

// The board's hardware information as the graphical pages show it: the
// figures of the processor and memory record, the hardware monitor's sensors
// and the memory voltage, as plain numbers or as ready-made texts with the
// toolkit's colour escapes. The pages reach it through BoardInfoCallbacks
// only, so that no page names a board protocol itself.
#pragma once
#include "efi/Efi.h"

// The texts of the information codes.
#define BOARD_INFO_TEXT_CHARS 81

typedef EFI_STATUS(EFIAPI *BOARD_GET_HARDWARE_VALUE)(UINT32 Code, UINT64 *Value);
typedef EFI_STATUS(EFIAPI *BOARD_GET_INFO_TEXT)(UINT32 Code, CHAR16 **Text, UINT64 *Raw);

struct BOARD_INFO_CALLBACKS {
  // Rows of the hardware monitor panel's three groups.
  UINT8 ProcessorRows;
  UINT8 MemoryRows;
  UINT8 VoltageRows;
  BOARD_GET_HARDWARE_VALUE GetHardwareValue;
  BOARD_GET_INFO_TEXT GetJxModeInfoText;
};
extern const BOARD_INFO_CALLBACKS BoardInfoCallbacks;

// A figure by its code (0 without its protocol, or for a code without a
// source); always EFI_SUCCESS.
EFI_STATUS EFIAPI GetHardwareValue(UINT32 Code, UINT64 *Value);
// The information line of a code in a new pool text of BOARD_INFO_TEXT_CHARS
// characters, the old *Text freed; *Text NULL for a code without a line.
// Always EFI_SUCCESS.
EFI_STATUS EFIAPI GetJxModeInfoText(UINT32 Code, CHAR16 **Text, UINT64 *Raw);

// TRUE while byte 454 of the cached Setup variable is 0 (the overclocking
// pages may be edited); TRUE too without that variable.
BOOLEAN EFIAPI IsOcModeEditable(VOID);

// What the information lines take from the parts built later (the driver's
// wiring sets it): the lines of the model, the processor's name and the
// fans, written into Text (Chars characters); FALSE when there is none.
struct BoardInfoLinks {
  BOOLEAN(EFIAPI *FillPendingInfoText)(UINT32 Code, CHAR16 *Text, UINTN Chars, UINT64 *Raw);
};
extern BoardInfoLinks gBoardInfoLinks;

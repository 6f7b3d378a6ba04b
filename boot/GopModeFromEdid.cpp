// The Graphics Output mode chosen from the monitor's EDID: its native size,
// else a mode of the same aspect ratio, else 1024 x 768.
#include "SetupGuids.h"
#include "boot/BoardHooks.h"
#include "efi/protocols/EdidActive.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"

namespace {

#define EDID_BLOCK_SIZE 128
#define EDID_FEATURES 24
#define EDID_PREFERRED_TIMING_IN_DTD1 0x02
#define EDID_DTD1_H_ACTIVE_LOW 56
#define EDID_DTD1_H_ACTIVE_HIGH 58
#define EDID_DTD1_V_ACTIVE_LOW 59
#define EDID_DTD1_V_ACTIVE_HIGH 61
#define ELBZOP_LOGO_MODE_BYTE 80
#define NO_MODE 255

VOID ClearScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop) {
  if (Gop->Mode == NULL || Gop->Mode->Info == NULL) return;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0};
  LOG_IF_FAILED(Gop->Blt(Gop, &Black, EfiBltVideoFill, 0, 0, 0, 0, Gop->Mode->Info->HorizontalResolution,
                         Gop->Mode->Info->VerticalResolution, 0));
}

// The first Graphics Output instance on a handle with a device path (a real
// display, not a console splitter); NULL when none.
EFI_GRAPHICS_OUTPUT_PROTOCOL *FindDisplay(EFI_HANDLE *Handle) {
  EFI_GUID GopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &GopGuid, NULL, &Count, (EFI_HANDLE **)Handles.Out())))
    return NULL;
  for (UINTN I = 0; I < Count; I++) {
    VOID *Path = NULL;
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = NULL;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &PathGuid, &Path))) continue;
    if (EFI_ERROR(Bs()->HandleProtocol(Handles[I], &GopGuid, (VOID **)&Gop)) || Gop == NULL) continue;
    *Handle = Handles[I];
    return Gop;
  }
  return NULL;
}

BOOLEAN LogoModeAllowsEdid(VOID) {
  EFI_GUID Guid = ELBZOP_SETUP_VARIABLE_GUID;
  UINTN Size = 0;
  PoolPtr<UINT8> Setup((UINT8 *)GetVariableAlloc(u"ELBZOPSetup", &Guid, NULL, &Size));
  return Setup && Size > ELBZOP_LOGO_MODE_BYTE && Setup[ELBZOP_LOGO_MODE_BYTE] == 2;
}

// The first detailed timing's active size when the EDID names it the
// preferred timing; 0 x 0 otherwise. An EDID shorter than its base block
// names nothing.
VOID NativeSize(const EFI_EDID_ACTIVE_PROTOCOL *Edid, UINT32 *Width, UINT32 *Height) {
  *Width = *Height = 0;
  if (Edid->Edid == NULL || Edid->SizeOfEdid < EDID_BLOCK_SIZE) return;
  UINT8 Block[EDID_BLOCK_SIZE];
  CopyMem(Block, Edid->Edid, EDID_BLOCK_SIZE);
  if (!(Block[EDID_FEATURES] & EDID_PREFERRED_TIMING_IN_DTD1)) return;
  *Width = Block[EDID_DTD1_H_ACTIVE_LOW] + (UINT32)(Block[EDID_DTD1_H_ACTIVE_HIGH] >> 4) * 256;
  *Height = Block[EDID_DTD1_V_ACTIVE_LOW] + (UINT32)(Block[EDID_DTD1_V_ACTIVE_HIGH] >> 4) * 256;
}

}  // namespace

VOID EFIAPI SelectGopModeFromEdid(VOID) {
  // 1.
  EFI_HANDLE Handle = NULL;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = FindDisplay(&Handle);
  if (Gop == NULL || Gop->Mode == NULL) return;
  // 2.
  UINT32 NativeWidth = 0, NativeHeight = 0;
  EFI_GUID EdidGuid = EFI_EDID_ACTIVE_PROTOCOL_GUID;
  EFI_EDID_ACTIVE_PROTOCOL *Edid = NULL;
  if (!EFI_ERROR(Bs()->HandleProtocol(Handle, &EdidGuid, (VOID **)&Edid)) && Edid != NULL) {
    if (!LogoModeAllowsEdid()) {
      ClearScreen(Gop);
      return;
    }
    NativeSize(Edid, &NativeWidth, &NativeHeight);
  }
  // 3.
  UINT32 Equal = NO_MODE, SameRatio = NO_MODE, Xga = NO_MODE;
  for (UINT32 Mode = 0; Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN InfoSize = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = NULL;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &InfoSize, &Info)) || Info == NULL) continue;
    UINT32 W = Info->HorizontalResolution, H = Info->VerticalResolution;
    FreePool(Info);
    if (Mode == NO_MODE) continue;  // the number stands for none
    if (NativeWidth != 0 && NativeHeight != 0) {
      if (W == NativeWidth && H == NativeHeight) Equal = Mode;
      if ((UINT64)NativeWidth * H == (UINT64)NativeHeight * W) SameRatio = Mode;
    }
    if (W == 1024 && H == 768) Xga = Mode;
  }
  // 4.
  UINT32 Chosen = Equal != NO_MODE ? Equal : SameRatio != NO_MODE ? SameRatio : Xga;
  DebugLog(DEBUG_INFO, "Graphics mode for the EDID's %dx%d: %d\n", (INT32)NativeWidth, (INT32)NativeHeight,
           Chosen == NO_MODE ? -1 : (INT32)Chosen);
  if (Chosen == NO_MODE) return;
  LOG_IF_FAILED(Gop->SetMode(Gop, Chosen));
  ClearScreen(Gop);
}

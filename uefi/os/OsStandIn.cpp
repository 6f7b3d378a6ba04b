// x900os: stands in for an operating system's loader on the QEMU runs. The
// loader makes it the first boot option, so when the end-of-POST handshake
// boots that option this runs: it says so, takes the machine over with
// ExitBootServices as an OS loader does, reports that on the serial port
// itself (the firmware's console is gone by then), and powers off.
#include "Hardware.h"
#include "Runtime.h"
#include "engine/core/Print.h"

namespace {

constexpr UINT16 kCom1 = 0x3F8;

VOID ConsoleLine(const CHAR8 *Text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = gUefiRuntime.SystemTable->ConOut;
  if (Out == NULL) return;
  CHAR16 Wide[160];
  UINTN N = 0;
  for (; Text[N] != 0 && N + 3 < ARRAY_SIZE(Wide); N++) Wide[N] = (CHAR16)(UINT8)Text[N];
  Wide[N++] = u'\r';
  Wide[N++] = u'\n';
  Wide[N] = 0;
  Out->OutputString(Out, Wide);
}

// After ExitBootServices the serial port belongs to this program.
VOID SerialLine(const CHAR8 *Text) {
  for (const CHAR8 *C = Text;; C++) {
    CHAR8 Byte = *C != 0 ? *C : '\r';
    for (UINTN Wait = 0; Wait < 100000 && (IoRead8(kCom1 + 5) & 0x20) == 0; Wait++) {
    }
    IoWrite8(kCom1, (UINT8)Byte);
    if (*C == 0) break;
  }
  for (UINTN Wait = 0; Wait < 100000 && (IoRead8(kCom1 + 5) & 0x20) == 0; Wait++) {
  }
  IoWrite8(kCom1, '\n');
}

// The memory map's key, which ExitBootServices needs; the map is read into a
// buffer that grows until it fits.
EFI_STATUS ExitBootServices(EFI_HANDLE ImageHandle) {
  EFI_BOOT_SERVICES *Bs = gUefiRuntime.BootServices;
  UINTN Capacity = 0, Key = 0, DescriptorSize = 0;
  UINT32 Version = 0;
  EFI_MEMORY_DESCRIPTOR *Map = NULL;
  EFI_STATUS Status = EFI_BUFFER_TOO_SMALL;
  for (int Try = 0; Try < 8; Try++) {
    UINTN Size = Capacity;
    Status = Bs->GetMemoryMap(&Size, Map, &Key, &DescriptorSize, &Version);
    if (Status == EFI_BUFFER_TOO_SMALL) {
      if (Map != NULL) Bs->FreePool(Map);
      Map = NULL;
      // Room for the descriptors the allocation itself may add.
      Capacity = Size + 8 * (DescriptorSize != 0 ? DescriptorSize : sizeof(EFI_MEMORY_DESCRIPTOR));
      if (EFI_ERROR(Bs->AllocatePool(EfiLoaderData, Capacity, (VOID **)&Map))) return EFI_OUT_OF_RESOURCES;
      continue;
    }
    if (EFI_ERROR(Status)) break;
    // Nothing may allocate between reading the map and leaving.
    Status = Bs->ExitBootServices(ImageHandle, Key);
    if (Status != EFI_INVALID_PARAMETER) break;  // a stale key: read the map again
  }
  return Status;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI X900ImageMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  ConsoleLine("x900os: started as the boot option; leaving boot services");
  EFI_STATUS Status = ExitBootServices(ImageHandle);
  CHAR8 Line[96];
  AsciiPrintToBuffer(Line, sizeof Line, "x900os: ExitBootServices %r; powering off", Status);
  if (EFI_ERROR(Status)) {
    ConsoleLine(Line);
    return Status;
  }
  SerialLine(Line);
  SystemTable->RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, NULL);
  for (;;) __asm__ volatile("cli; hlt");
}

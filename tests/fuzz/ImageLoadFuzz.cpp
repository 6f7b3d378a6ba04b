// Arbitrary bytes as a LoadImage source buffer: the loader must refuse what is
// not a simulated image without reading past the buffer, and whatever loads
// must start and go away again without leaving pool behind.
#include <cstdint>
#include <vector>

#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"

namespace {

void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  host::RegisterSimulatedImage("Driver", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; });
  host::RegisterSimulatedImage("Exiting", [](EFI_HANDLE Self, EFI_SYSTEM_TABLE *St) {
    St->BootServices->Exit(Self, EFI_ABORTED, 0, nullptr);
    return EFI_SUCCESS;
  });
  EFI_HANDLE Parent = host::FirmwareImageHandle();
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  // A copy of exactly Size bytes, so the sanitizer sees any read past the end.
  std::vector<uint8_t> Image(Data, Data + Size);
  EFI_HANDLE H = nullptr;
  EFI_STATUS Status = Bs->LoadImage(FALSE, Parent, nullptr, Image.data(), Image.size(), &H);
  if (EFI_ERROR(Status)) {
    Require(H == nullptr);
    return 0;
  }
  Require(host::IsImageHandle(H));
  Status = Bs->StartImage(H, nullptr, nullptr);
  if (!EFI_ERROR(Status)) Require(Bs->UnloadImage(H) == EFI_UNSUPPORTED);
  Require(host::GetPoolStats().LiveBlocks == Blocks || host::IsImageHandle(H));
  return 0;
}

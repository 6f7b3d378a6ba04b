#include "core/Rng.h"

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/Rng.h"

namespace host {
namespace {

EFI_RNG_PROTOCOL gProtocol;
const EFI_GUID kRawAlgorithm = EFI_RNG_ALGORITHM_RAW;

struct GeneratorState {
  uint64_t Machine = 0;  // the serial of the machine the state was seeded for
  uint64_t State = 0;
};
GeneratorState gGenerator;

// SplitMix64: a new machine starts the sequence again.
uint64_t Next() {
  if (gGenerator.Machine != Current().Serial()) gGenerator = {Current().Serial(), 0x5DEECE66DULL};
  uint64_t Z = (gGenerator.State += 0x9E3779B97F4A7C15ULL);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
  return Z ^ (Z >> 31);
}

EFI_STATUS EFIAPI GetInfo(EFI_RNG_PROTOCOL *This, UINTN *ListSize, EFI_RNG_ALGORITHM *List) {
  if (This != &gProtocol || ListSize == nullptr) return EFI_INVALID_PARAMETER;
  if (*ListSize < sizeof(EFI_RNG_ALGORITHM)) {
    *ListSize = sizeof(EFI_RNG_ALGORITHM);
    return EFI_BUFFER_TOO_SMALL;
  }
  if (List == nullptr) return EFI_INVALID_PARAMETER;
  *List = kRawAlgorithm;
  *ListSize = sizeof(EFI_RNG_ALGORITHM);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetRng(EFI_RNG_PROTOCOL *This, EFI_RNG_ALGORITHM *Algorithm, UINTN Length, UINT8 *Value) {
  if (This != &gProtocol || Value == nullptr || Length == 0) return EFI_INVALID_PARAMETER;
  if (Algorithm != nullptr && !(*Algorithm == kRawAlgorithm)) return EFI_UNSUPPORTED;
  for (UINTN I = 0; I < Length; I += 8) {
    uint64_t R = Next();
    for (UINTN B = 0; B < 8 && I + B < Length; B++) Value[I + B] = (UINT8)(R >> (8 * B));
  }
  TraceLine("rng", "%llu bytes", (unsigned long long)Length);
  return EFI_SUCCESS;
}

}  // namespace

EFI_HANDLE InstallRngProtocol() {
  gProtocol = {GetInfo, GetRng};
  EFI_GUID Guid = EFI_RNG_PROTOCOL_GUID;
  RegisterGuidName(Guid, "Rng");
  EFI_HANDLE Handle = nullptr;
  if (EFI_ERROR(Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gProtocol)))
    return nullptr;
  return Handle;
}

}  // namespace host

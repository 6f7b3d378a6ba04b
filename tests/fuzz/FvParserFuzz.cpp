// Arbitrary bytes through the FV parser: it must never read outside the input,
// and every range it reports must lie inside the volume it accepted.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FvTool.h"
#include "core/FirmwareVolume.h"

namespace {

void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

// Touches every byte of a range, so the sanitizer checks it is inside the input.
uint8_t Touch(const uint8_t *Data, size_t Offset, size_t Size) {
  uint8_t Sum = 0;
  for (size_t I = 0; I < Size; I++) Sum = (uint8_t)(Sum + Data[Offset + I]);
  return Sum;
}

void Check(const uint8_t *Data, size_t Size) {
  host::FvView View;
  std::string Error;
  EFI_STATUS Status = host::ParseFirmwareVolume(Data, Size, &View, &Error);
  if (EFI_ERROR(Status)) {
    Require(!Error.empty() && View.Files.empty());
    return;
  }
  Require(View.Length <= Size);
  volatile uint8_t Sink = 0;
  for (const host::FfsFileView &F : View.Files) {
    Require(F.HeaderSize <= F.Size && F.Offset + F.Size <= View.Length);
    Sink = Sink + Touch(Data, F.Offset, F.Size);
    for (const host::FvSectionView &S : F.Sections) {
      Require(S.HeaderSize <= S.Size && S.Offset >= F.Offset + F.HeaderSize && S.Offset + S.Size <= F.Offset + F.Size);
      Sink = Sink + Touch(Data, S.Offset, S.Size);
    }
  }
  std::string Listing;
  Require(fvtool::ListVolume(Data, Size, &Listing, &Error));
}

// The input with its volume header checksum made right, when it has a header
// length to sum over.
bool WithFixedChecksum(const uint8_t *Data, size_t Size, std::vector<uint8_t> *Copy) {
  if (Size < 0x38) return false;
  uint16_t HeaderLength;
  std::memcpy(&HeaderLength, Data + 48, 2);
  if (HeaderLength < 52 || HeaderLength > Size) return false;
  Copy->assign(Data, Data + Size);
  (*Copy)[50] = (*Copy)[51] = 0;
  uint16_t Sum = 0;
  for (size_t I = 0; I + 1 < HeaderLength; I += 2) Sum = (uint16_t)(Sum + ((*Copy)[I] | (*Copy)[I + 1] << 8));
  Sum = (uint16_t)(0x10000 - Sum);
  std::memcpy(Copy->data() + 50, &Sum, 2);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  Check(Data, Size);
  // Mutations of the volume header almost always break its checksum; a copy
  // with the checksum repaired lets them reach the block map and the files.
  std::vector<uint8_t> Copy;
  if (WithFixedChecksum(Data, Size, &Copy)) Check(Copy.data(), Copy.size());
  return 0;
}

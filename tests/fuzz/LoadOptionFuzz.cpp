// Whatever bytes a Boot#### variable holds, the parser either refuses them or
// hands out fields that lie inside the variable.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "boot/BootOptions.h"

namespace {
// Volatile, so the compiler must keep the reads whose sum lands here.
volatile uint8_t gSink;
void Touch(const void *P, size_t Size) {
  const uint8_t *B = (const uint8_t *)P;
  for (size_t I = 0; I < Size; I++) gSink = gSink + B[I];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // A heap copy of exactly Size bytes lets a sanitizer catch reads past the end.
  std::vector<uint8_t> Copy(Data, Data + Size);
  LOAD_OPTION_VIEW V;
  // An empty vector's data() may be null, so empty input goes in as a non-null pointer with size
  // 0.
  if (ParseLoadOption(Copy.empty() ? (const UINT8 *)"" : Copy.data(), Copy.size(), &V) != EFI_SUCCESS) return 0;
  const uint8_t *Begin = Copy.data(), *End = Copy.data() + Copy.size();
  const uint8_t *Desc = (const uint8_t *)V.Description;
  // The extra character is the terminator: 5 characters span (5 + 1) * 2 = 12 bytes.
  if (Desc < Begin || Desc + (V.DescriptionChars + 1) * 2 > End) abort();
  const uint8_t *Path = (const uint8_t *)V.FilePathList;
  if (Path < Begin || Path + V.FilePathListLength > End) abort();
  // Null means no optional data; its size is then ignored.
  if (V.OptionalData != nullptr && (V.OptionalData < Begin || V.OptionalData + V.OptionalDataSize > End)) abort();
  Touch(Desc, (V.DescriptionChars + 1) * 2);
  Touch(Path, V.FilePathListLength);
  if (V.OptionalData != nullptr) Touch(V.OptionalData, V.OptionalDataSize);
  return 0;
}

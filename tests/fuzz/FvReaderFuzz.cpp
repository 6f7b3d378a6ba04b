// Arbitrary bytes through the firmware-volume reader: it must never read
// outside the input, every file and section it reports must lie inside what
// holds it, and a refusal must name its fault.
#include <cstddef>
#include <cstdint>

#include "platform/fv/FvReader.h"

namespace {

void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

struct Bounds {
  size_t Start, End;
  size_t Count;
};

BOOLEAN Inside(VOID *Context, const UINT8 *, const FFS_SECTION_VIEW *S) {
  Bounds *B = (Bounds *)Context;
  Require(S->Offset >= B->Start && S->HeaderSize <= S->Size && S->Offset + S->Size <= B->End);
  Require(S->ChildEnd == 0 || (S->ChildStart >= S->Offset + S->HeaderSize && S->ChildEnd == S->Offset + S->Size));
  Require(S->Depth < 16);
  return ++B->Count > 4096;
}

void Check(const UINT8 *Data, size_t Size) {
  FV_VOLUME_VIEW V;
  FV_ERROR E;
  EFI_STATUS Status = FvReadHeader(Data, Size, &V, &E);
  if (EFI_ERROR(Status)) {
    Require(E.Fault != FvFaultNone);
    return;
  }
  Require(V.Length <= Size && V.HeaderLength <= V.Length && V.FilesStart <= V.Length);
  UINTN Offset = V.FilesStart;
  FFS_FILE_VIEW F;
  while ((Status = FvNextFile(&V, &Offset, &F, &E)) == EFI_SUCCESS) {
    Require(F.Present && F.HeaderSize <= F.Size && F.Offset + F.Size <= V.Length && Offset > F.Offset);
    if (!FfsTypeHasSections(F.Type)) continue;
    Bounds B = {F.Offset + F.HeaderSize, F.Offset + F.Size, 0};
    if (EFI_ERROR(FfsWalkSections(Data, B.Start, B.End, Inside, &B, &E))) Require(E.Fault != FvFaultNone);
  }
  Require(Status == EFI_NOT_FOUND || E.Fault != FvFaultNone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  Check(Data, Size);
  // The input as a section stream too, and the find over it.
  Bounds B = {0, Size, 0};
  FV_ERROR E;
  if (EFI_ERROR(FfsWalkSections(Data, 0, Size, Inside, &B, &E))) Require(E.Fault != FvFaultNone);
  const UINT8 *Found = nullptr;
  UINTN FoundSize = 0;
  if (FfsFindSection(Data, Size, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 1, &Found, &FoundSize) == EFI_SUCCESS)
    Require(Found >= Data && Found + FoundSize <= Data + Size);
  return 0;
}

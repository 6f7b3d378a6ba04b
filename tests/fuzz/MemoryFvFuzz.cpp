// Arbitrary bytes through the loader's volume code, as a whole volume and as
// one firmware file to build a volume around. Nothing may read outside the
// input, every read must stay inside the file it names, and every pool block
// handed out must come back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "MemoryFv.h"
#include "SetupGuids.h"
#include "core/Machine.h"
#include "core/Pool.h"

namespace {

const EFI_GUID kName = BOARD_FV_NAME_GUID;

void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

// Reads every file and section the instance shows, and frees what it returns.
void Exercise(EFI_BOOT_SERVICES *Bs, MEMORY_FV *Fv) {
  EFI_FIRMWARE_VOLUME2_PROTOCOL *P = &Fv->Protocol;
  UINT64 Key = 0;
  for (int Files = 0; Files < 64; Files++) {
    EFI_FV_FILETYPE Type = EFI_FV_FILETYPE_ALL;
    EFI_GUID Name;
    EFI_FV_FILE_ATTRIBUTES Attributes;
    UINTN Size = 0;
    if (P->GetNextFile(P, &Key, &Type, &Name, &Attributes, &Size) != EFI_SUCCESS) return;
    Require(Size <= Fv->Volume.Length);
    VOID *Buffer = nullptr;
    UINTN Got = 0;
    UINT32 Auth;
    if (P->ReadFile(P, &Name, &Buffer, &Got, &Type, &Attributes, &Auth) == EFI_SUCCESS) Bs->FreePool(Buffer);
    for (UINT8 Section : {EFI_SECTION_ALL, EFI_SECTION_PE32, EFI_SECTION_FREEFORM_SUBTYPE_GUID, EFI_SECTION_RAW}) {
      for (UINTN Instance = 0; Instance < 8; Instance++) {
        Buffer = nullptr;
        if (P->ReadSection(P, &Name, Section, Instance, &Buffer, &Got, &Auth) != EFI_SUCCESS) break;
        Require(Got <= Size);
        Bs->FreePool(Buffer);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  static host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  // An exact copy, so reads past the input's end are caught.
  std::vector<uint8_t> Copy(Data, Data + Size);
  MEMORY_FV Fv;
  if (MemoryFvOpen(&Fv, Bs, Copy.data(), Copy.size()) == EFI_SUCCESS) {
    Require(Fv.Volume.Length <= Size && Fv.Volume.FilesStart <= Fv.Volume.Length);
    Exercise(Bs, &Fv);
  }
  for (BOOLEAN Polarity : {TRUE, FALSE}) {
    const UINT8 *Files[] = {Copy.data()};
    UINTN Sizes[] = {Copy.size()};
    UINT8 *Volume = nullptr;
    UINTN VolumeSize = 0;
    if (MemoryFvBuild(Bs, &kName, Polarity, Files, Sizes, 1, &Volume, &VolumeSize) != EFI_SUCCESS) continue;
    Require(MemoryFvOpen(&Fv, Bs, Volume, VolumeSize) == EFI_SUCCESS);
    Exercise(Bs, &Fv);
    Bs->FreePool(Volume);
  }
  Require(host::GetPoolStats().LiveBlocks == Before);
  return 0;
}

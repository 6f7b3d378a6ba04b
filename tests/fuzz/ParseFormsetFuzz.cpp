// Arbitrary IFR as the forms package of one formset. The first input byte
// chooses how the formset is seen (bit 0: the form browser shows a handle set;
// bit 1: the blob knows the formset's GUID); the rest is the IFR, put behind a
// forms package header in a buffer of its exact size. Every control made must
// point inside the package, and every table is freed after each input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Images.h"
#include "core/Machine.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/browser/FormBrowser.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/FormTables.h"
#include "engine/forms/VarstoreOpcodes.h"
#include "hii/HiiServices.h"

namespace {

host::Machine *gMachine;

void CheckInside(const CONTROL_INFO *C, const uint8_t *Start, const uint8_t *End) {
  for (UINT64 P : {C->Opcode, C->Condition}) {
    const uint8_t *At = (const uint8_t *)(uintptr_t)P;
    if (At == nullptr) continue;
    if (At < Start || At >= End) abort();
    volatile uint8_t Sink = *At;
    (void)Sink;
  }
}

void CheckTables(const uint8_t *Start, const uint8_t *End) {
  for (UINT32 I = 0; I < BuildPageCount(); I++) {
    const PAGE_INFO *Page = BuildPage(I);
    if (Page == nullptr) continue;
    for (UINT32 K = 0; K < Page->ControlCount; K++) {
      UINT32 Offset = PageControlOffset(Page, K);
      if (Offset + sizeof(CONTROL_INFO) > gFormTables.Controls.Count()) abort();
      const CONTROL_INFO *C = (const CONTROL_INFO *)(gFormTables.Controls.Data() + Offset);
      if (Offset + ControlInfoSize(C->ValueWidth, C->DefaultEntryCount) > gFormTables.Controls.Count()) abort();
      CheckInside(C, Start, End);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  gMachine = new host::Machine(host::MachineConfig{});
  DriverLibConstructor(host::FirmwareImageHandle(), gMachine->SystemTable());
  host::InstallHiiServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1 || Size > 0xFFFFFF - 4) return 0;
  uint8_t Mode = Data[0];
  size_t Length = Size - 1 + 4;
  auto Package = std::make_unique<uint8_t[]>(Length);
  Package[0] = (uint8_t)Length, Package[1] = (uint8_t)(Length >> 8), Package[2] = (uint8_t)(Length >> 16);
  Package[3] = EFI_HII_PACKAGE_FORMS;
  if (Size > 1) memcpy(Package.get() + 4, Data + 1, Size - 1);

  static EFI_HII_HANDLE Shown[1] = {(EFI_HII_HANDLE)0x100};
  gFormBrowser.Accepted = (Mode & 1) != 0 ? Shown : nullptr;
  gFormBrowser.AcceptedCount = (Mode & 1) != 0 ? 1 : 0;
  gFormBrowser.FormSetGuid = nullptr;
  if ((Mode & 2) != 0 && Length >= 4 + 18) {
    gFormTables.BlobPageGuids = (EFI_GUID *)AllocateCopyPool(sizeof(EFI_GUID), Package.get() + 6);
    gFormTables.BlobPageGuidCount = 1;
  }
  // A few variables in the build buffers, as the blob's would be.
  for (int I = 0; I < 3; I++) {
    VARIABLE_INFO V{};
    V.Name[0] = u'A' + I;
    AppendVariableRecord(&V, nullptr);
  }

  FORMSET_LIST_RECORD Record{};
  Record.FormPackage = Package.get();
  Record.HiiHandle = (EFI_HII_HANDLE)0x100;
  ParseFormset(&Record);
  if (ScopeDepth() != 0 || gFormParser.VarStoreMap != nullptr || gFormParser.FormHierarchy != nullptr) abort();
  CheckTables(Package.get(), Package.get() + Length);

  FreeFormTables();
  gFormBrowser.Accepted = nullptr;
  gFormBrowser.AcceptedCount = 0;
  return 0;
}

// A blob that the check accepts must be safe to walk through every accessor.
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/ModuleStates.h"
#include "engine/blob/SetupBlobCheck.h"
#include "engine/blob/SetupData.h"

namespace {

volatile uint8_t gSink;

void Touch(const void *Data, size_t Size) {
  const uint8_t *P = (const uint8_t *)Data;
  for (size_t I = 0; I < Size; I++) gSink = gSink + P[I];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // A pool buffer + 16 is 8-byte aligned; so is this copy.
  std::vector<uint64_t> Aligned(Size / 8 + 1);
  if (Size != 0) memcpy(Aligned.data(), Data, Size);
  UINT8 *Blob = (UINT8 *)Aligned.data();
  if (ValidateSetupDataBlob(Blob, Size) != EFI_SUCCESS) return 0;

  ForgetModuleStates();
  gSetupData.Blob = Blob;
  gSetupData.BlobSize = Size;
  ParseSetupDataBlob();  // no pool here: the tables are recorded all the same
  Touch(gSetupData.ScreenHeader, sizeof(SETUP_SCREEN_HEADER));
  Touch(gSetupData.FormsetLengthTable, gSetupData.FormsetLengthCount * sizeof(FORMSET_LENGTH_ENTRY));
  PAGE_INFO *Page = nullptr;
  for (UINT32 I = 0; GetPageInfo(I, &Page) == EFI_SUCCESS; I++) {
    Touch(Page, sizeof(PAGE_INFO) + 4 * (size_t)Page->ControlCount);
    IsPageNoFocus(I);
    for (UINT32 C = 0; C < Page->ControlCount; C++) {
      CONTROL_INFO *Control = GetPageControl(Page, C);
      Touch(Control, ControlInfoSize(Control->ValueWidth, Control->DefaultEntryCount));
    }
  }
  for (UINT32 I = 0; I < GetVariableCount(); I++) Touch(GetVariableInfo(I), sizeof(VARIABLE_INFO));
  for (UINT32 I = 0; I < GetFormsetCount(); I++) Touch(GetFormsetRecord(I), sizeof(FORMSET_GUID_RECORD));
  const SETUP_OFFSET_TABLE *Special = gSetupData.SpecialControlList;
  for (UINT32 I = 0; I < Special->Count; I++)
    Touch((const UINT8 *)Special + OffsetTableEntry(Special, I), sizeof(SPECIAL_CONTROL_HEAD));
  ForgetModuleStates();
  return 0;
}

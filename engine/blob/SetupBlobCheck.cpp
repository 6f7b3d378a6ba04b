#include "engine/blob/SetupBlobCheck.h"

namespace {

class BlobCheck {
 public:
  BlobCheck(const UINT8 *Blob, UINTN Size) : Blob_(Blob), Size_(Size) {}

  BOOLEAN Fits(UINT64 Offset, UINT64 Length) const { return Offset <= Size_ && Length <= Size_ - Offset; }
  BOOLEAN Record(UINT64 Offset, UINT64 Length, UINT64 Alignment) const {
    return Offset % Alignment == 0 && Fits(Offset, Length);
  }
  UINT32 U32(UINT64 Offset) const {
    const UINT8 *P = Blob_ + Offset;
    return (UINT32)P[0] | (UINT32)P[1] << 8 | (UINT32)P[2] << 16 | (UINT32)P[3] << 24;
  }
  UINT16 U16(UINT64 Offset) const { return (UINT16)(Blob_[Offset] | Blob_[Offset + 1] << 8); }

  // An offset table at Offset: its count and its entries must fit.
  BOOLEAN Table(UINT64 Offset, UINT32 *Count) const {
    if (!Record(Offset, sizeof(UINT32), 4)) return FALSE;
    *Count = U32(Offset);
    return Fits(Offset, OffsetTableSize(*Count));
  }
  UINT32 Entry(UINT64 Table, UINT32 Index) const { return U32(Table + sizeof(UINT32) + (UINT64)Index * 4); }

  BOOLEAN Control(UINT64 Offset) const {
    if (!Record(Offset, sizeof(CONTROL_INFO), 8)) return FALSE;
    UINT16 Width = U16(Offset + __builtin_offsetof(CONTROL_INFO, ValueWidth));
    UINT8 Entries = Blob_[Offset + __builtin_offsetof(CONTROL_INFO, DefaultEntryCount)];
    return Fits(Offset, ControlInfoSize(Width, Entries));
  }

  BOOLEAN Page(UINT64 Offset, UINT64 ControlTable) const {
    if (!Record(Offset, sizeof(PAGE_INFO), 8)) return FALSE;
    UINT32 Count = U32(Offset + __builtin_offsetof(PAGE_INFO, ControlCount));
    if (!Fits(Offset, sizeof(PAGE_INFO) + (UINT64)Count * 4)) return FALSE;
    for (UINT32 I = 0; I < Count; I++)
      if (!Control(ControlTable + U32(Offset + sizeof(PAGE_INFO) + (UINT64)I * 4))) return FALSE;
    return TRUE;
  }

  BOOLEAN Variable(UINT64 Offset) const {
    if (!Record(Offset, sizeof(VARIABLE_INFO), 8)) return FALSE;
    for (UINT32 I = 0; I < VARIABLE_NAME_CHARS; I++)
      if (U16(Offset + __builtin_offsetof(VARIABLE_INFO, Name) + I * 2) == 0) return TRUE;
    return FALSE;  // a name without its terminator
  }

 private:
  const UINT8 *Blob_;
  UINT64 Size_;
};

BOOLEAN CheckTables(const BlobCheck &C, const SETUP_DATA_BLOB_HEADER &H) {
  if (!C.Record(H.ScreenHeaderOffset, sizeof(SETUP_SCREEN_HEADER), 2)) return FALSE;
  if (!C.Fits(H.ControlTableOffset, 0)) return FALSE;

  UINT32 Count;
  if (!C.Table(H.PageListOffset, &Count)) return FALSE;
  for (UINT32 I = 0; I < Count; I++)
    if (!C.Page(C.Entry(H.PageListOffset, I), H.ControlTableOffset)) return FALSE;

  if (!C.Table(H.VariableListOffset, &Count)) return FALSE;
  for (UINT32 I = 0; I < Count; I++)
    if (!C.Variable((UINT64)H.VariableListOffset + C.Entry(H.VariableListOffset, I))) return FALSE;

  if (H.FormsetLengthTableOffset > H.SpecialControlListOffset ||
      !C.Record(H.FormsetLengthTableOffset, H.SpecialControlListOffset - H.FormsetLengthTableOffset, 4))
    return FALSE;

  if (!C.Table(H.SpecialControlListOffset, &Count)) return FALSE;
  for (UINT32 I = 0; I < Count; I++)
    if (!C.Record((UINT64)H.SpecialControlListOffset + C.Entry(H.SpecialControlListOffset, I),
                  sizeof(SPECIAL_CONTROL_HEAD), 4))
      return FALSE;

  // The records lie one after another from the first offset on; readers use
  // either that or each record's own offset, so both must hold.
  if (!C.Table(H.FormsetGuidListOffset, &Count)) return FALSE;
  for (UINT32 I = 0; I < Count; I++)
    if (!C.Record((UINT64)H.FormsetGuidListOffset + C.Entry(H.FormsetGuidListOffset, I), sizeof(FORMSET_GUID_RECORD),
                  4))
      return FALSE;
  if (Count > 0 && !C.Fits((UINT64)H.FormsetGuidListOffset + C.Entry(H.FormsetGuidListOffset, 0),
                           (UINT64)Count * sizeof(FORMSET_GUID_RECORD)))
    return FALSE;
  return TRUE;
}

}  // namespace

EFI_STATUS EFIAPI ValidateSetupDataBlob(const UINT8 *Blob, UINTN Size) {
  if (Blob == NULL || Size < sizeof(SETUP_DATA_BLOB_HEADER) || (UINTN)Blob % 8 != 0) return EFI_VOLUME_CORRUPTED;
  BlobCheck C(Blob, Size);
  const SETUP_DATA_BLOB_HEADER &H = *(const SETUP_DATA_BLOB_HEADER *)Blob;
  return CheckTables(C, H) ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED;
}

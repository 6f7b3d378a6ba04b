// The NVAR store reader. Every read of a record first checks that the bytes it
// reads lie inside the image, so a damaged store at worst hides variables.
#include "engine/store/NvarStore.h"

#include "engine/core/DriverLib.h"
#include "engine/store/StoreBytes.h"

namespace {

UINTN RecordSize(const UINT8 *Record) { return ReadUint16(Record + 4); }
UINT32 RecordNext(const UINT8 *Record) {
  return (UINT32)Record[6] | ((UINT32)Record[7] << 8) | ((UINT32)Record[8] << 16);
}
UINT8 RecordAttributes(const UINT8 *Record) { return Record[9]; }

// Bytes left in the image from At; 0 when At lies outside.
UINTN Remaining(const UINT8 *At, const NVAR_STORE *Store) {
  if (Store == NULL || At == NULL || At < Store->Start || At >= Store->End) return 0;
  return (UINTN)(Store->End - At);
}

BOOLEAN IsLive(const UINT8 *Record) {
  UINT8 A = RecordAttributes(Record);
  return (A & NVAR_ATTRIBUTE_VALID) != 0 && (A & NVAR_ATTRIBUTE_DATA_ONLY) == 0;
}

// The extended header's size, or 0 when the record has none. A well-formed
// record's is at least 2 and leaves the header whole.
UINTN ExtHeaderSize(const UINT8 *Record) {
  if ((RecordAttributes(Record) & NVAR_ATTRIBUTE_EXT_HEADER) == 0) return 0;
  return ReadUint16(Record + RecordSize(Record) - 2);
}

// The bytes of a record that precede its data: header, GUID field and name.
// 0 when the name does not end inside the record's data area.
UINTN DataOffset(const UINT8 *Record, UINTN DataEnd) {
  UINT8 A = RecordAttributes(Record);
  if ((A & NVAR_ATTRIBUTE_DATA_ONLY) != 0) return NVAR_HEADER_SIZE;
  UINTN At = NVAR_HEADER_SIZE + ((A & NVAR_ATTRIBUTE_GUID) != 0 ? sizeof(EFI_GUID) : 1);
  if ((A & NVAR_ATTRIBUTE_ASCII_NAME) != 0) {
    for (; At < DataEnd; At++)
      if (Record[At] == 0) return At + 1;
    return 0;
  }
  for (; At + 2 <= DataEnd; At += 2)
    if (Record[At] == 0 && Record[At + 1] == 0) return At + 2;
  return 0;
}

const EFI_GUID *RecordGuid(const UINT8 *Record, const NVAR_STORE *Store) {
  if ((RecordAttributes(Record) & NVAR_ATTRIBUTE_GUID) != 0) return (const EFI_GUID *)(Record + NVAR_HEADER_SIZE);
  UINTN Index = Record[NVAR_HEADER_SIZE];
  UINTN Back = (Index + 1) * sizeof(EFI_GUID);
  if (Back > Store->Size) return NULL;
  return (const EFI_GUID *)(Store->End - Back);
}

}  // namespace

BOOLEAN EFIAPI NvarIsValid(const UINT8 *Record, const NVAR_STORE *Store) {
  UINTN Left = Remaining(Record, Store);
  if (Left < NVAR_HEADER_SIZE || ReadUint32(Record) != NVAR_SIGNATURE) return FALSE;
  UINT8 A = RecordAttributes(Record);
  UINTN Size = RecordSize(Record);
  if (A == 0xFF || Size == 0xFFFF || Size <= NVAR_HEADER_SIZE || Size > Left) return FALSE;
  UINT32 Next = RecordNext(Record);
  if (Next != NVAR_NO_NEXT && (Next < Size || Next >= Left)) return FALSE;
  if ((A & NVAR_ATTRIBUTE_EXT_HEADER) == 0) return TRUE;
  UINTN Ext = ExtHeaderSize(Record);
  if (Ext < 2 || Ext > Size - NVAR_HEADER_SIZE) return FALSE;
  if ((A & NVAR_ATTRIBUTE_VALID) == 0 || Ext < 3 || (Record[Size - Ext] & NVAR_EXT_CHECKSUM) == 0) return TRUE;
  UINT8 Sum = (UINT8)(A + Record[4] + Record[5]);
  for (UINTN I = NVAR_HEADER_SIZE; I < Size; I++) Sum = (UINT8)(Sum + Record[I]);
  return Sum == 0;
}

const UINT8 *EFIAPI NvarNextValid(const UINT8 *Record, const NVAR_STORE *Store) {
  if (Remaining(Record, Store) == 0) return NULL;
  const UINT8 *At = Record;
  if (NvarIsValid(At, Store)) At += RecordSize(At);
  while (Remaining(At, Store) >= NVAR_HEADER_SIZE) {
    if (NvarIsValid(At, Store)) {
      if (IsLive(At)) return At;
      At += RecordSize(At);
      continue;
    }
    // A damaged record is stepped over by its size when that size is sane.
    UINTN Size = RecordSize(At);
    if (Size == 0xFFFF || Size <= NVAR_HEADER_SIZE || Size > Remaining(At, Store)) return NULL;
    At += Size;
  }
  return NULL;
}

const UINT8 *EFIAPI NvarFirstValid(const NVAR_STORE *Store) {
  if (Store == NULL || Remaining(Store->First, Store) == 0) return NULL;
  const UINT8 *First = Store->First;
  if (NvarIsValid(First, Store) && IsLive(First)) return First;
  return NvarNextValid(First, Store);
}

VOID EFIAPI NvarInitStore(NVAR_STORE *Store, const VOID *Image, UINTN Size, UINTN FirstOffset) {
  if (Store == NULL) return;
  ZeroMem(Store, sizeof *Store);
  if (Image == NULL) return;
  Store->Start = (const UINT8 *)Image;
  Store->Size = Size;
  Store->End = Store->Start + Size;
  Store->GuidTable = Size >= sizeof(EFI_GUID) ? Store->End - sizeof(EFI_GUID) : Store->Start;
  if (FirstOffset >= Size) {
    Store->First = Store->End;
    return;
  }
  Store->First = Store->Start + FirstOffset;
  const UINT8 *Found = NvarFirstValid(Store);
  if (Found != NULL) {
    Store->First = Found;
  } else if (!NvarIsValid(Store->First, Store)) {
    // Nothing readable: the image counts as empty from the offset on.
    Store->End = Store->First;
    Store->Size = FirstOffset;
  }
}

BOOLEAN EFIAPI NvarMatch(const UINT8 *Record, const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameLength,
                         const NVAR_STORE *Store) {
  if (Name == NULL || Guid == NULL || !NvarIsValid(Record, Store)) return FALSE;
  UINT8 A = RecordAttributes(Record);
  if ((A & NVAR_ATTRIBUTE_DATA_ONLY) != 0) return FALSE;
  UINTN DataEnd = RecordSize(Record) - ExtHeaderSize(Record);
  UINTN NameStart = NVAR_HEADER_SIZE + ((A & NVAR_ATTRIBUTE_GUID) != 0 ? sizeof(EFI_GUID) : 1);
  UINTN NameEnd = DataOffset(Record, DataEnd);
  if (NameEnd == 0 || NameStart > DataEnd) return FALSE;
  BOOLEAN Ascii = (A & NVAR_ATTRIBUTE_ASCII_NAME) != 0;
  UINTN Step = Ascii ? 1 : 2;
  UINTN I = 0;
  for (UINTN At = NameStart; At < NameEnd; At += Step, I++) {
    CHAR16 C = Ascii ? (CHAR16)Record[At] : ReadUint16(Record + At);
    if (C != Name[I]) return FALSE;
    if (C == 0) break;
  }
  const EFI_GUID *Stored = RecordGuid(Record, Store);
  if (Stored == NULL || !SameGuid(Stored, Guid)) return FALSE;
  if (NameLength != NULL) *NameLength = NameEnd - NameStart;
  return TRUE;
}

const UINT8 *EFIAPI NvarFind(const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameLength, const NVAR_STORE *Store) {
  for (const UINT8 *R = NvarFirstValid(Store); R != NULL; R = NvarNextValid(R, Store))
    if (NvarMatch(R, Name, Guid, NameLength, Store)) return R;
  return NULL;
}

const UINT8 *EFIAPI NvarGetData(const UINT8 *Record, UINTN NameLength, UINTN *DataSize, const NVAR_STORE *Store) {
  (VOID) NameLength;  // each version's own layout gives its data start
  if (DataSize != NULL) *DataSize = 0;
  if (!NvarIsValid(Record, Store)) return NULL;
  // Links only go forwards (a next link is at least the record's size), so
  // the chain ends inside the image.
  const UINT8 *Last = Record;
  while (RecordNext(Last) != NVAR_NO_NEXT) {
    const UINT8 *Next = Last + RecordNext(Last);
    if (!NvarIsValid(Next, Store)) break;
    Last = Next;
  }
  UINTN DataEnd = RecordSize(Last) - ExtHeaderSize(Last);
  UINTN Start = DataOffset(Last, DataEnd);
  if (Start == 0 || Start > DataEnd) return NULL;
  if (DataSize != NULL) *DataSize = DataEnd - Start;
  return Last + Start;
}

EFI_STATUS EFIAPI NvarGetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINTN *Size, VOID *Buffer,
                                  const NVAR_STORE *Store) {
  if (Name == NULL || Guid == NULL || Size == NULL || (Buffer == NULL && *Size != 0)) return EFI_INVALID_PARAMETER;
  UINTN NameLength = 0;
  const UINT8 *Record = NvarFind(Name, Guid, &NameLength, Store);
  if (Record == NULL) return EFI_NOT_FOUND;
  UINTN DataSize = 0;
  const UINT8 *Data = NvarGetData(Record, NameLength, &DataSize, Store);
  if (Data == NULL) return EFI_NOT_FOUND;
  UINTN Have = *Size;
  *Size = DataSize;
  if (DataSize > Have) return EFI_BUFFER_TOO_SMALL;
  CopyMem(Buffer, Data, DataSize);
  return EFI_SUCCESS;
}

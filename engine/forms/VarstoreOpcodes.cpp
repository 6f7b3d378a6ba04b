// Varstores: the VARSTORE, VARSTORE_NAME_VALUE and VARSTORE_EFI opcodes of
// the formset being parsed merged into the variable build buffers, the map
// from the formset's varstore ids to variable indices, and the IFR value
// types with their widths.
#include "engine/forms/VarstoreOpcodes.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrBoundedWalk.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {

// A varstore opcode's fields.
struct VarStoreFields {
  EFI_GUID Guid;
  UINT32 VarStoreId;
  UINT32 Attributes;
  UINT32 Kind;
  UINT16 Size;
  CHAR16 Name[VARIABLE_NAME_CHARS];
};

// An ASCII name from Offset to the opcode's end or its zero, widened; at
// most 39 characters so that the record's name stays terminated.
VOID ReadAsciiName(const UINT8 *Opcode, UINTN Offset, CHAR16 *Name) {
  ZeroMem(Name, VARIABLE_NAME_CHARS * sizeof(CHAR16));
  UINTN Length = IfrLength(Opcode);
  for (UINTN I = 0; Offset + I < Length && I < VARIABLE_NAME_CHARS - 1 && Opcode[Offset + I] != 0; I++)
    Name[I] = Opcode[Offset + I];
}

// FALSE for an opcode too short for its fields.
BOOLEAN ReadVarStore(const UINT8 *Op, VarStoreFields *F) {
  ZeroMem(F, sizeof *F);
  switch (Op[0]) {
    case EFI_IFR_VARSTORE_OP:
      if (!IFR_HAS_FIELD(Op, EFI_IFR_VARSTORE, Size)) return FALSE;
      F->Guid = IFR_FIELD(Op, EFI_IFR_VARSTORE, Guid);
      F->VarStoreId = IFR_FIELD(Op, EFI_IFR_VARSTORE, VarStoreId);
      F->Size = IFR_FIELD(Op, EFI_IFR_VARSTORE, Size);
      F->Kind = VARIABLE_STORAGE_BUFFER;
      ReadAsciiName(Op, IFR_OFFSET(EFI_IFR_VARSTORE, Name), F->Name);
      return TRUE;
    case EFI_IFR_VARSTORE_NAME_VALUE_OP:
      if (!IFR_HAS_FIELD(Op, EFI_IFR_VARSTORE_NAME_VALUE, Guid)) return FALSE;
      F->VarStoreId = IFR_FIELD(Op, EFI_IFR_VARSTORE_NAME_VALUE, VarStoreId);
      F->Guid = IFR_FIELD(Op, EFI_IFR_VARSTORE_NAME_VALUE, Guid);
      F->Kind = VARIABLE_STORAGE_NAME_VALUE;
      return TRUE;
    case EFI_IFR_VARSTORE_EFI_OP:
      if (!IFR_HAS_FIELD(Op, EFI_IFR_VARSTORE_EFI, Size)) return FALSE;
      F->VarStoreId = IFR_FIELD(Op, EFI_IFR_VARSTORE_EFI, VarStoreId);
      F->Guid = IFR_FIELD(Op, EFI_IFR_VARSTORE_EFI, Guid);
      F->Attributes = IFR_FIELD(Op, EFI_IFR_VARSTORE_EFI, Attributes);
      F->Size = IFR_FIELD(Op, EFI_IFR_VARSTORE_EFI, Size);
      F->Kind = VARIABLE_STORAGE_EFI;
      ReadAsciiName(Op, IFR_OFFSET(EFI_IFR_VARSTORE_EFI, Name), F->Name);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOLEAN SameName(const VARIABLE_INFO *Info, const CHAR16 *Name) {
  VariableName Own(Info);
  return CompareStringN(Own.Text, Name, VARIABLE_NAME_CHARS) == 0;
}

// Whether build variable Index may stand for the buffer or EFI varstore F
// of Handle; a record of no handle yet with the same size takes the handle.
BOOLEAN MatchesStore(UINT32 Index, const VARIABLE_INFO *Info, const VarStoreFields *F, EFI_HII_HANDLE Handle) {
  if (!SameGuid(&Info->VendorGuid, &F->Guid)) return FALSE;
  if (F->Kind == VARIABLE_STORAGE_NAME_VALUE) return TRUE;
  if (!SameName(Info, F->Name)) return FALSE;
  if (Info->HiiHandle == (UINT64)(UINTN)Handle || Index == 0 || IsDirectNvramVariable(Index, Info)) return TRUE;
  return Info->HiiHandle == 0 && Info->Size == F->Size;
}

}  // namespace

EFI_STATUS EFIAPI ProcessVarStoreOpcode(const UINT8 *Opcode, EFI_HII_HANDLE Handle) {
  if (Opcode == NULL) return EFI_INVALID_PARAMETER;
  // 1. The opcode's fields.
  VarStoreFields F;
  if (!ReadVarStore(Opcode, &F)) {
    DebugLog(DEBUG_WARN, "Varstore opcode 0x%x of %d bytes is too short, skipped\n", Opcode[0], IfrLength(Opcode));
    return EFI_INVALID_PARAMETER;
  }
  // 2.-3. The first record that stands for it takes it over.
  UINT32 Index = 0;
  BOOLEAN Found = FALSE;
  for (UINT32 I = 0; I < BuildVariableCount() && !Found; I++) {
    VARIABLE_INFO *Info = BuildVariable(I);
    if (Info == NULL || !MatchesStore(I, Info, &F, Handle)) continue;
    Info->HiiHandle = (UINT64)(UINTN)Handle;
    Info->Flags = F.Kind;
    Info->VarStoreId = F.VarStoreId;
    if (F.Kind == VARIABLE_STORAGE_NAME_VALUE) ZeroMem(Info->Name, sizeof Info->Name);
    else Info->Size = F.Size;
    Index = I;
    Found = TRUE;
  }
  // 4. Otherwise a record of its own.
  if (!Found) {
    VARIABLE_INFO Record;
    ZeroMem(&Record, sizeof Record);
    Record.VendorGuid = F.Guid;
    Record.VarStoreId = F.VarStoreId;
    Record.Attributes = F.Attributes;
    Record.Flags = F.Kind;
    Record.HiiHandle = (UINT64)(UINTN)Handle;
    if (F.Kind != VARIABLE_STORAGE_NAME_VALUE) {
      CopyMem(Record.Name, F.Name, sizeof Record.Name);
      Record.Size = F.Size;
    }
    EFI_STATUS Status = AppendVariableRecord(&Record, &Index);
    if (EFI_ERROR(Status)) return Status;
  }
  // 5. Map the id for the rest of the formset.
  return AddVarStoreMapNode(F.VarStoreId, Index, Handle);
}

EFI_STATUS EFIAPI AddVarStoreMapNode(UINT32 VarStoreId, UINT32 VariableIndex, EFI_HII_HANDLE Handle) {
  VARSTORE_MAP_NODE *Node = (VARSTORE_MAP_NODE *)AllocateZeroPool(sizeof(VARSTORE_MAP_NODE));
  if (Node == NULL) return EFI_OUT_OF_RESOURCES;
  Node->VarStoreId = VarStoreId;
  Node->VariableIndex = (UINT16)VariableIndex;
  Node->HiiHandle = (UINT64)(UINTN)Handle;
  // Appended at the tail: the first node of an id is the one that counts.
  VARSTORE_MAP_NODE **Tail = &gFormParser.VarStoreMap;
  while (*Tail != NULL) Tail = &(*Tail)->Next;
  *Tail = Node;
  return EFI_SUCCESS;
}

VOID EFIAPI FreeVarStoreMap(VOID) {
  while (gFormParser.VarStoreMap != NULL) {
    VARSTORE_MAP_NODE *Next = gFormParser.VarStoreMap->Next;
    FreePool(gFormParser.VarStoreMap);
    gFormParser.VarStoreMap = Next;
  }
}

UINT32 EFIAPI FindVariableForVarStore(UINT32 VarStoreId, EFI_HII_HANDLE Handle, const UINT8 *Question) {
  // 1. The first node of the id and handle.
  const VARSTORE_MAP_NODE *Node = gFormParser.VarStoreMap;
  while (Node != NULL && !(Node->VarStoreId == VarStoreId && Node->HiiHandle == (UINT64)(UINTN)Handle))
    Node = Node->Next;
  if (Node == NULL) return 0;
  // 2. Buffer and EFI stores: the node's variable.
  UINT32 Index = Node->VariableIndex;
  VARIABLE_INFO *Info = BuildVariable(Index);
  if (Info == NULL || (Info->Flags & VARIABLE_STORAGE_NAME_VALUE) == 0 || Question == NULL) return Index;
  // 3. Name/value: the question's offset field names its value.
  UINT16 NameId = IFR_FIELD(Question, IFR_QUESTION_HEAD, Question.VarStoreInfo.VarName);
  if (NameId == HII_STRING_ID_NONE) return Index;
  PoolPtr<CHAR16> Name(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Info->HiiHandle, NameId, NULL));
  if (!Name) return Index;
  VARIABLE_INFO Copy = *Info;
  ZeroMem(Copy.Name, sizeof Copy.Name);
  for (UINTN I = 0; I < VARIABLE_NAME_CHARS - 1 && Name[I] != 0; I++) Copy.Name[I] = Name[I];
  Copy.Size = IfrGetQuestionWidth(Question);
  if (Info->Name[0] == 0) {
    *Info = Copy;
    return Index;
  }
  // Every further value of the store gets a record of its own.
  UINT32 NewIndex = 0;
  if (EFI_ERROR(AppendVariableRecord(&Copy, &NewIndex))) return Index;
  return NewIndex;
}

BOOLEAN EFIAPI FindFormsetSetupVariable(const EFI_GUID *FormsetGuid, UINT32 *Index) {
  if (FormsetGuid == NULL) return FALSE;
  for (UINT32 I = 0; I < BuildVariableCount(); I++) {
    VARIABLE_INFO *Info = BuildVariable(I);
    if (Info == NULL || !SameGuid(&Info->VendorGuid, FormsetGuid)) continue;
    if (SameName(Info, u"Setup") || SameName(Info, u"setup")) {
      if (Index != NULL) *Index = I;
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS EFIAPI FindVariableByVarStoreId(UINT16 VarStoreId, const CONTROL_INFO *Control, UINT32 *Index) {
  if (Control == NULL || Index == NULL) return EFI_INVALID_PARAMETER;
  for (UINT32 I = 0; I < GetVariableCount(); I++) {
    VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info != NULL && Info->HiiHandle == Control->HiiHandle && (UINT16)Info->VarStoreId == VarStoreId) {
      *Index = I;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

UINT16 EFIAPI IfrTypeWidth(UINT8 Type) {
  static const UINT8 kWidths[] = {1, 2, 4, 8, 1, 3, 4, 2};
  return Type < sizeof kWidths ? kWidths[Type] : 0;
}

namespace {

// The width of a constant that is the whole expression of the VALUE opcode
// directly inside Opcode's scope (0 otherwise); *Constant points at its bytes.
UINT16 ScopedConstant(const UINT8 *Opcode, const UINT8 *End, const UINT8 **Constant) {
  if (!IfrFits(Opcode, End) || !IfrOpensScope(Opcode)) return 0;
  const UINT8 *Value = Opcode + IfrLength(Opcode);
  if (!IfrFits(Value, End) || Value[0] != EFI_IFR_VALUE_OP || !IfrOpensScope(Value)) return 0;
  const UINT8 *Number = Value + IfrLength(Value);
  if (!IfrFits(Number, End)) return 0;
  UINT16 Width;
  switch (Number[0]) {
    case EFI_IFR_UINT8_OP: Width = IFR_FIELD_SIZE(EFI_IFR_UINT8, Value); break;
    case EFI_IFR_UINT16_OP: Width = IFR_FIELD_SIZE(EFI_IFR_UINT16, Value); break;
    case EFI_IFR_UINT32_OP: Width = IFR_FIELD_SIZE(EFI_IFR_UINT32, Value); break;
    case EFI_IFR_UINT64_OP: Width = IFR_FIELD_SIZE(EFI_IFR_UINT64, Value); break;
    default: return 0;
  }
  // The value follows the header in every UINTn.
  const UINTN ValueAt = IFR_OFFSET(EFI_IFR_UINT64, Value);
  if (!IfrHas(Number, ValueAt, Width)) return 0;
  // Anything but the END of the VALUE after it makes it a computed value.
  const UINT8 *After = Number + IfrLength(Number);
  if (!IfrFits(After, End) || After[0] != EFI_IFR_END_OP) return 0;
  *Constant = Number + ValueAt;
  return Width;
}

}  // namespace

VOID EFIAPI IfrValueToBytes(UINT8 Type, const UINT8 *Value, UINT16 *Width, UINT8 *Output, const UINT8 *Opcode,
                            const UINT8 *End) {
  if (Width == NULL || Output == NULL) return;
  UINT16 Bytes;
  const UINT8 *Source = Value;
  switch (Type) {
    case EFI_IFR_TYPE_OTHER:
      Source = NULL;
      Bytes = ScopedConstant(Opcode, End, &Source);
      break;
    case EFI_IFR_TYPE_BUFFER:
    case EFI_IFR_TYPE_REF:
      Bytes = *Width;
      break;
    default:
      Bytes = IfrTypeWidth(Type);
      if (Bytes == 0) {
        *Width = 0;
        Output[0] = 0;
        return;
      }
      break;
  }
  *Width = Bytes;
  if (Bytes == 0) return;
  ZeroMem(Output, Bytes);
  if (Source == NULL) return;
  // Only bytes that lie inside the opcode are copied; the rest stay zero.
  // A value field that starts past a short opcode's end has no bytes at all.
  UINTN Available = Bytes;
  if (Opcode != NULL && Type != EFI_IFR_TYPE_OTHER) {
    const UINT8 *OpcodeEnd = Opcode + IfrLength(Opcode);
    Available = Source >= Opcode && Source <= OpcodeEnd ? (UINTN)(OpcodeEnd - Source) : 0;
  }
  CopyMem(Output, Source, Available < Bytes ? Available : Bytes);
}

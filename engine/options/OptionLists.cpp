// The option lists of the special controls: an option space per control,
// options made from the first option of the question as a template, and the
// name caches that keep the boot and driver names' string ids stable while
// nothing has changed.
#include "engine/options/OptionLists.h"

#include "LegacyDevOrder.h"
#include "efi/HiiIfr.h"
#include "engine/core/DriverLib.h"
#include "engine/store/StoreBytes.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/config/QuestionValues.h"
#include "engine/forms/Questions.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

SpecialOptionsState gSpecialOptions;

namespace {

// The legacy group record's type and length in front of its entries.
// Longest language code that is looked up.
#define LANGUAGE_CODE_CHARS 64

// The option that stands in when a question has none to copy.
const UINT8 kDefaultTemplate[8] = {EFI_IFR_ONE_OF_OPTION_OP, 8, 0, 0, 0, EFI_IFR_TYPE_NUM_SIZE_16, 0, 0};

EFI_HII_HANDLE ControlHandle(const CONTROL_INFO *Control) { return (EFI_HII_HANDLE)(UINTN)Control->HiiHandle; }

OptionSpaceRecord *SpaceHolding(const UINT8 *At) {
  SpecialOptionsState &S = gSpecialOptions;
  for (UINTN I = 0; At != NULL && I < S.SpaceCount; I++)
    if (At >= S.Spaces[I].Buffer && At < S.Spaces[I].Buffer + S.Spaces[I].Size) return &S.Spaces[I];
  return NULL;
}

BOOLEAN RememberSpace(UINT8 *Buffer, UINTN Size) {
  SpecialOptionsState &S = gSpecialOptions;
  if (S.SpaceCount % 8 == 0) {
    OptionSpaceRecord *Grown = (OptionSpaceRecord *)ReallocateBuffer(
        S.Spaces, S.SpaceCount * sizeof(OptionSpaceRecord), (S.SpaceCount + 8) * sizeof(OptionSpaceRecord));
    if (Grown == NULL) return FALSE;
    S.Spaces = Grown;
  }
  S.Spaces[S.SpaceCount++] = OptionSpaceRecord{Buffer, Size};
  return TRUE;
}

VOID ForgetSpace(OptionSpaceRecord *Record) {
  SpecialOptionsState &S = gSpecialOptions;
  FreePool(Record->Buffer);
  *Record = S.Spaces[--S.SpaceCount];
}

// Bytes of the condition opcodes in front of the control's opcode; 0 when
// the two do not lie in order inside one run of IFR.
UINTN ConditionBytes(const CONTROL_INFO *Control) {
  const UINT8 *Condition = ControlCondition(Control);
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Condition == NULL || Opcode == NULL || Condition >= Opcode) return 0;
  UINTN Span = (UINTN)(Opcode - Condition);
  return Span <= IFR_MAX_WALK ? Span : 0;
}

// The first option directly inside the question's scope, cut to one slot
// and without a scope of its own; the stand-in when there is none.
UINTN TakeTemplate(const UINT8 *Opcode, UINT8 *Template) {
  const UINT8 *First = NULL;
  for (IfrScopeWalk W(Opcode); W.Current() != NULL; W.Next())
    if (W.Depth() == 1 && W.Current()[0] == EFI_IFR_ONE_OF_OPTION_OP) {
      First = W.Current();
      break;
    }
  ZeroMem(Template, OPTION_SLOT_SIZE);
  UINTN Length = First != NULL ? IfrLength(First) : 0;
  if (Length < sizeof kDefaultTemplate) {
    CopyMem(Template, kDefaultTemplate, sizeof kDefaultTemplate);
    if (First != NULL) CopyMem(Template, First, Length);  // keeps the type; the value field is added
    Length = sizeof kDefaultTemplate;
  } else {
    if (Length > OPTION_SLOT_SIZE) Length = OPTION_SLOT_SIZE;
    CopyMem(Template, First, Length);
  }
  Template[0] = EFI_IFR_ONE_OF_OPTION_OP;
  Template[1] = (UINT8)Length;
  return Length;
}

// Writes options one after another behind the copied opcode, then the END.
struct OptionWriter {
  UINT8 *Opcode = NULL;
  UINT8 *At = NULL;
  UINT8 Template[OPTION_SLOT_SIZE];
  UINTN Length = 0;
  UINTN Room = 0;

  BOOLEAN Open(UINTN Count, CONTROL_INFO *Control);
  VOID Add(UINT16 StringId, UINT8 Flags, UINT16 Value) {
    if (Room == 0) return;
    CopyMem(At, Template, Length);
    WriteUint16(At + 2, StringId);
    At[4] = Flags;
    WriteUint16(At + 6, Value);
    At += Length;
    Room--;
  }
  VOID Close() {
    At[0] = EFI_IFR_END_OP;
    At[1] = (UINT8)((At[1] & 0x80) | 2);
  }
};

UINT8 *MakeSpace(UINTN Count, CONTROL_INFO *Control, OptionWriter *Writer) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL || IfrLength(Opcode) < 2 || Count > 0xFFFF) return NULL;
  UINTN Before = ConditionBytes(Control);
  UINTN OpcodeBytes = IfrLength(Opcode);
  UINTN Size = Before + OpcodeBytes + Count * OPTION_SLOT_SIZE + 2;
  UINT8 *Buffer = (UINT8 *)AllocateZeroPool(Size);
  if (Buffer == NULL) return NULL;
  if (!RememberSpace(Buffer, Size)) {
    FreePool(Buffer);
    return NULL;
  }
  if (Writer != NULL) Writer->Length = TakeTemplate(Opcode, Writer->Template);
  if (Before != 0) CopyMem(Buffer, ControlCondition(Control), Before);
  CopyMem(Buffer + Before, Opcode, OpcodeBytes);
  // The space the control had before goes (found before the pointers move).
  OptionSpaceRecord *Old = SpaceHolding(Opcode);
  if (Before != 0) {
    Control->Condition = (UINT64)(UINTN)Buffer;
  } else if (Old != NULL && SpaceHolding(ControlCondition(Control)) == Old) {
    Control->Condition = 0;
  }
  Control->Opcode = (UINT64)(UINTN)(Buffer + Before);
  if (Old != NULL) ForgetSpace(Old);
  if (Writer != NULL) {
    Writer->Opcode = Buffer + Before;
    Writer->At = Writer->Opcode + OpcodeBytes;
    Writer->Room = Count;
  }
  return Buffer + Before;
}

BOOLEAN OptionWriter::Open(UINTN Count, CONTROL_INFO *Control) { return MakeSpace(Count, Control, this) != NULL; }

// Sets (Id non-zero) or adds a string in every language of the package. The
// package's languages are read through HII String, which must be located
// first. The id, NONE when nothing could be set.
UINT16 SetInAllLanguages(EFI_HII_HANDLE Handle, UINT16 Id, const CHAR16 *Text) {
  if (Handle == NULL || Text == NULL || EFI_ERROR(LocateHiiProtocols())) return HII_STRING_ID_NONE;
  UINT16 Result = SetStringAllLanguages(Handle, Id, Text);
  return Result == 0 ? (UINT16)HII_STRING_ID_NONE : Result;
}

UINT16 AddName(EFI_HII_HANDLE Handle, const CHAR16 *Text) { return SetInAllLanguages(Handle, 0, Text); }

BOOLEAN IsSystemHandle(EFI_HII_HANDLE Handle) {
  return Handle == HII_HANDLE_SYSTEM || (Handle != NULL && Handle == gHiiStrings.SystemHiiHandle);
}

// "Disabled" in the package: the system's own id there, else the text added
// once for the package, so that rebuilding a list adds no string.
UINT16 DisabledIdFor(EFI_HII_HANDLE Handle) {
  SpecialOptionsState &S = gSpecialOptions;
  if (IsSystemHandle(Handle)) return STRING_ID_DISABLED;
  if (Handle != NULL && Handle == S.DisabledHandle && S.DisabledId != HII_STRING_ID_NONE) return S.DisabledId;
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, STRING_ID_DISABLED, NULL));
  UINT16 Id = AddName(Handle, Text ? Text.Get() : u"Disabled");
  if (Id != HII_STRING_ID_NONE) {
    S.DisabledHandle = Handle;
    S.DisabledId = Id;
  }
  return Id;
}

UINT16 DisabledMarkerOf(const BOOT_OPTION_LIST *List) { return List != NULL ? List->DisabledMarker : 0xFFFF; }

// Ids made for another package mean nothing in this one.
VOID ForgetNames(OptionNameCache &Cache, EFI_HII_HANDLE Handle) {
  for (UINT32 I = 0; I < Cache.Count; I++) Cache.Ids[I] = HII_STRING_ID_NONE;
  Cache.Handle = Handle;
}

BOOLEAN GrowNames(OptionNameCache &Cache, UINT32 Count) {
  if (Count <= Cache.Count) return TRUE;
  UINT16 *Grown = (UINT16 *)ReallocateBuffer(Cache.Ids, Cache.Count * sizeof(UINT16), Count * sizeof(UINT16));
  if (Grown == NULL) return FALSE;
  for (UINT32 I = Cache.Count; I < Count; I++) Grown[I] = HII_STRING_ID_NONE;
  Cache.Ids = Grown;
  Cache.Count = Count;
  return TRUE;
}

VOID FreeNames(OptionNameCache &Cache) {
  FreePoolAndClear(&Cache.Ids);
  Cache = OptionNameCache{NULL, 0, NULL};
}

const BOOT_OPTION_LIST *UsableList(const BOOT_OPTION_LIST *List) {
  if (List == NULL || (List->Count != 0 && List->Records == NULL)) return NULL;
  return List;
}

UINT16 OptionNameId(OptionNameCache &Cache, const BOOT_OPTION_LIST *List, EFI_HII_HANDLE Handle, UINTN Index) {
  List = UsableList(List);
  if (List == NULL || Index >= List->Count) return HII_STRING_ID_NONE;
  const CHAR16 *Name = List->Records[Index].Description != NULL ? List->Records[Index].Description : u"";
  // 1. Another package than the list's: a string of its own.
  if (Handle == NULL || Handle != Cache.Handle || !GrowNames(Cache, List->Count)) return AddName(Handle, Name);
  // 2. The cached id, brought up to date with the name.
  UINT16 &Slot = Cache.Ids[Index];
  if (!gVariableStore.SetupValueChanged && Slot != HII_STRING_ID_NONE) {
    PoolPtr<CHAR16> Shown(GetStringInCurrentLanguage(Handle, Slot, NULL));
    if (!Shown || CompareStringN(Shown, Name, (UINTN)-1) != 0) {
      UINT16 Id = SetInAllLanguages(Handle, Slot, Name);
      if (Id != HII_STRING_ID_NONE) Slot = Id;
    }
    return Slot;
  }
  // 3. A new string.
  Slot = AddName(Handle, Name);
  return Slot;
}

EFI_STATUS BuildOrderOptions(CONTROL_INFO *Control, UINTN Selected, const BOOT_OPTION_LIST *List,
                             OptionNameCache &Cache, UINT16(EFIAPI *NameId)(EFI_HII_HANDLE, UINTN)) {
  if (Control == NULL || ControlOpcode(Control) == NULL) return EFI_INVALID_PARAMETER;
  List = UsableList(List);
  if (List == NULL) return EFI_NOT_READY;
  OptionWriter W;
  if (!W.Open((UINTN)List->Count + 1, Control)) return EFI_OUT_OF_RESOURCES;
  EFI_HII_HANDLE Handle = ControlHandle(Control);
  if (Handle != Cache.Handle) ForgetNames(Cache, Handle);
  for (UINT32 I = 0; I < List->Count; I++)
    W.Add(NameId(Handle, I), I == Selected ? GENERATED_OPTION_SELECTED : GENERATED_OPTION_FLAGS,
          List->Records[I].OptionNumber);
  W.Add(DisabledIdFor(Handle), GENERATED_OPTION_FLAGS, List->DisabledMarker);
  W.Close();
  Control->HelpStringId = IfrGetHelpId(W.Opcode);
  return EFI_SUCCESS;
}

// The opcodes whose prompt id lies at byte 2 of their question header.
BOOLEAN HasQuestionPrompt(UINT8 Op) {
  switch (Op) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      return TRUE;
    default:
      return FALSE;
  }
}

// A string of the control's package copied into the system's own.
UINT16 CopyToOwnPackage(EFI_HII_HANDLE From, UINT16 Id) {
  if (Id == 0 || Id == HII_STRING_ID_NONE) return Id;
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(From, Id, NULL));
  return Text ? AddName(HII_HANDLE_SYSTEM, Text) : (UINT16)HII_STRING_ID_NONE;
}

// The language's own name (its code when it has none), under the id kept
// for it in every language of the own package.
UINT16 LanguageNameId(UINTN Index) {
  SpecialOptionsState &S = gSpecialOptions;
  if (Index >= S.LanguageNameCount) {
    UINT16 *Grown =
        (UINT16 *)ReallocateBuffer(S.LanguageNameIds, S.LanguageNameCount * sizeof(UINT16), (Index + 1) * sizeof(UINT16));
    if (Grown == NULL) return HII_STRING_ID_NONE;
    for (UINTN I = S.LanguageNameCount; I <= Index; I++) Grown[I] = 0;
    S.LanguageNameIds = Grown;
    S.LanguageNameCount = Index + 1;
  }
  const CHAR8 *Code = gStoreExternals.LanguageCode(Index);
  if (Code == NULL) return HII_STRING_ID_NONE;
  CHAR16 Wide[LANGUAGE_CODE_CHARS];
  UINTN N = 0;
  while (Code[N] != 0 && N + 1 < LANGUAGE_CODE_CHARS) {
    Wide[N] = (CHAR16)(UINT8)Code[N];
    N++;
  }
  Wide[N] = 0;
  PoolPtr<CHAR16> Name(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, LANGUAGE_NAME_STRING_ID, Wide));
  UINT16 Kept = S.LanguageNameIds[Index];
  UINT16 Id = SetInAllLanguages(HII_HANDLE_SYSTEM, Kept == HII_STRING_ID_NONE ? 0 : Kept, Name ? Name.Get() : Wide);
  if (Id == HII_STRING_ID_NONE) return HII_STRING_ID_NONE;
  S.LanguageNameIds[Index] = Id;
  return Id;
}

}  // namespace

UINT8 *EFIAPI MakeOptionSpace(UINTN OptionCount, CONTROL_INFO *Control) {
  if (Control == NULL) return NULL;
  return MakeSpace(OptionCount, Control, NULL);
}

VOID EFIAPI FreeOptionSpaces(VOID) {
  SpecialOptionsState &S = gSpecialOptions;
  for (UINTN I = 0; I < S.SpaceCount; I++) FreePool(S.Spaces[I].Buffer);
  FreePoolAndClear(&S.Spaces);
  S.SpaceCount = 0;
}

VOID EFIAPI ResetSpecialOptions(VOID) {
  SpecialOptionsState &S = gSpecialOptions;
  FreeOptionSpaces();
  FreeNames(S.BootNames);
  FreeNames(S.DriverNames);
  FreePoolAndClear(&S.LanguageNameIds);
  S.LanguageNameCount = 0;
  S.DisabledHandle = NULL;
  S.DisabledId = HII_STRING_ID_NONE;
}

UINT16 EFIAPI GetBootOptionNameId(EFI_HII_HANDLE Handle, UINTN Index) {
  return OptionNameId(gSpecialOptions.BootNames, gStoreExternals.BootOptionList(), Handle, Index);
}

UINT16 EFIAPI GetDriverOptionNameId(EFI_HII_HANDLE Handle, UINTN Index) {
  return OptionNameId(gSpecialOptions.DriverNames, gStoreExternals.DriverOptionList(), Handle, Index);
}

EFI_STATUS EFIAPI BuildBootOrderOptions(CONTROL_INFO *Control, UINTN Selected) {
  return BuildOrderOptions(Control, Selected, gStoreExternals.BootOptionList(), gSpecialOptions.BootNames,
                           GetBootOptionNameId);
}

EFI_STATUS EFIAPI BuildDriverOrderOptions(CONTROL_INFO *Control, UINTN Selected) {
  return BuildOrderOptions(Control, Selected, gStoreExternals.DriverOptionList(), gSpecialOptions.DriverNames,
                           GetDriverOptionNameId);
}

EFI_STATUS EFIAPI BuildLegacyGroupOptions(CONTROL_INFO *Control, UINTN Selected) {
  if (Control == NULL || ControlOpcode(Control) == NULL) return EFI_INVALID_PARAMETER;
  const BOOT_OPTION_RECORD *Group = gStoreExternals.CurrentLegacyGroup();
  if (Group == NULL) return EFI_NOT_READY;
  UINTN Count = Group->LegacyDevices != NULL ? Group->LegacyDeviceCount : 0;
  // The ONE_OF's offset must still fit its field after the move.
  const UINT8 *Opcode = ControlOpcode(Control);
  BOOLEAN MoveOffset =
      Opcode[0] == EFI_IFR_ONE_OF_OP && IFR_HAS_FIELD(Opcode, EFI_IFR_ONE_OF, Question.VarStoreInfo.VarOffset);
  UINT64 NewOffset = 0;
  if (MoveOffset) {
    NewOffset = (UINT64)IFR_FIELD(Opcode, EFI_IFR_ONE_OF, Question.VarStoreInfo.VarOffset) + LEGACY_GROUP_HEAD;
    if (Group->LegacyGroupOffset > 0xFFFF || NewOffset + Group->LegacyGroupOffset > 0xFFFF) return EFI_BAD_BUFFER_SIZE;
    NewOffset += Group->LegacyGroupOffset;
  }
  OptionWriter W;
  if (!W.Open(Count + 1, Control)) return EFI_OUT_OF_RESOURCES;
  if (MoveOffset) WriteUint16(W.Opcode + IFR_OFFSET(EFI_IFR_ONE_OF, Question.VarStoreInfo.VarOffset), (UINT16)NewOffset);
  EFI_HII_HANDLE Handle = ControlHandle(Control);
  for (UINTN I = 0; I < Count; I++) {
    const LEGACY_DEVICE_ENTRY &Device = Group->LegacyDevices[I];
    CHAR16 Name[sizeof Device.Name / sizeof(CHAR16) + 1];
    CopyMem(Name, Device.Name, sizeof Device.Name);
    Name[sizeof Device.Name / sizeof(CHAR16)] = 0;
    W.Add(AddName(Handle, Name), I == Selected ? GENERATED_OPTION_SELECTED : GENERATED_OPTION_FLAGS, Device.BbsIndex);
  }
  W.Add(DisabledIdFor(Handle), GENERATED_OPTION_FLAGS, DisabledMarkerOf(gStoreExternals.BootOptionList()));
  W.Close();
  Control->HelpStringId = IfrGetHelpId(W.Opcode);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BuildLanguageOptions(CONTROL_INFO *Control) {
  if (Control == NULL || ControlOpcode(Control) == NULL) return EFI_INVALID_PARAMETER;
  UINTN Count = gStoreExternals.LanguageCount();
  OptionWriter W;
  if (!W.Open(Count, Control)) return EFI_OUT_OF_RESOURCES;
  for (UINTN I = 0; I < Count; I++) W.Add(LanguageNameId(I), GENERATED_OPTION_FLAGS, (UINT16)I);
  W.Close();
  // The options' texts are the own package's: so become the question's.
  EFI_HII_HANDLE From = ControlHandle(Control);
  if (!IsSystemHandle(From)) {
    UINT16 Prompt = CopyToOwnPackage(From, IfrGetPromptId(W.Opcode));
    UINT16 Help = CopyToOwnPackage(From, IfrGetHelpId(W.Opcode));
    if (HasQuestionPrompt(W.Opcode[0]) && IFR_HAS_FIELD(W.Opcode, IFR_STATEMENT_HEAD, Statement)) {
      WriteUint16(W.Opcode + IFR_OFFSET(IFR_STATEMENT_HEAD, Statement.Prompt), Prompt);
      WriteUint16(W.Opcode + IFR_OFFSET(IFR_STATEMENT_HEAD, Statement.Help), Help);
    }
    Control->PromptStringId = Prompt;
    Control->HelpStringId = Help;
    Control->HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
  }
  return EFI_SUCCESS;
}

const UINT8 *EFIAPI FindSpecialCondition(CONTROL_INFO *Control, UINT32 *VarIndex) {
  if (Control == NULL) return NULL;
  UINT32 Var = GetConditionVarIndex(Control);
  const UINT8 *Record = NULL;
  const UINT8 *Test = FindSpecialControlRecord(Control, &Var, &Record);
  if (VarIndex != NULL) *VarIndex = Test != NULL ? Var : 0;
  return Test;
}

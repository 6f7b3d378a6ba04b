// What the form parser reads from inside a question's scope: its storage,
// value width, flags, refresh byte and built-in defaults. Each opcode that
// matters has a handler; everything is read within the opcode's own length
// and the walk never passes the package end.
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrBoundedWalk.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"
#include "engine/forms/VarstoreOpcodes.h"

namespace {

// The longest value a DEFAULT or ONE_OF_OPTION can carry: a buffer filling
// the rest of a 127-byte opcode.
#define MAX_INLINE_VALUE 128

// The refresh interval is stored five times over in one byte.
#define REFRESH_BYTE_MAX 255
// The ACTION in a SUPPRESS_IF comparing with this value refreshes itself.
#define ACTION_REFRESH_COMPARE 11
// The standard default's and the manufacturing default's default ids.
#define DEFAULT_ID_STANDARD 0x0000
#define DEFAULT_ID_MANUFACTURING 0x0020

struct ScopeWalk {
  EFI_HII_HANDLE Handle;
  const UINT8 *Question;
  const UINT8 *End;
  QUESTION_SCOPE_INFO *Info;
  UINT8 QuestionFlags;
  UINT16 VarOffset;
  UINT16 KnownWidth;  // the width later DEFAULT opcodes take (0: their own)
  BOOLEAN HasRefresh;
  UINT8 Refresh;
  BOOLEAN TimeStorage;
  BOOLEAN Locked;
  EFI_STATUS Status;
};

// Both default buffers hold at least Width bytes.
BOOLEAN Reserve(ScopeWalk *S, UINT16 Width) {
  QUESTION_SCOPE_INFO *Q = S->Info;
  if (Q->Mfg != NULL && Q->Std != NULL && Width <= Q->BufferSize) return TRUE;
  UINT16 Size = Width > 8 ? Width : 8;
  if (Size < Q->BufferSize) Size = Q->BufferSize;
  UINT8 *Mfg = (UINT8 *)ReallocateBuffer(Q->Mfg, Q->Mfg != NULL ? Q->BufferSize : 0, Size);
  if (Mfg == NULL) return FALSE;
  Q->Mfg = Mfg;
  UINT8 *Std = (UINT8 *)ReallocateBuffer(Q->Std, Q->Std != NULL ? Q->BufferSize : 0, Size);
  if (Std == NULL) return FALSE;
  Q->Std = Std;
  Q->BufferSize = Size;
  return TRUE;
}

// A built-in default takes the value, zero beyond its Width bytes.
VOID SetDefault(ScopeWalk *S, BOOLEAN Standard, const UINT8 *Value, UINT16 Width, UINT16 Room) {
  if (!Reserve(S, Room > Width ? Room : Width)) {
    S->Status = EFI_OUT_OF_RESOURCES;
    return;
  }
  UINT8 *Buffer = Standard ? S->Info->Std : S->Info->Mfg;
  ZeroMem(Buffer, S->Info->BufferSize);
  CopyMem(Buffer, Value, Width);
}

VOID AddDefaultEntry(ScopeWalk *S, UINT16 DefaultId, const UINT8 *Value, UINT16 Width) {
  QUESTION_DEFAULT_ENTRY *E = NULL;
  if (EFI_ERROR(S->Info->Defaults.AppendZeroed(&E))) {
    S->Status = EFI_OUT_OF_RESOURCES;
    return;
  }
  E->DefaultId = DefaultId;
  CopyMem(E->Value, Value, Width < sizeof E->Value ? Width : sizeof E->Value);
}

// Storage of the questions that have a variable: varstore id, offset and
// question flags of the question header.
VOID TakeStorage(ScopeWalk *S, const UINT8 *Op) {
  S->Info->VariableIndex =
      FindVariableForVarStore(IFR_FIELD(Op, IFR_QUESTION_HEAD, Question.VarStoreId), S->Handle, Op);
  S->QuestionFlags = IFR_FIELD(Op, IFR_QUESTION_HEAD, Question.Flags);
  S->VarOffset = IFR_FIELD(Op, IFR_QUESTION_HEAD, Question.VarStoreInfo.VarOffset);
}

VOID OnSizedQuestion(ScopeWalk *S, const UINT8 *Op) {
  TakeStorage(S, Op);
  S->KnownWidth = (UINT16)(1U << (IFR_FIELD(Op, EFI_IFR_ONE_OF, Flags) & 0x0F));  // NUMERIC's alike
}

VOID OnCheckbox(ScopeWalk *S, const UINT8 *Op) {
  TakeStorage(S, Op);
  UINT8 Flags = IFR_FIELD(Op, EFI_IFR_CHECKBOX, Flags);
  S->KnownWidth = 1;
  if ((Flags & (EFI_IFR_CHECKBOX_DEFAULT | EFI_IFR_CHECKBOX_DEFAULT_MFG)) == 0) return;
  static const UINT8 kOn = 1, kOff = 0;
  SetDefault(S, TRUE, (Flags & EFI_IFR_CHECKBOX_DEFAULT) != 0 ? &kOn : &kOff, 1, 1);
  SetDefault(S, FALSE, (Flags & EFI_IFR_CHECKBOX_DEFAULT_MFG) != 0 ? &kOn : &kOff, 1, 1);
  S->Info->Width = 1;
}

VOID OnStoredQuestion(ScopeWalk *S, const UINT8 *Op) {
  TakeStorage(S, Op);
  if (Op[0] == EFI_IFR_ORDERED_LIST_OP) S->KnownWidth = IFR_FIELD(Op, EFI_IFR_ORDERED_LIST, MaxContainers);
  // Date and time kept in the real-time clock refresh every second.
  if ((Op[0] == EFI_IFR_DATE_OP || Op[0] == EFI_IFR_TIME_OP) &&
      (IFR_FIELD(Op, EFI_IFR_DATE, Flags) & EFI_QF_DATE_STORAGE) == QF_DATE_STORAGE_TIME)  // TIME's alike
    S->TimeStorage = TRUE;
}

VOID OnRef(ScopeWalk *S, const UINT8 *Op) { S->QuestionFlags = IFR_FIELD(Op, EFI_IFR_REF, Question.Flags); }

VOID OnOption(ScopeWalk *S, const UINT8 *Op) {
  const UINTN ValueAt = IFR_OFFSET(EFI_IFR_ONE_OF_OPTION, Value);
  UINT8 Flags = IFR_FIELD(Op, EFI_IFR_ONE_OF_OPTION, Flags);
  if ((Flags & (EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG)) == 0 || IfrLength(Op) < ValueAt) return;
  UINT8 Value[MAX_INLINE_VALUE];
  UINT16 Width = (UINT16)(IfrLength(Op) - ValueAt);
  IfrValueToBytes(IFR_FIELD(Op, EFI_IFR_ONE_OF_OPTION, Type), Op + ValueAt, &Width, Value, Op, S->End);
  if ((Flags & EFI_IFR_OPTION_DEFAULT) != 0) SetDefault(S, TRUE, Value, Width, Width);
  if ((Flags & EFI_IFR_OPTION_DEFAULT_MFG) != 0) SetDefault(S, FALSE, Value, Width, Width);
  S->Info->Width = Width;
}

VOID OnDefault(ScopeWalk *S, const UINT8 *Op) {
  const UINTN ValueAt = IFR_OFFSET(EFI_IFR_DEFAULT, Value);
  UINT16 DefaultId = IFR_FIELD(Op, EFI_IFR_DEFAULT, DefaultId);
  UINT8 Type = IFR_FIELD(Op, EFI_IFR_DEFAULT, Type);
  if (IfrOpensScope(Op) && Type > EFI_IFR_TYPE_BUFFER) {
    S->Info->Flags |= CONTROL_FLAG_DEFAULT_EXPRESSION;
    return;
  }
  UINT16 Width = 0;
  if (Type == EFI_IFR_TYPE_BUFFER) Width = IfrLength(Op) > ValueAt ? (UINT16)(IfrLength(Op) - ValueAt) : 0;
  if (Type == EFI_IFR_TYPE_REF) Width = sizeof(EFI_HII_REF);
  UINT8 Value[MAX_INLINE_VALUE];
  ZeroMem(Value, sizeof Value);
  IfrValueToBytes(Type, Op + ValueAt, &Width, Value, Op, S->End);
  if (Type == EFI_IFR_TYPE_OTHER && Width == 0) {
    S->Info->Flags |= CONTROL_FLAG_DEFAULT_EXPRESSION;
  } else {
    UINT16 Room = S->KnownWidth != 0 ? S->KnownWidth : Width;
    if (DefaultId == DEFAULT_ID_STANDARD) SetDefault(S, TRUE, Value, Width, Room);
    if (DefaultId == DEFAULT_ID_MANUFACTURING) SetDefault(S, FALSE, Value, Width, Room);
    S->Info->Width = Room;
  }
  AddDefaultEntry(S, DefaultId, Value, Width);
}

VOID OnLocked(ScopeWalk *S, const UINT8 *) { S->Locked = TRUE; }

VOID OnRefresh(ScopeWalk *S, const UINT8 *Op) {
  UINTN Byte = 5U * IFR_FIELD(Op, EFI_IFR_REFRESH, RefreshInterval);
  S->Refresh = (UINT8)(Byte > REFRESH_BYTE_MAX ? REFRESH_BYTE_MAX : Byte);
  S->HasRefresh = TRUE;
}

VOID OnRefreshId(ScopeWalk *S, const UINT8 *Op) {
  const EFI_GUID *Group = IFR_FIELD_PTR(Op, EFI_IFR_REFRESH_ID, RefreshEventGroupId);
  if (Group == NULL) {
    DebugLog(DEBUG_WARN, "REFRESH_ID of %d bytes has no event group, ignored\n", IfrLength(Op));
    return;
  }
  CopyMem(&S->Info->RefreshGroup, Group, sizeof(EFI_GUID));
  S->Info->Flags |= CONTROL_FLAG_REFRESH_GROUP;
}

VOID OnCheckScope(ScopeWalk *S, const UINT8 *Op) {
  if (Op != S->Question) S->Info->NeedsNestedParse = TRUE;
}

typedef VOID (*ScopeHandler)(ScopeWalk *S, const UINT8 *Op);
struct ScopeHandlerEntry {
  UINT8 OpCode;
  ScopeHandler Handler;
};
const ScopeHandlerEntry kHandlers[] = {
    {EFI_IFR_ONE_OF_OP, OnSizedQuestion},     {EFI_IFR_NUMERIC_OP, OnSizedQuestion},
    {EFI_IFR_CHECKBOX_OP, OnCheckbox},        {EFI_IFR_PASSWORD_OP, OnStoredQuestion},
    {EFI_IFR_STRING_OP, OnStoredQuestion},    {EFI_IFR_ACTION_OP, OnStoredQuestion},
    {EFI_IFR_DATE_OP, OnStoredQuestion},      {EFI_IFR_TIME_OP, OnStoredQuestion},
    {EFI_IFR_ORDERED_LIST_OP, OnStoredQuestion}, {EFI_IFR_REF_OP, OnRef},
    {EFI_IFR_ONE_OF_OPTION_OP, OnOption},     {EFI_IFR_DEFAULT_OP, OnDefault},
    {EFI_IFR_LOCKED_OP, OnLocked},            {EFI_IFR_REFRESH_OP, OnRefresh},
    {EFI_IFR_REFRESH_ID_OP, OnRefreshId},     {EFI_IFR_INCONSISTENT_IF_OP, OnCheckScope},
    {EFI_IFR_NO_SUBMIT_IF_OP, OnCheckScope},
};

VOID Visit(ScopeWalk *S, const UINT8 *Op) {
  for (const ScopeHandlerEntry &E : kHandlers)
    if (E.OpCode == Op[0]) {
      E.Handler(S, Op);
      return;
    }
}

// The question's flags replace the parser's, and a variable of an EFI or
// name/value store learns the name its question gives it.
VOID Finish(ScopeWalk *S, const UINT8 *Condition) {
  QUESTION_SCOPE_INFO *Q = S->Info;
  Q->Flags &= ~(UINT32)(CONTROL_FLAG_RESET_REQUIRED | CONTROL_FLAG_READ_ONLY | CONTROL_FLAG_INTERACTIVE | 0xFF00);
  if ((S->QuestionFlags & EFI_IFR_FLAG_RESET_REQUIRED) != 0) Q->Flags |= CONTROL_FLAG_RESET_REQUIRED;
  if ((S->QuestionFlags & EFI_IFR_FLAG_READ_ONLY) != 0 || S->Locked) Q->Flags |= CONTROL_FLAG_READ_ONLY;
  if ((S->QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0) Q->Flags |= CONTROL_FLAG_INTERACTIVE;

  UINT8 Refresh = 0;
  if (S->HasRefresh) Refresh = S->Refresh;
  else if (S->TimeStorage) Refresh = 5;
  else if (S->Question[0] == EFI_IFR_ACTION_OP &&
           IfrGetConditionCompareValue(Condition, S->Question) == ACTION_REFRESH_COMPARE)
    Refresh = 1;
  Q->Flags |= (UINT32)Refresh << 8;

  // Variable 0 is the blob's own and is never renamed by a question that
  // simply has no mapped store.
  VARIABLE_INFO *Info = Q->VariableIndex != 0 ? BuildVariable(Q->VariableIndex) : NULL;
  if (Info == NULL || (Info->Flags & (VARIABLE_STORAGE_EFI | VARIABLE_STORAGE_NAME_VALUE)) == 0) return;
  Info->NameStringId = S->VarOffset;
  if (Info->Name[0] != 0) return;
  PoolPtr<CHAR16> Name(GetStringInCurrentLanguage(S->Handle, S->VarOffset, NULL));
  if (!Name) return;
  for (UINTN I = 0; I < VARIABLE_NAME_CHARS - 1 && Name[I] != 0; I++) Info->Name[I] = Name[I];
}

}  // namespace

UINTN EFIAPI ParseQuestionScope(EFI_HII_HANDLE Handle, const UINT8 *Question, const UINT8 *End,
                                const UINT8 *Condition, QUESTION_SCOPE_INFO *Info) {
  if (Info == NULL || !IfrFits(Question, End)) return 0;
  ScopeWalk S;
  ZeroMem(&S, sizeof S);
  S.Handle = Handle;
  S.Question = Question;
  S.End = End;
  S.Info = Info;
  Visit(&S, Question);
  for (IfrBoundedScopeWalk W(Question, End); W.Current() != NULL && !EFI_ERROR(S.Status); W.Next())
    Visit(&S, W.Current());
  if (EFI_ERROR(S.Status)) DebugLog(DEBUG_ERROR, "Question scope: %r\n", S.Status);
  Finish(&S, Condition);
  if (Info->Width != 0 && !Reserve(&S, Info->Width)) Info->Width = 0;
  return Info->Defaults.Count();
}

VOID EFIAPI FreeQuestionScopeInfo(QUESTION_SCOPE_INFO *Info) {
  if (Info == NULL) return;
  FreePoolAndClear(&Info->Mfg);
  FreePoolAndClear(&Info->Std);
  Info->Defaults.Free();
  Info->BufferSize = 0;
}

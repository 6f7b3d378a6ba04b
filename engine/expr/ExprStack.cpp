// The value and scope stacks. Each is a pool buffer of 23-byte entries that
// is created on first push and grows by a fixed step, copying the used
// entries into a new buffer so that a failed growth leaves the stack intact.
// Values can be question values (an inconsistent-if reads a password), so no
// entry outlives its use: popped, reset and freed entries are wiped.
#include "engine/expr/ExprStack.h"

#include "engine/core/DriverLib.h"

namespace {

constexpr UINTN kStackStep = 100;

struct ExprStackRecord {
  EXPR_VALUE *Base;
  UINTN Top;       // entries in use
  UINTN Capacity;  // entries allocated
};

struct ExprStackState {
  ExprStackRecord Values;
  ExprStackRecord Scopes;
};
ExprStackState gExprStacks;

EFI_STATUS Grow(ExprStackRecord *Stack) {
  UINTN NewCapacity = Stack->Capacity + kStackStep;
  EXPR_VALUE *NewBase = (EXPR_VALUE *)AllocateZeroPool(NewCapacity * sizeof(EXPR_VALUE));
  if (NewBase == NULL) return EFI_OUT_OF_RESOURCES;
  if (Stack->Base != NULL) {
    CopyMem(NewBase, Stack->Base, Stack->Top * sizeof(EXPR_VALUE));
    ZeroMem(Stack->Base, Stack->Capacity * sizeof(EXPR_VALUE));
    FreePool(Stack->Base);
  }
  Stack->Base = NewBase;
  Stack->Capacity = NewCapacity;
  return EFI_SUCCESS;
}

EFI_STATUS Push(ExprStackRecord *Stack, const EXPR_VALUE *Entry) {
  if (Stack->Top >= Stack->Capacity) {
    EFI_STATUS Status = Grow(Stack);
    if (EFI_ERROR(Status)) return Status;
  }
  CopyMem(&Stack->Base[Stack->Top], Entry, sizeof(EXPR_VALUE));
  Stack->Top++;
  return EFI_SUCCESS;
}

EFI_STATUS Pop(ExprStackRecord *Stack, EXPR_VALUE *Entry) {
  if (Stack->Base == NULL || Stack->Top == 0) return EFI_ACCESS_DENIED;
  Stack->Top--;
  if (Entry != NULL) CopyMem(Entry, &Stack->Base[Stack->Top], sizeof(EXPR_VALUE));
  ZeroMem(&Stack->Base[Stack->Top], sizeof(EXPR_VALUE));
  return EFI_SUCCESS;
}

VOID Free(ExprStackRecord *Stack) {
  if (Stack->Base != NULL) ZeroMem(Stack->Base, Stack->Capacity * sizeof(EXPR_VALUE));
  FreePoolAndClear(&Stack->Base);
  Stack->Top = 0;
  Stack->Capacity = 0;
}

}  // namespace

EFI_STATUS EFIAPI PushScope(UINT8 Opcode) {
  EXPR_VALUE Entry;
  ZeroMem(&Entry, sizeof(Entry));
  Entry.Value[0] = Opcode;  // the entry's second byte
  return Push(&gExprStacks.Scopes, &Entry);
}

EFI_STATUS EFIAPI PopScope(UINT8 *Opcode) {
  EXPR_VALUE Entry;
  EFI_STATUS Status = Pop(&gExprStacks.Scopes, &Entry);
  if (EFI_ERROR(Status)) return Status;
  if (Opcode != NULL) *Opcode = Entry.Value[0];
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PeekScope(UINT8 *Opcode) {
  UINT8 Top = 0;
  EFI_STATUS Status = PopScope(&Top);
  if (EFI_ERROR(Status)) return Status;
  // The entry just popped still has its slot, so pushing it back cannot fail.
  Status = PushScope(Top);
  if (EFI_ERROR(Status)) return Status;
  if (Opcode != NULL) *Opcode = Top;
  return EFI_SUCCESS;
}

UINTN EFIAPI ScopeDepth(VOID) { return gExprStacks.Scopes.Top; }

VOID EFIAPI ResetScopeStack(VOID) { gExprStacks.Scopes.Top = 0; }

EFI_STATUS EFIAPI PushValue(const EXPR_VALUE *Value) {
  if (Value == NULL) return EFI_INVALID_PARAMETER;
  return Push(&gExprStacks.Values, Value);
}

EFI_STATUS EFIAPI PopValue(EXPR_VALUE *Value) { return Pop(&gExprStacks.Values, Value); }

UINTN EFIAPI ValueDepth(VOID) { return gExprStacks.Values.Top; }

VOID EFIAPI ResetValueStack(VOID) {
  ExprStackRecord &S = gExprStacks.Values;
  if (S.Base != NULL) ZeroMem(S.Base, S.Top * sizeof(EXPR_VALUE));
  S.Top = 0;
}

VOID EFIAPI ForgetExprStacks(VOID) { gExprStacks = ExprStackState{}; }

VOID EFIAPI FreeExprStacks(VOID) {
  Free(&gExprStacks.Values);
  Free(&gExprStacks.Scopes);
}

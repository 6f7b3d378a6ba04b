// The value and scope stacks. Each is a pool buffer of 23-byte entries that
// is created on first push and grows by a fixed step, copying the used
// entries into a new buffer so that a failed growth leaves the stack intact.
// Values can be question values (an inconsistent-if reads a password), so no
// entry outlives its use: popped, reset and freed entries are wiped.
#include "engine/expr/ExprStack.h"

#include "base/PoolArray.h"
#include "engine/core/DriverLib.h"

namespace {

constexpr UINTN kStackStep = 100;

typedef PoolArray<EXPR_VALUE, kStackStep, TRUE> ExprStackRecord;

struct ExprStackState {
  ExprStackRecord Values;
  ExprStackRecord Scopes;
};
ExprStackState gExprStacks;

EFI_STATUS Pop(ExprStackRecord *Stack, EXPR_VALUE *Entry) {
  return EFI_ERROR(Stack->RemoveLast(Entry)) ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI PushScope(UINT8 Opcode) {
  EXPR_VALUE Entry;
  ZeroMem(&Entry, sizeof(Entry));
  Entry.Value[0] = Opcode;  // the entry's second byte
  return gExprStacks.Scopes.Append(Entry);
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

UINTN EFIAPI ScopeDepth(VOID) { return gExprStacks.Scopes.Count(); }

VOID EFIAPI ResetScopeStack(VOID) { gExprStacks.Scopes.Clear(); }

EFI_STATUS EFIAPI PushValue(const EXPR_VALUE *Value) {
  if (Value == NULL) return EFI_INVALID_PARAMETER;
  return gExprStacks.Values.Append(*Value);
}

EFI_STATUS EFIAPI PopValue(EXPR_VALUE *Value) { return Pop(&gExprStacks.Values, Value); }

UINTN EFIAPI ValueDepth(VOID) { return gExprStacks.Values.Count(); }

VOID EFIAPI ResetValueStack(VOID) { gExprStacks.Values.Clear(); }

VOID EFIAPI ForgetExprStacks(VOID) { gExprStacks = ExprStackState{}; }

VOID EFIAPI FreeExprStacks(VOID) {
  gExprStacks.Values.Free();
  gExprStacks.Scopes.Free();
}

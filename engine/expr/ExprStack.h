// The two stacks of IFR evaluation: the value stack of the expression
// evaluator and the scope stack that the form parser and the evaluator share.
// Both start with room for 100 entries and grow by 100; popping an empty
// stack gives EFI_ACCESS_DENIED.
#pragma once
#include "efi/Efi.h"

#pragma pack(push, 1)
// A typed IFR value: the IFR value type, then 22 bytes. Numbers and booleans
// are a little-endian UINT64 at Value (a boolean is its first byte), a
// string is its UINT16 string id.
struct EXPR_VALUE {
  UINT8 Type;
  UINT8 Value[22];
};
#pragma pack(pop)
static_assert(sizeof(EXPR_VALUE) == 23, "expression value layout");

// Scope entries are EXPR_VALUE-sized; the opcode is in the second byte.
EFI_STATUS EFIAPI PushScope(UINT8 Opcode);
EFI_STATUS EFIAPI PopScope(UINT8 *Opcode);
// Peeks by popping and pushing back; EFI_ACCESS_DENIED when empty.
EFI_STATUS EFIAPI PeekScope(UINT8 *Opcode);
UINTN EFIAPI ScopeDepth(VOID);
VOID EFIAPI ResetScopeStack(VOID);

EFI_STATUS EFIAPI PushValue(const EXPR_VALUE *Value);
EFI_STATUS EFIAPI PopValue(EXPR_VALUE *Value);
UINTN EFIAPI ValueDepth(VOID);
VOID EFIAPI ResetValueStack(VOID);
// Frees both stacks (driver clean-up).
// Drops both stacks without freeing them: their pool belonged to a system
// that is gone.
VOID EFIAPI ForgetExprStacks(VOID);
VOID EFIAPI FreeExprStacks(VOID);

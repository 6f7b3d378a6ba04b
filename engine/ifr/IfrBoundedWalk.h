// Walking the IFR of another driver's forms package with the package end as a
// hard bound: an opcode is only looked at when its header and its whole
// length lie before the end, so a short or overlong opcode stops a walk
// instead of reading past the package.
#pragma once
#include "efi/Efi.h"
#include "efi/Hii.h"

// True when the opcode at At has a length of at least 2 and ends at or
// before End.
inline BOOLEAN IfrFits(const UINT8 *At, const UINT8 *End) {
  if (At == NULL || End == NULL || At >= End || End - At < 2) return FALSE;
  UINTN Length = (UINTN)(At[1] & 0x7F);
  return Length >= 2 && Length <= (UINTN)(End - At) ? TRUE : FALSE;
}

// The END that closes the scope Open opens, walking at most to End; NULL when
// Open opens no scope or the scope is not closed by a whole opcode before End.
// *Passed, when given, counts the opcodes strictly inside the scope. With
// IgnoreOptionScopes the scope bit of ONE_OF_OPTION opcodes is not followed.
inline const UINT8 *IfrFindScopeEnd(const UINT8 *Open, const UINT8 *End, BOOLEAN IgnoreOptionScopes = FALSE,
                                    UINTN *Passed = NULL) {
  if (Passed != NULL) *Passed = 0;
  if (!IfrFits(Open, End) || (Open[1] & 0x80) == 0) return NULL;
  UINTN Depth = 1;
  UINTN Count = 0;
  for (const UINT8 *At = Open + (Open[1] & 0x7F); IfrFits(At, End); At += At[1] & 0x7F) {
    if (At[0] == EFI_IFR_END_OP) {
      if (--Depth == 0) {
        if (Passed != NULL) *Passed = Count;
        return At;
      }
    } else if ((At[1] & 0x80) != 0 && !(IgnoreOptionScopes && At[0] == EFI_IFR_ONE_OF_OPTION_OP)) {
      Depth++;
    }
    Count++;
  }
  return NULL;
}

// Visits the opcodes inside the scope that Open opens, at every depth, in
// order, never past End; the closing END is not visited. Depth() is 1 for the
// scope's direct children. The walk ends early at an opcode that does not fit.
class IfrBoundedScopeWalk {
 public:
  IfrBoundedScopeWalk(const UINT8 *Open, const UINT8 *End) : End_(End) {
    if (IfrFits(Open, End) && (Open[1] & 0x80) != 0) {
      At_ = Open + (Open[1] & 0x7F);
      Depth_ = 1;
      Settle();
    }
  }
  const UINT8 *Current() const { return Depth_ > 0 ? At_ : NULL; }
  UINTN Depth() const { return Depth_; }
  VOID Next() {
    if (Depth_ == 0) return;
    if (At_[0] == EFI_IFR_END_OP) Depth_--;
    else if ((At_[1] & 0x80) != 0) Depth_++;
    At_ += At_[1] & 0x7F;
    Settle();
  }

 private:
  VOID Settle() {
    if (Depth_ == 0) return;
    if (!IfrFits(At_, End_) || (At_[0] == EFI_IFR_END_OP && Depth_ == 1)) Depth_ = 0;
  }

  const UINT8 *End_;
  const UINT8 *At_ = NULL;
  UINTN Depth_ = 0;
};

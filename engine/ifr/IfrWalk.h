// Reading IFR opcodes of other drivers' forms: fields read only inside the
// opcode's own length, and a walk over the opcodes of a scope that stops at a
// malformed opcode (length below 2) instead of running on.
#pragma once
#include "efi/Efi.h"
#include "engine/store/StoreBytes.h"

// The longest run of opcodes a walk follows: a forms package is at most 24
// bits long.
#define IFR_MAX_WALK 0xFFFFFFU

inline BOOLEAN IfrHas(const UINT8 *Opcode, UINTN Offset, UINTN Size) {
  return Opcode != NULL && Offset + Size <= (UINTN)(Opcode[1] & 0x7F);
}
inline UINT8 IfrByte(const UINT8 *Opcode, UINTN Offset) { return IfrHas(Opcode, Offset, 1) ? Opcode[Offset] : 0; }
inline UINT16 IfrWord(const UINT8 *Opcode, UINTN Offset) {
  return IfrHas(Opcode, Offset, 2) ? ReadUint16(Opcode + Offset) : 0;
}
inline UINT32 IfrDword(const UINT8 *Opcode, UINTN Offset) {
  return IfrHas(Opcode, Offset, 4) ? ReadUint32(Opcode + Offset) : 0;
}
inline UINT64 IfrQword(const UINT8 *Opcode, UINTN Offset) {
  return IfrHas(Opcode, Offset, 8) ? ReadUint64(Opcode + Offset) : 0;
}

// Walks the opcodes inside the scope that Open opens, at every depth, in
// order; the END that closes the scope is not visited. Depth() is 1 for the
// scope's direct children.
class IfrScopeWalk {
 public:
  explicit IfrScopeWalk(const UINT8 *Open) : Start_(Open) {
    if (Open != NULL && (Open[1] & 0x80) != 0 && (Open[1] & 0x7F) >= 2) {
      At_ = Open + (Open[1] & 0x7F);
      Depth_ = 1;
      Settle();
    }
  }
  // The current opcode, NULL when the scope has ended or was malformed.
  const UINT8 *Current() const { return Depth_ > 0 ? At_ : NULL; }
  UINTN Depth() const { return Depth_; }
  // Moves past the current opcode, entering its scope when it opens one.
  VOID Next() {
    if (Depth_ == 0) return;
    UINT8 Length = At_[1] & 0x7F;
    if (At_[0] == 0x29) Depth_--;  // END
    else if ((At_[1] & 0x80) != 0) Depth_++;
    At_ += Length;
    Settle();
  }

 private:
  // Ends the walk at the closing END or at a malformed opcode.
  VOID Settle() {
    if (Depth_ == 0) return;
    if ((At_[1] & 0x7F) < 2 || (UINTN)(At_ - Start_) > IFR_MAX_WALK) {
      Depth_ = 0;
      return;
    }
    if (At_[0] == 0x29 && Depth_ == 1) Depth_ = 0;
  }

  const UINT8 *Start_;
  const UINT8 *At_ = NULL;
  UINTN Depth_ = 0;
};

// Reading IFR opcodes of other drivers' forms: fields read by their structure
// member and only inside the opcode's own length, and a walk over the opcodes
// of a scope that stops at a malformed opcode (length below 2) instead of
// running on.
#pragma once
#include "efi/Efi.h"
#include "efi/Hii.h"

// The longest run of opcodes a walk follows: a forms package is at most 24
// bits long.
#define IFR_MAX_WALK 0xFFFFFFU

// The start every question opcode shares, and the start of every statement
// (SUBTITLE, TEXT, RESET_BUTTON and the questions).
#pragma pack(push, 1)
struct IFR_QUESTION_HEAD {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
};
struct IFR_STATEMENT_HEAD {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
};
#pragma pack(pop)

// True when Size bytes at Offset lie inside the opcode's own length.
inline BOOLEAN IfrHas(const UINT8 *Opcode, UINTN Offset, UINTN Size) {
  return Opcode != NULL && Offset + Size <= (UINTN)(Opcode[1] & 0x7F);
}

// The one checked read of an opcode field: the T at Offset when it lies
// inside the opcode's length, else T's zero. The opcode's bytes are not
// aligned, so the value is copied out.
template <class T>
inline T IfrRead(const UINT8 *Opcode, UINTN Offset) {
  T Value{};
  if (IfrHas(Opcode, Offset, sizeof(T))) __builtin_memcpy(&Value, Opcode + Offset, sizeof(T));
  return Value;
}
// The address of Size bytes at Offset, NULL when they do not lie inside.
inline const UINT8 *IfrFieldAddress(const UINT8 *Opcode, UINTN Offset, UINTN Size) {
  return IfrHas(Opcode, Offset, Size) ? Opcode + Offset : NULL;
}

// Fields by their structure member (efi/HiiIfr.h, or the heads above), for
// instance IFR_FIELD(Op, EFI_IFR_ONE_OF, Flags) or
// IFR_FIELD(Op, IFR_QUESTION_HEAD, Question.QuestionId).
#define IFR_OFFSET(Type, Member) ((UINTN)__builtin_offsetof(Type, Member))
#define IFR_FIELD_SIZE(Type, Member) sizeof(((Type *)0)->Member)
#define IFR_HAS_FIELD(Opcode, Type, Member) IfrHas((Opcode), IFR_OFFSET(Type, Member), IFR_FIELD_SIZE(Type, Member))
#define IFR_FIELD(Opcode, Type, Member) IfrRead<decltype(((Type *)0)->Member)>((Opcode), IFR_OFFSET(Type, Member))
#define IFR_FIELD_PTR(Opcode, Type, Member)               \
  ((const decltype(((Type *)0)->Member) *)IfrFieldAddress( \
      (Opcode), IFR_OFFSET(Type, Member), IFR_FIELD_SIZE(Type, Member)))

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
    if (At_[0] == EFI_IFR_END_OP) Depth_--;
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
    if (At_[0] == EFI_IFR_END_OP && Depth_ == 1) Depth_ = 0;
  }

  const UINT8 *Start_;
  const UINT8 *At_ = NULL;
  UINTN Depth_ = 0;
};

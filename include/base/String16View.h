// A UTF-16 text that someone else owns: its characters and its length, not
// necessarily terminated. Texts from outside are measured with a bound, so
// an unterminated one cannot run the measure past its buffer.
#pragma once
#include "efi/Base.h"

class String16View {
 public:
  String16View() = default;
  String16View(const CHAR16 *Text, UINTN Length) : Text_(Text), Length_(Text != NULL ? Length : 0) {}

  // The text up to its terminator, or its first MaxChars characters when none
  // comes before them.
  static String16View Terminated(const CHAR16 *Text, UINTN MaxChars) {
    UINTN Length = 0;
    while (Text != NULL && Length < MaxChars && Text[Length] != 0) Length++;
    return String16View(Text, Length);
  }

  const CHAR16 *Data() const { return Text_; }
  UINTN Length() const { return Length_; }
  UINTN Size() const { return Length_ * sizeof(CHAR16); }  // bytes, no terminator
  BOOLEAN Empty() const { return Length_ == 0; }
  // The character at Index, 0 past the end.
  CHAR16 At(UINTN Index) const { return Index < Length_ ? Text_[Index] : (CHAR16)0; }

  BOOLEAN Equals(String16View Other) const {
    if (Other.Length_ != Length_) return FALSE;
    for (UINTN I = 0; I < Length_; I++)
      if (Text_[I] != Other.Text_[I]) return FALSE;
    return TRUE;
  }
  BOOLEAN StartsWith(String16View Prefix) const {
    return Prefix.Length_ <= Length_ && String16View(Text_, Prefix.Length_).Equals(Prefix);
  }

 private:
  const CHAR16 *Text_ = NULL;
  UINTN Length_ = 0;
};

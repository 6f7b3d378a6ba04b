// A reader of NVAR store images written from the store format's rules, the
// way the setup engine's defaults reader walks them: well-formed records, the
// walk over corrupt ones, name and GUID matching, and the chain of versions.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "efi/Base.h"

namespace nvartest {

class NvarReader {
 public:
  NvarReader(const uint8_t *Image, size_t Size, size_t FirstOffset = 0)
      : Start_(Image), End_(Image + Size), First_(Image + FirstOffset) {}

  // Fills Data (Size bytes available) and Size; EFI_NOT_FOUND, EFI_BUFFER_TOO_SMALL.
  EFI_STATUS GetVariable(const std::u16string &Name, const EFI_GUID &Guid, size_t *Size, uint8_t *Data) const {
    size_t NameLength = 0;
    const uint8_t *R = Find(Name, Guid, &NameLength);
    if (R == nullptr) return EFI_NOT_FOUND;
    size_t DataSize = 0;
    const uint8_t *D = GetData(R, NameLength, &DataSize);
    bool Fits = *Size >= DataSize;
    *Size = DataSize;
    if (!Fits) return EFI_BUFFER_TOO_SMALL;
    if (DataSize != 0) std::memcpy(Data, D, DataSize);
    return EFI_SUCCESS;
  }

  bool IsWellFormed(const uint8_t *R) const {
    if (R < Start_ || End_ - R < 10) return false;
    if (std::memcmp(R, "NVAR", 4) != 0 || R[9] == 0xFF) return false;
    size_t Size = R[4] | (R[5] << 8);
    if (Size == 0xFFFF || Size <= 10 || Size > (size_t)(End_ - R)) return false;
    uint32_t Next = Next24(R);
    if (Next != 0xFFFFFF && (Next < Size || Next > (size_t)(End_ - R))) return false;
    if ((R[9] & 0x90) == 0x90) {
      size_t E = R[Size - 2] | (R[Size - 1] << 8);
      if (E < 3 || E > Size - 10) return false;
      if (R[Size - E] & 0x01) {
        uint8_t Sum = (uint8_t)(R[9] + R[4] + R[5]);
        for (size_t I = 10; I < Size; I++) Sum = (uint8_t)(Sum + R[I]);
        if (Sum != 0) return false;
      }
    }
    return true;
  }

  const uint8_t *FirstValid() const {
    if (!IsWellFormed(First_)) return nullptr;
    if (Usable(First_)) return First_;
    return NextValid(First_);
  }

  const uint8_t *NextValid(const uint8_t *R) const {
    for (;;) {
      if (IsWellFormed(R)) R += SizeOf(R);
      for (;;) {
        if (End_ - R < 10) return nullptr;
        if (IsWellFormed(R)) break;
        size_t Size = SizeOf(R);
        if (Size == 0xFFFF || Size <= 10 || Size > (size_t)(End_ - R)) return nullptr;
        R += Size;
      }
      if (Usable(R)) return R;
    }
  }

  bool Match(const uint8_t *R, const std::u16string &Name, const EFI_GUID &Guid, size_t *NameLength) const {
    const uint8_t *End = R + SizeOf(R);
    bool Ascii = R[9] & 0x02, Inline = R[9] & 0x04;
    const uint8_t *N = R + 10 + (Inline ? 16 : 1);
    size_t Unit = Ascii ? 1 : 2;
    for (size_t I = 0;; I++) {
      if (N + (I + 1) * Unit > End) return false;
      char16_t C = Ascii ? N[I] : (char16_t)(N[2 * I] | (N[2 * I + 1] << 8));
      char16_t Want = I < Name.size() ? Name[I] : 0;
      if (C != Want) return false;
      if (C == 0) {
        *NameLength = (I + 1) * Unit;
        break;
      }
    }
    const uint8_t *G = Inline ? R + 10 : End_ - 16 * (R[10] + 1);
    if (G < Start_) return false;
    return std::memcmp(G, &Guid, 16) == 0;
  }

  const uint8_t *Find(const std::u16string &Name, const EFI_GUID &Guid, size_t *NameLength) const {
    for (const uint8_t *R = FirstValid(); R != nullptr; R = NextValid(R))
      if (Match(R, Name, Guid, NameLength)) return R;
    return nullptr;
  }

  // The data of the last well-formed record of the chain that starts at R.
  const uint8_t *GetData(const uint8_t *R, size_t NameLength, size_t *Size) const {
    while (Next24(R) != 0xFFFFFF && IsWellFormed(R + Next24(R))) R += Next24(R);
    size_t RecordSize = SizeOf(R);
    const uint8_t *D = (R[9] & 0x08) ? R + 10 : R + 10 + ((R[9] & 0x04) ? 16 : 1) + NameLength;
    const uint8_t *End = R + RecordSize;
    if (R[9] & 0x10) End -= R[RecordSize - 2] | (R[RecordSize - 1] << 8);
    *Size = End > D ? (size_t)(End - D) : 0;
    return D;
  }

 private:
  static size_t SizeOf(const uint8_t *R) { return R[4] | (R[5] << 8); }
  static uint32_t Next24(const uint8_t *R) { return R[6] | (R[7] << 8) | ((uint32_t)R[8] << 16); }
  static bool Usable(const uint8_t *R) { return (R[9] & 0x80) && !(R[9] & 0x08); }

  const uint8_t *Start_, *End_, *First_;
};

}  // namespace nvartest

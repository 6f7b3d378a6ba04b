// Bytes as lower-case hex, the form the published test vectors are written in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string HexText(const uint8_t *Bytes, size_t Size) {
  static const char *Digits = "0123456789abcdef";
  std::string H;
  for (size_t I = 0; I < Size; I++) {
    H += Digits[Bytes[I] >> 4];
    H += Digits[Bytes[I] & 15];
  }
  return H;
}

// Little-endian byte writers shared by the HII package builders. HII packages
// and IFR opcodes are unaligned, so every field is written byte by byte.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/Hii.h"

namespace hiitool {

using Bytes = std::vector<uint8_t>;

// A description or a build request the tools cannot turn into a valid
// package. The message says what was wrong (and where, for source files).
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void Put8(Bytes &B, uint8_t V) { B.push_back(V); }
inline void Put16(Bytes &B, uint16_t V) {
  B.push_back((uint8_t)V);
  B.push_back((uint8_t)(V >> 8));
}
inline void Put24(Bytes &B, uint32_t V) {
  for (int I = 0; I < 3; I++) B.push_back((uint8_t)(V >> (8 * I)));
}
inline void Put32(Bytes &B, uint32_t V) {
  for (int I = 0; I < 4; I++) B.push_back((uint8_t)(V >> (8 * I)));
}
inline void Put64(Bytes &B, uint64_t V) {
  for (int I = 0; I < 8; I++) B.push_back((uint8_t)(V >> (8 * I)));
}
inline void PutGuid(Bytes &B, const EFI_GUID &G) {
  Put32(B, G.Data1);
  Put16(B, G.Data2);
  Put16(B, G.Data3);
  B.insert(B.end(), G.Data4, G.Data4 + 8);
}
inline void PutBytes(Bytes &B, const Bytes &More) { B.insert(B.end(), More.begin(), More.end()); }
inline void Set16(Bytes &B, size_t At, uint16_t V) {
  B[At] = (uint8_t)V;
  B[At + 1] = (uint8_t)(V >> 8);
}
inline void Set24(Bytes &B, size_t At, uint32_t V) {
  for (int I = 0; I < 3; I++) B[At + I] = (uint8_t)(V >> (8 * I));
}
inline void Set32(Bytes &B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; I++) B[At + I] = (uint8_t)(V >> (8 * I));
}

}  // namespace hiitool

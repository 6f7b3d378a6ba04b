// Small helpers of the variable store and its neighbours: unaligned little-
// endian access to variable bytes, and a variable record's name as a
// terminated string (the record's 40 characters need not end in a zero).
#pragma once
#include "SetupTypes.h"
#include "engine/core/DriverLib.h"

inline UINT16 ReadUint16(const VOID *At) {
  UINT16 V;
  CopyMem(&V, At, sizeof V);
  return V;
}
inline VOID WriteUint16(VOID *At, UINT16 V) { CopyMem(At, &V, sizeof V); }
inline UINT32 ReadUint32(const VOID *At) {
  UINT32 V;
  CopyMem(&V, At, sizeof V);
  return V;
}
inline VOID WriteUint32(VOID *At, UINT32 V) { CopyMem(At, &V, sizeof V); }
inline UINT64 ReadUint64(const VOID *At) {
  UINT64 V;
  CopyMem(&V, At, sizeof V);
  return V;
}

// The record's name, always terminated.
struct VariableName {
  CHAR16 Text[VARIABLE_NAME_CHARS + 1];
  explicit VariableName(const VARIABLE_INFO *Info) {
    CopyMem(Text, Info->Name, sizeof Info->Name);
    Text[VARIABLE_NAME_CHARS] = 0;
  }
};

inline BOOLEAN SameGuid(const EFI_GUID *A, const EFI_GUID *B) { return CompareMem(A, B, sizeof(EFI_GUID)) == 0; }

// Varstores: the VARSTORE, VARSTORE_NAME_VALUE and VARSTORE_EFI opcodes of a
// formset merged into the variable list, the map from a formset's varstore
// ids to variable indices, and the IFR value types and their widths.
#pragma once
#include "engine/forms/FormParser.h"

// Storage kinds of VARIABLE_INFO.Flags that a varstore writes.
#define VARIABLE_STORAGE_BUFFER 0x0000
#define VARIABLE_STORAGE_EFI VARIABLE_FLAG_PLAIN_NVRAM
#define VARIABLE_STORAGE_NAME_VALUE VARIABLE_FLAG_NAME_VALUE

// Merges the varstore into the variable build buffers and maps its id for
// the formset being parsed. EFI_OUT_OF_RESOURCES.
EFI_STATUS EFIAPI ProcessVarStoreOpcode(const UINT8 *Opcode, EFI_HII_HANDLE Handle);
// Adds a map node {id, index, handle}.
EFI_STATUS EFIAPI AddVarStoreMapNode(UINT32 VarStoreId, UINT32 VariableIndex, EFI_HII_HANDLE Handle);
VOID EFIAPI FreeVarStoreMap(VOID);
// The variable index of a question's varstore; 0 when the id is not mapped.
UINT32 EFIAPI FindVariableForVarStore(UINT32 VarStoreId, EFI_HII_HANDLE Handle, const UINT8 *Question);
// A build variable with the formset's GUID named "Setup" or "setup".
BOOLEAN EFIAPI FindFormsetSetupVariable(const EFI_GUID *FormsetGuid, UINT32 *Index);
// The current variable list's index of the varstore id (16 bits) declared
// by the control's formset. EFI_NOT_FOUND.
EFI_STATUS EFIAPI FindVariableByVarStoreId(UINT16 VarStoreId, const CONTROL_INFO *Control, UINT32 *Index);
// Writes a typed IFR value as bytes. *Width is the caller's width for buffer
// and reference values and gets the type's width; Opcode is the DEFAULT (or
// other) opcode whose scope gives a type-8 value.
VOID EFIAPI IfrValueToBytes(UINT8 Type, const UINT8 *Value, UINT16 *Width, UINT8 *Output, const UINT8 *Opcode,
                            const UINT8 *End);
// The width of an IFR value type (0 for buffer, reference, other and unknown).
UINT16 EFIAPI IfrTypeWidth(UINT8 Type);

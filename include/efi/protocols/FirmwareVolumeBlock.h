// EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL: the block device under a firmware
// volume: where it is mapped and how its blocks are laid out.
#pragma once
#include "../SystemTable.h"

#define EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL_GUID \
  { 0x8F644FA9, 0xE850, 0x4DB1, { 0x9C, 0xE2, 0x0B, 0x44, 0x69, 0x8E, 0x8D, 0xA4 } }

struct EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL;
typedef EFI_STATUS(EFIAPI *EFI_FVB_GET_ATTRIBUTES)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, UINT64 *Attributes);
typedef EFI_STATUS(EFIAPI *EFI_FVB_SET_ATTRIBUTES)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, UINT64 *Attributes);
typedef EFI_STATUS(EFIAPI *EFI_FVB_GET_PHYSICAL_ADDRESS)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This,
                                                         EFI_PHYSICAL_ADDRESS *Address);
// The size of the block at Lba and how many blocks of that size follow from it.
typedef EFI_STATUS(EFIAPI *EFI_FVB_GET_BLOCK_SIZE)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba,
                                                   UINTN *BlockSize, UINTN *NumberOfBlocks);
typedef EFI_STATUS(EFIAPI *EFI_FVB_READ)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset,
                                         UINTN *NumBytes, UINT8 *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FVB_WRITE)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset,
                                          UINTN *NumBytes, UINT8 *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FVB_ERASE_BLOCKS)(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, ...);

struct EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL {
  EFI_FVB_GET_ATTRIBUTES GetAttributes;
  EFI_FVB_SET_ATTRIBUTES SetAttributes;
  EFI_FVB_GET_PHYSICAL_ADDRESS GetPhysicalAddress;
  EFI_FVB_GET_BLOCK_SIZE GetBlockSize;
  EFI_FVB_READ Read;
  EFI_FVB_WRITE Write;
  EFI_FVB_ERASE_BLOCKS EraseBlocks;
  EFI_HANDLE ParentHandle;
};

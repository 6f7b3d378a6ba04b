// Image packages in decoded form: their image blocks by id and their palettes,
// and the decoding of one image into 32-bit pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "efi/Hii.h"
#include "efi/protocols/GraphicsOutput.h"

namespace host::hii {

struct ImageBlock {
  uint8_t Type = 0;
  std::vector<uint8_t> Bytes;  // the whole block, its type byte included
};

struct ImagePackage {
  std::vector<ImageBlock> Blocks;  // in package order, the end block left out
  std::vector<std::vector<EFI_HII_RGB_PIXEL>> Palettes;
  std::map<EFI_IMAGE_ID, size_t> Ids;  // image id -> index of the block that holds it
  uint32_t LastId = 0;                 // highest id given or stepped over
};

struct DecodedImage {
  uint16_t Width = 0;
  uint16_t Height = 0;
  bool Transparent = false;  // all-zero pixels are not drawn
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Pixels;
};

// Reads and checks an image package (header included).
EFI_STATUS ReadImagePackage(const uint8_t *Package, size_t Length, ImagePackage *Out);
// Encodes the model as a package, header included; empty when it would not fit 24 bits.
std::vector<uint8_t> WriteImagePackage(const ImagePackage &Package);

// EFI_NOT_FOUND for an id no block holds; EFI_UNSUPPORTED for JPEG and PNG blocks.
EFI_STATUS DecodeImage(const ImagePackage &Package, EFI_IMAGE_ID Id, DecodedImage *Out);

// A 24-bit block (with transparency when the image has it).
ImageBlock Encode24BitImage(const DecodedImage &Image);

}  // namespace host::hii

// The font built into the driver: the bytes the file layer serves under
// kGfxBuiltinFontName (toolkit/gfx/GfxStream.h). They are a Latin sans from
// the build machine's fonts, embedded at build time (toolkit/CMakeLists.txt).
#pragma once

#include "efi/Base.h"

// The font's bytes, which live as long as the image; *Size gets their count.
const UINT8 *GfxBuiltinFont(UINT32 *Size);

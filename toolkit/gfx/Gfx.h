// The toolkit's 2D drawing layer: canvas, paint, bitmap, path, matrix,
// rectangles, shaders, mask and colour filters, typefaces, streams and image
// decoders. The toolkit draws only through these classes.
#pragma once

#include "toolkit/gfx/GfxTypes.h"
#include "toolkit/gfx/GfxBitmap.h"
#include "toolkit/gfx/GfxStream.h"
#include "toolkit/gfx/GfxEffects.h"
#include "toolkit/gfx/GfxTypeface.h"
#include "toolkit/gfx/GfxPaint.h"
#include "toolkit/gfx/GfxPath.h"
#include "toolkit/gfx/GfxCanvas.h"
#include "toolkit/gfx/GfxImageDecoder.h"

// The frame buffer: the Graphics Output protocol and the copies between
// pixel buffers and the screen.
#pragma once
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/gfx/GfxTypes.h"
#include "efi/protocols/GraphicsOutput.h"

class CFrameBuffer : public ToolkitObject {
 public:
  EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput;
  // The front end's flags, counters and tables (cleared and -1 at set-up).
  UINT32 Flags0, Flags1;
  UINT8 Flag2;
  INT32 TableA[256];
  INT32 TableB[256];
  UINT32 Width;
  UINT32 Height;
  // A copy of the whole screen, BufferWidth x BufferHeight pixels.
  UINT32 *Buffer;
  UINT32 BufferWidth, BufferHeight;
  // Blt calls made by FlushRects (for the trace and tests).
  UINT64 FlushedRects;

  // Takes the protocol and its current mode's size; clears the front end's
  // fields (tables to -1). EFI_INVALID_PARAMETER without a protocol or mode.
  EFI_STATUS SetGraphicsOutput(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop);

  // Reads the whole screen into Buffer (reallocated at the current mode's
  // size). EFI_NOT_READY without a protocol, EFI_OUT_OF_RESOURCES when the
  // buffer cannot be allocated (Buffer is then NULL), else Blt's status.
  EFI_STATUS ReadScreenToFrameBuffer();
  // Writes Buffer back, as far as it fits the current mode; nothing without Buffer.
  EFI_STATUS FlushFrameBuffer();
  // Copies each non-empty rectangle of a PixelsWidth x PixelsHeight buffer
  // (rows of PixelsWidth x 4 bytes) to the same place on the screen, clipped
  // to the buffer and the screen. Returns the first failing Blt's status.
  EFI_STATUS FlushRects(INT32 Count, const CGfxRect *Rects, const UINT32 *Pixels, UINT32 PixelsWidth,
                        UINT32 PixelsHeight);
};

// The singleton, created on first use; NULL when it cannot be created.
CFrameBuffer *GetFrameBuffer();

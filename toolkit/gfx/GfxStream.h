// Streams of the drawing layer: memory and file streams, and the port
// through which file streams reach the firmware's file layer.
#pragma once

#include "toolkit/gfx/GfxTypes.h"

// A readable stream. Read with a NULL buffer skips.
class CGfxStream : public CGfxRefCounted {
 public:
  // Reads up to Size bytes (skips them when Buffer is NULL); returns the
  // number of bytes read or skipped, 0 at the end or on error.
  virtual UINT32 Read(VOID *Buffer, UINT32 Size) = 0;
  // Back to the start; FALSE when the stream cannot rewind.
  virtual BOOLEAN Rewind() = 0;
  // Total length in bytes, 0 when unknown.
  virtual UINT32 GetLength() = 0;
  // The stream's bytes when they lie in memory, else NULL.
  virtual const VOID *GetMemoryBase() { return NULL; }
  UINT32 Skip(UINT32 Size) { return Read(NULL, Size); }
  // Reads the rest of the stream into a new GfxAlloc block (freed with
  // GfxFree); FALSE on error or for an empty stream.
  BOOLEAN ReadAll(VOID **Data, UINT32 *Size);
};

// A stream over bytes in memory, copied or referenced.
class CGfxMemoryStream : public CGfxStream {
 public:
  CGfxMemoryStream() = default;
  // Referenced bytes: the caller keeps them alive while the stream exists.
  CGfxMemoryStream(const VOID *Data, UINT32 Size) { SetMemory(Data, Size, FALSE); }
  ~CGfxMemoryStream() override;
  // NULL on failure (allocation, or the copy when Copy is set).
  static CGfxMemoryStream *Create(const VOID *Data, UINT32 Size, BOOLEAN Copy);
  // Replaces the bytes; FALSE when a copy cannot be allocated (the stream is then empty).
  BOOLEAN SetMemory(const VOID *Data, UINT32 Size, BOOLEAN Copy);
  UINT32 Read(VOID *Buffer, UINT32 Size) override;
  BOOLEAN Rewind() override;
  UINT32 GetLength() override { return Size_; }
  const VOID *GetMemoryBase() override { return Data_; }
  UINT32 GetPosition() const { return Position_; }

 private:
  const UINT8 *Data_ = NULL;
  UINT32 Size_ = 0;
  UINT32 Position_ = 0;
  BOOLEAN Owned_ = FALSE;
};

// The file operations a file stream uses. The file layer installs its own
// table; until then the default table serves the built-in font name only.
struct GfxFilePort {
  // A handle for the ASCII name, or NULL.
  VOID *(*Open)(const CHAR8 *Name);
  // Count bytes read into Buffer, or 0 (a read past the end reads nothing).
  UINT32 (*Read)(VOID *File, VOID *Buffer, UINT32 Count);
  // Moves by Offset from the current position; FALSE when that fails.
  BOOLEAN (*Skip)(VOID *File, UINT32 Offset);
  // Back to the start; FALSE closes the stream.
  BOOLEAN (*Rewind)(VOID *File);
  // The file's size in bytes.
  UINT32 (*Size)(VOID *File);
  VOID (*Close)(VOID *File);
};

// Installs Port (NULL restores the default table); returns the previous table.
const GfxFilePort *GfxSetFilePort(const GfxFilePort *Port);
const GfxFilePort *GfxGetFilePort();
// The name of the font built into the driver, served by the file layer.
inline constexpr const CHAR8 *kGfxBuiltinFontName = "DroidSans.ttf";

// A stream over a file opened by name through the file port.
class CGfxFileStream : public CGfxStream {
 public:
  explicit CGfxFileStream(const CHAR8 *Name);
  ~CGfxFileStream() override;
  // NULL only when the object cannot be allocated; IsValid tells whether the file opened.
  static CGfxFileStream *Create(const CHAR8 *Name);
  BOOLEAN IsValid() const { return File_ != NULL; }
  VOID Close();
  UINT32 Read(VOID *Buffer, UINT32 Size) override;
  BOOLEAN Rewind() override;
  UINT32 GetLength() override { return Size_; }

 private:
  const GfxFilePort *Port_ = NULL;
  VOID *File_ = NULL;
  UINT32 Size_ = 0;
  UINT32 Position_ = 0;
};

// Memory and file streams, and the default file port over the built-in font.
#include <string.h>

#include "toolkit/gfx/GfxBuiltinFont.h"
#include "toolkit/gfx/GfxStream.h"

// The bytes x900embed wrote into the build folder (toolkit/CMakeLists.txt).
extern const unsigned char kGfxBuiltinFontBytes[];
extern const unsigned long kGfxBuiltinFontBytesSize;

// The result points at the embedded bytes themselves, so callers must not free it.
const UINT8 *GfxBuiltinFont(UINT32 *Size) {
  *Size = (UINT32)kGfxBuiltinFontBytesSize;
  return kGfxBuiltinFontBytes;
}

// Reads from the current position to the end without rewinding. On TRUE the caller owns the
// buffer, which came from GfxAlloc.
BOOLEAN CGfxStream::ReadAll(VOID **Data, UINT32 *Size) {
  *Data = NULL;
  *Size = 0;
  UINT32 Capacity = GetLength();
  // A length of zero may mean unknown, so reading starts with a guess and the buffer grows as
  // needed.
  if (Capacity == 0) Capacity = 4096;
  UINT8 *Buffer = (UINT8 *)GfxAlloc(Capacity);
  if (Buffer == NULL) return FALSE;
  UINT32 Used = 0;
  for (;;) {
    // The end shows only as a read of zero bytes, which needs free room. A 100-byte stream thus
    // fills its buffer, grows it to 200 and then stops.
    if (Used == Capacity) {
      // Twice a larger capacity would not fit in a UINT32.
      if (Capacity > 0x7FFFFFFFu) break;
      UINT8 *Bigger = (UINT8 *)GfxAlloc((UINT64)Capacity * 2);
      if (Bigger == NULL) {
        GfxFree(Buffer);
        return FALSE;
      }
      memcpy(Bigger, Buffer, Used);
      GfxFree(Buffer);
      Buffer = Bigger;
      Capacity *= 2;
    }
    UINT32 Got = Read(Buffer + Used, Capacity - Used);
    if (Got == 0) break;
    Used += Got;
  }
  // An empty stream counts as a failure, so a successful result has at least one byte.
  if (Used == 0) {
    GfxFree(Buffer);
    return FALSE;
  }
  *Data = Buffer;
  *Size = Used;
  return TRUE;
}

CGfxMemoryStream::~CGfxMemoryStream() {
  if (Owned_) GfxFree((VOID *)Data_);
}

CGfxMemoryStream *CGfxMemoryStream::Create(const VOID *Data, UINT32 Size, BOOLEAN Copy) {
  CGfxMemoryStream *S = new CGfxMemoryStream();
  if (S == NULL) return NULL;
  if (!S->SetMemory(Data, Size, Copy)) {
    S->Unref();
    return NULL;
  }
  return S;
}

BOOLEAN CGfxMemoryStream::SetMemory(const VOID *Data, UINT32 Size, BOOLEAN Copy) {
  if (Owned_) GfxFree((VOID *)Data_);
  Data_ = NULL;
  Size_ = 0;
  Position_ = 0;
  Owned_ = FALSE;
  // An empty block is accepted with or without a pointer; NULL with a nonzero size is refused.
  if (Data == NULL || Size == 0) return Data == NULL ? Size == 0 : TRUE;
  if (!Copy) {
    // Without a copy the stream only borrows the bytes, so they must outlive it or the next
    // SetMemory.
    Data_ = (const UINT8 *)Data;
    Size_ = Size;
    return TRUE;
  }
  VOID *C = GfxAlloc(Size);
  if (C == NULL) return FALSE;
  memcpy(C, Data, Size);
  Data_ = (const UINT8 *)C;
  Size_ = Size;
  Owned_ = TRUE;
  return TRUE;
}

UINT32 CGfxMemoryStream::Read(VOID *Buffer, UINT32 Size) {
  // Position_ never passes Size_, so this cannot wrap.
  UINT32 Left = Size_ - Position_;
  if (Size > Left) Size = Left;
  // A NULL buffer skips: the position advances and nothing is copied.
  if (Buffer != NULL && Size != 0) memcpy(Buffer, Data_ + Position_, Size);
  Position_ += Size;
  return Size;
}

BOOLEAN CGfxMemoryStream::Rewind() {
  Position_ = 0;
  return TRUE;
}

// The default table serves the built-in font's name from the bytes embedded
// in the image, and nothing else until the file layer installs its own.
struct GfxBuiltinFile {
  const UINT8 *Data;
  UINT32 Size;
  // Kept at or below Size, which the subtractions in BuiltinRead and BuiltinSkip depend on.
  UINT32 Position;
};

static VOID *BuiltinOpen(const CHAR8 *Name) {
  if (Name == NULL || strcmp(Name, kGfxBuiltinFontName) != 0) return NULL;
  // Every open gets its own handle and position, while the font bytes are shared.
  GfxBuiltinFile *F = (GfxBuiltinFile *)GfxAllocZero(sizeof(GfxBuiltinFile));
  if (F != NULL) F->Data = GfxBuiltinFont(&F->Size);
  return F;
}

// As the firmware's file layer does, a read that would pass the end reads nothing.
static UINT32 BuiltinRead(VOID *File, VOID *Buffer, UINT32 Count) {
  GfxBuiltinFile *F = (GfxBuiltinFile *)File;
  // At position 90 of 100, a request for 20 returns 0, not 10, and the position stays put.
  if (Count > F->Size - F->Position) return 0;
  memcpy(Buffer, F->Data + F->Position, Count);
  F->Position += Count;
  return Count;
}

static BOOLEAN BuiltinSkip(VOID *File, UINT32 Offset) {
  GfxBuiltinFile *F = (GfxBuiltinFile *)File;
  if (Offset > F->Size - F->Position) return FALSE;
  F->Position += Offset;
  return TRUE;
}

static BOOLEAN BuiltinRewind(VOID *File) {
  ((GfxBuiltinFile *)File)->Position = 0;
  return TRUE;
}

static UINT32 BuiltinSize(VOID *File) { return ((GfxBuiltinFile *)File)->Size; }

// Frees the handle only; the font bytes are static.
static VOID BuiltinClose(VOID *File) { GfxFree(File); }

static const GfxFilePort kBuiltinPort = {BuiltinOpen, BuiltinRead, BuiltinSkip, BuiltinRewind, BuiltinSize,
                                         BuiltinClose};
static const GfxFilePort *CurrentPort = &kBuiltinPort;

// NULL brings back the built-in table. The former table is returned so that a caller can restore
// it.
const GfxFilePort *GfxSetFilePort(const GfxFilePort *Port) {
  const GfxFilePort *Old = CurrentPort;
  CurrentPort = Port != NULL ? Port : &kBuiltinPort;
  return Old;
}

const GfxFilePort *GfxGetFilePort() { return CurrentPort; }

// The table is remembered for the stream's lifetime, so a handle goes back to the functions that
// opened it even if GfxSetFilePort is called meanwhile.
CGfxFileStream::CGfxFileStream(const CHAR8 *Name) : Port_(CurrentPort) {
  if (Name == NULL) return;
  File_ = Port_->Open(Name);
  if (File_ != NULL) Size_ = Port_->Size(File_);
}

CGfxFileStream::~CGfxFileStream() { Close(); }

// A failed open is not reported here: the stream is still returned, and its reads give 0.
CGfxFileStream *CGfxFileStream::Create(const CHAR8 *Name) { return new CGfxFileStream(Name); }

VOID CGfxFileStream::Close() {
  if (File_ != NULL) Port_->Close(File_);
  // Cleared so that a second call, such as the destructor's after a failed Rewind, does not close
  // the handle twice.
  File_ = NULL;
}

// Reads are kept within the file's size: the file layer reads nothing at
// all for a request that passes the end.
UINT32 CGfxFileStream::Read(VOID *Buffer, UINT32 Size) {
  if (File_ == NULL) return 0;
  UINT32 Left = Size_ > Position_ ? Size_ - Position_ : 0;
  // At position 90 of 100, a request for 20 is cut to 10, which the port can satisfy.
  if (Size > Left) Size = Left;
  if (Size == 0) return 0;
  UINT32 Done;
  if (Buffer == NULL) {
    // Skip only reports success or failure, so it counts as the full size or nothing.
    Done = Port_->Skip(File_, Size) ? Size : 0;
  } else {
    Done = Port_->Read(File_, Buffer, Size);
  }
  Position_ += Done;
  return Done;
}

BOOLEAN CGfxFileStream::Rewind() {
  if (File_ == NULL) return FALSE;
  if (!Port_->Rewind(File_)) {
    // After a failed rewind the real position is unknown, so the file is closed and later reads
    // return 0.
    Close();
    return FALSE;
  }
  Position_ = 0;
  return TRUE;
}

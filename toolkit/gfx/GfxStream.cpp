// Memory and file streams, and the host's file port.
#include <stdio.h>
#include <string.h>

#include "toolkit/gfx/GfxStream.h"

BOOLEAN CGfxStream::ReadAll(VOID **Data, UINT32 *Size) {
  *Data = NULL;
  *Size = 0;
  UINT32 Capacity = GetLength();
  if (Capacity == 0) Capacity = 4096;
  UINT8 *Buffer = (UINT8 *)GfxAlloc(Capacity);
  if (Buffer == NULL) return FALSE;
  UINT32 Used = 0;
  for (;;) {
    if (Used == Capacity) {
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
  if (Data == NULL || Size == 0) return Data == NULL ? Size == 0 : TRUE;
  if (!Copy) {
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
  UINT32 Left = Size_ - Position_;
  if (Size > Left) Size = Left;
  if (Buffer != NULL && Size != 0) memcpy(Buffer, Data_ + Position_, Size);
  Position_ += Size;
  return Size;
}

BOOLEAN CGfxMemoryStream::Rewind() {
  Position_ = 0;
  return TRUE;
}

// The host table: the built-in font name is served from an installed font
// file, everything else is absent until the file layer is installed. The
// Latin sans that descends from the built-in font's design comes first; the
// Droid fallback font has no Latin letters, so it is only the last resort.
static const CHAR8 *const kHostFontPaths[] = {
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};

static VOID *HostOpen(const CHAR8 *Name) {
  if (Name == NULL || strcmp(Name, kGfxBuiltinFontName) != 0) return NULL;
  for (UINT32 I = 0; I < sizeof(kHostFontPaths) / sizeof(kHostFontPaths[0]); I++) {
    FILE *F = fopen(kHostFontPaths[I], "rb");
    if (F != NULL) return F;
  }
  return NULL;
}

static UINT32 HostRead(VOID *File, VOID *Buffer, UINT32 Count) {
  return (UINT32)fread(Buffer, 1, Count, (FILE *)File);
}

static BOOLEAN HostSkip(VOID *File, UINT32 Offset) { return fseek((FILE *)File, (long)Offset, SEEK_CUR) == 0; }

static BOOLEAN HostRewind(VOID *File) { return fseek((FILE *)File, 0, SEEK_SET) == 0; }

static UINT32 HostSize(VOID *File) {
  FILE *F = (FILE *)File;
  long Here = ftell(F);
  if (Here < 0 || fseek(F, 0, SEEK_END) != 0) return 0;
  long End = ftell(F);
  fseek(F, Here, SEEK_SET);
  return End < 0 ? 0 : (UINT32)End;
}

static VOID HostClose(VOID *File) { fclose((FILE *)File); }

static const GfxFilePort kHostPort = {HostOpen, HostRead, HostSkip, HostRewind, HostSize, HostClose};
static const GfxFilePort *CurrentPort = &kHostPort;

const GfxFilePort *GfxSetFilePort(const GfxFilePort *Port) {
  const GfxFilePort *Old = CurrentPort;
  CurrentPort = Port != NULL ? Port : &kHostPort;
  return Old;
}

const GfxFilePort *GfxGetFilePort() { return CurrentPort; }

CGfxFileStream::CGfxFileStream(const CHAR8 *Name) : Port_(CurrentPort) {
  if (Name == NULL) return;
  File_ = Port_->Open(Name);
  if (File_ != NULL) Size_ = Port_->Size(File_);
}

CGfxFileStream::~CGfxFileStream() { Close(); }

CGfxFileStream *CGfxFileStream::Create(const CHAR8 *Name) { return new CGfxFileStream(Name); }

VOID CGfxFileStream::Close() {
  if (File_ != NULL) Port_->Close(File_);
  File_ = NULL;
}

// Reads are kept within the file's size: the file layer reads nothing at
// all for a request that passes the end.
UINT32 CGfxFileStream::Read(VOID *Buffer, UINT32 Size) {
  if (File_ == NULL) return 0;
  UINT32 Left = Size_ > Position_ ? Size_ - Position_ : 0;
  if (Size > Left) Size = Left;
  if (Size == 0) return 0;
  UINT32 Done;
  if (Buffer == NULL) {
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
    Close();
    return FALSE;
  }
  Position_ = 0;
  return TRUE;
}

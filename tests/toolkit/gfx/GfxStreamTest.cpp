// Memory and file streams, and the file port they read through.
#include <cstring>

#include "GfxTestSupport.h"
#include "toolkit/gfx/GfxBuiltinFont.h"

namespace {

// A file port over one in-memory file that behaves as the firmware's file
// layer does: a read that would pass the end reads nothing.
struct FakeFile {
  std::vector<UINT8> Bytes;
  UINT32 Position = 0;
  bool RewindFails = false;
  int Opens = 0, Closes = 0;
};
FakeFile Fake;

VOID *FakeOpen(const CHAR8 *Name) {
  if (std::strcmp(Name, "file://fs0:\\blob.bin") != 0) return nullptr;
  Fake.Opens++;
  Fake.Position = 0;
  return &Fake;
}
UINT32 FakeRead(VOID *, VOID *Buffer, UINT32 Count) {
  if (Fake.Position + Count > Fake.Bytes.size()) return 0;
  std::memcpy(Buffer, Fake.Bytes.data() + Fake.Position, Count);
  Fake.Position += Count;
  return Count;
}
BOOLEAN FakeSkip(VOID *, UINT32 Offset) {
  if (Fake.Position + Offset > Fake.Bytes.size()) return FALSE;
  Fake.Position += Offset;
  return TRUE;
}
BOOLEAN FakeRewind(VOID *) {
  if (Fake.RewindFails) return FALSE;
  Fake.Position = 0;
  return TRUE;
}
UINT32 FakeSize(VOID *) { return (UINT32)Fake.Bytes.size(); }
VOID FakeClose(VOID *) { Fake.Closes++; }
const GfxFilePort kFakePort = {FakeOpen, FakeRead, FakeSkip, FakeRewind, FakeSize, FakeClose};

struct PortScope {
  const GfxFilePort *Old;
  PortScope() : Old(GfxSetFilePort(&kFakePort)) { Fake = FakeFile(); }
  ~PortScope() { GfxSetFilePort(Old); }
};

}  // namespace

TEST(GfxStream, MemoryStreamReadsSkipsAndRewinds) {
  const UINT8 Data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CGfxMemoryStream S(Data, sizeof(Data));
  UINT8 Out[8] = {};
  EXPECT_EQ(10u, S.GetLength());
  EXPECT_EQ(Data, S.GetMemoryBase());
  EXPECT_EQ(3u, S.Read(Out, 3));
  EXPECT_EQ(2, Out[2]);
  EXPECT_EQ(4u, S.Skip(4));
  EXPECT_EQ(3u, S.Read(Out, 8));  // only what is left
  EXPECT_EQ(9, Out[2]);
  EXPECT_EQ(0u, S.Read(Out, 1));
  EXPECT_TRUE(S.Rewind());
  EXPECT_EQ(1u, S.Read(Out, 1));
  EXPECT_EQ(0, Out[0]);
}

TEST(GfxStream, CopiedMemoryIsIndependentAndReadAllTakesTheRest) {
  UINT8 Data[5] = {9, 8, 7, 6, 5};
  Ref<CGfxMemoryStream> S(CGfxMemoryStream::Create(Data, 5, TRUE));
  ASSERT_NE(nullptr, S.get());
  Data[0] = 0;
  EXPECT_NE((const VOID *)Data, S->GetMemoryBase());
  S->Skip(1);
  VOID *All = nullptr;
  UINT32 Size = 0;
  ASSERT_TRUE(S->ReadAll(&All, &Size));
  ASSERT_EQ(4u, Size);
  EXPECT_EQ(8, ((UINT8 *)All)[0]);
  GfxFree(All);
  EXPECT_FALSE(S->ReadAll(&All, &Size));  // nothing left
  EXPECT_EQ(nullptr, All);
  EXPECT_EQ(nullptr, CGfxMemoryStream::Create(nullptr, 5, TRUE));
}

TEST(GfxStream, FileStreamKeepsReadsInsideTheFile) {
  PortScope Port;
  Fake.Bytes.resize(100);
  for (int I = 0; I < 100; I++) Fake.Bytes[I] = (UINT8)I;
  {
    CGfxFileStream S("file://fs0:\\blob.bin");
    ASSERT_TRUE(S.IsValid());
    EXPECT_EQ(100u, S.GetLength());
    EXPECT_EQ(90u, S.Skip(90));
    UINT8 Out[30] = {};
    // The layer would read nothing for 30 bytes at 90; the stream asks for the 10 that are there.
    EXPECT_EQ(10u, S.Read(Out, 30));
    EXPECT_EQ(99, Out[9]);
    EXPECT_EQ(0u, S.Read(Out, 1));
    EXPECT_TRUE(S.Rewind());
    EXPECT_EQ(1u, S.Read(Out, 1));
    EXPECT_EQ(0, Out[0]);
    Fake.RewindFails = true;
    EXPECT_FALSE(S.Rewind());
    EXPECT_FALSE(S.IsValid());  // a failed rewind closes the file
    EXPECT_EQ(1, Fake.Closes);
    EXPECT_EQ(0u, S.Read(Out, 1));
  }
  EXPECT_EQ(1, Fake.Closes);
  CGfxFileStream Missing("file://fs1:\\blob.bin");
  EXPECT_FALSE(Missing.IsValid());
  EXPECT_EQ(0u, Missing.GetLength());
}

TEST(GfxStream, DefaultPortServesOnlyTheBuiltInFontName) {
  EXPECT_TRUE(CGfxFileStream(kGfxBuiltinFontName).IsValid());
  EXPECT_FALSE(CGfxFileStream("droidsans.ttf").IsValid());
  EXPECT_FALSE(CGfxFileStream("file://DroidSans.ttf").IsValid());
  EXPECT_FALSE(CGfxFileStream("").IsValid());
  EXPECT_FALSE(CGfxFileStream(nullptr).IsValid());
}

TEST(GfxStream, TypefaceByNameComesThroughTheInstalledPort) {
  std::vector<UINT8> Font;
  {
    CGfxFileStream Host(kGfxBuiltinFontName);
    VOID *Data;
    UINT32 Size;
    ASSERT_TRUE(Host.ReadAll(&Data, &Size));
    Font.assign((UINT8 *)Data, (UINT8 *)Data + Size);
    GfxFree(Data);
  }
  PortScope Port;
  Fake.Bytes = Font;
  Ref<CGfxTypeface> T(CGfxTypeface::CreateFromName("file://fs0:\\blob.bin"));
  ASSERT_NE(nullptr, T.get());
  EXPECT_EQ(1, Fake.Opens);
  EXPECT_EQ(1, Fake.Closes);
  EXPECT_EQ(nullptr, CGfxTypeface::CreateFromName(kGfxBuiltinFontName));  // the fake port has no built-in font
}

// The built-in font is the embedded bytes, read through the port as the
// firmware's file layer reads: a read or skip past the end does nothing.
TEST(GfxStream, TheBuiltInFontIsTheEmbeddedTrueTypeFile) {
  UINT32 Size = 0;
  const UINT8 *Bytes = GfxBuiltinFont(&Size);
  ASSERT_GT(Size, 1024u);
  EXPECT_EQ(0, std::memcmp(Bytes, "\x00\x01\x00\x00", 4));  // a TrueType outline font
  const GfxFilePort *Port = GfxGetFilePort();
  VOID *File = Port->Open(kGfxBuiltinFontName);
  ASSERT_NE(nullptr, File);
  EXPECT_EQ(Size, Port->Size(File));
  UINT8 Head[16] = {};
  ASSERT_EQ(16u, Port->Read(File, Head, 16));
  EXPECT_EQ(0, std::memcmp(Head, Bytes, 16));
  EXPECT_TRUE(Port->Skip(File, Size - 20));
  EXPECT_EQ(0u, Port->Read(File, Head, 5));   // 4 left: nothing is read
  EXPECT_FALSE(Port->Skip(File, 5));
  EXPECT_EQ(4u, Port->Read(File, Head, 4));
  EXPECT_EQ(0, std::memcmp(Head, Bytes + Size - 4, 4));
  EXPECT_TRUE(Port->Rewind(File));
  ASSERT_EQ(4u, Port->Read(File, Head, 4));
  EXPECT_EQ(0, std::memcmp(Head, Bytes, 4));
  Port->Close(File);

  CGfxFileStream Stream(kGfxBuiltinFontName);
  VOID *All = nullptr;
  UINT32 Read = 0;
  ASSERT_TRUE(Stream.ReadAll(&All, &Read));
  ASSERT_EQ(Size, Read);
  EXPECT_EQ(0, std::memcmp(All, Bytes, Size));
  GfxFree(All);
}

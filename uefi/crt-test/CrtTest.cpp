// x900crttest: checks, on real firmware, the C library under the 2D stack
// and the stack itself as the driver is built with them: the heap over the
// pool, non-local jumps, number parsing and formatting, sorting, the math
// library, the standard streams, PNG decoding with its error path, FreeType
// over the built-in font, cairo drawing, and Mbed TLS's SHA-256 and PBKDF2
// under the stored passwords. The firmware's shell runs it before the loader;
// it prints one line per failed check and "x900crttest: N passed, M failed".
#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/passwords/PasswordHash.h"
#include "engine/passwords/Passwords.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/gfx/Gfx.h"
#include "uefi/loader/Console.h"

namespace {

// Failed alone decides the status that the image exits with; Passed is only printed.
struct TestState {
  UINTN Passed;
  UINTN Failed;
};
TestState gTest;

// Formats with the engine's own printer instead of the snprintf under test, so a fault in the C
// library's formatting can still be reported. A line has to fit in 160 bytes.
VOID TestPrint(const CHAR8 *Format, ...) {
  CHAR8 Line[160];
  VA_LIST Marker;
  VA_START(Marker, Format);
  UINTN Length = AsciiVPrintToBuffer(Line, sizeof Line, Format, Marker);
  VA_END(Marker);
  LoaderWrite(Line, Length);
}

// A passing check prints nothing. A failing one prints its text and returns normally, so the
// checks after it still run.
VOID Check(BOOLEAN Ok, const CHAR8 *What) {
  if (Ok) {
    gTest.Passed++;
    return;
  }
  gTest.Failed++;
  TestPrint("x900crttest: FAILED %a\n", What);
}

// Sizes 0 to 79 cover each remainder of 16 five times. Size 0 must give a real block too, although
// standard C would also accept NULL there.
VOID TestHeap() {
  BOOLEAN Aligned = TRUE;
  for (size_t Size = 0; Size < 80; Size++) {
    void *Block = malloc(Size);
    Aligned = Aligned && Block != NULL && ((UINTN)Block & 15) == 0;
    free(Block);
  }
  Check(Aligned, "malloc gives 16-byte aligned blocks");
  UINT8 *Grown = (UINT8 *)malloc(32);
  for (int I = 0; Grown != NULL && I < 32; I++) Grown[I] = (UINT8)I;
  Grown = (UINT8 *)realloc(Grown, 100000);
  BOOLEAN Kept = Grown != NULL;
  for (int I = 0; Kept && I < 32; I++) Kept = Grown[I] == (UINT8)I;
  Check(Kept, "realloc keeps the bytes it moves");
  // Byte 7 is the last one that survives the cut to 8 bytes, and it still holds the 7 written by
  // the pattern loop.
  Grown = (UINT8 *)realloc(Grown, 8);
  Check(Grown != NULL && Grown[7] == 7, "realloc shrinks");
  free(Grown);
  Check(realloc(NULL, 0) != NULL, "realloc of NULL allocates");
  // 2^62 times 8 is 2^65, which wraps to 0 in 64 bits; an unchecked product would ask for an empty
  // block and could succeed.
  Check(calloc((size_t)1 << 62, 8) == NULL, "calloc refuses a size that overflows");
  UINT8 *Zeroed = (UINT8 *)calloc(3, 300);
  BOOLEAN Zero = Zeroed != NULL;
  for (int I = 0; Zero && I < 900; I++) Zero = Zeroed[I] == 0;
  Check(Zero, "calloc clears");
  free(Zeroed);
  free(NULL);
}

// Filled by setjmp in TestJumps and read by JumpFrom, so it is valid only while TestJumps is still
// running.
jmp_buf gJump;
int gDepth;

// Recurses to depth 0 and jumps from there, leaving six frames (5 to 0) at once. noinline and the
// volatile array keep each level a real frame. The outer levels never get past their call, so
// gDepth is set only at depth 0.
__attribute__((noinline)) void JumpFrom(int Depth, int Value) {
  volatile char Pad[256];
  Pad[0] = (char)Depth;
  if (Depth > 0) JumpFrom(Depth - 1, Value + Pad[0] * 0);
  gDepth = Depth;
  longjmp(gJump, Value);
}

VOID TestJumps() {
  // C gives a plain local that changed between setjmp and longjmp no defined value after the jump;
  // volatile makes 7 and 6.25 certain.
  volatile int Local = 1;
  volatile double Kept = 2.5;
  int Got = setjmp(gJump);
  if (Got == 0) {
    Local = 7;
    Kept = 6.25;
    JumpFrom(5, 42);
  }
  Check(Got == 42 && gDepth == 0, "longjmp returns its value from a deep frame");
  Check(Local == 7 && Kept == 6.25, "a jump keeps what volatile locals were given");
  Got = setjmp(gJump);
  // C turns a jump value of 0 into 1. Without that, setjmp would seem to return directly again and
  // this line would jump for ever.
  if (Got == 0) longjmp(gJump, 0);
  Check(Got == 1, "longjmp with 0 comes back as 1");
}

CHAR8 gLastLine[64];
VOID KeepLine(const CHAR8 *Line) {
  UINTN I = 0;
  for (; Line[I] != 0 && I + 1 < sizeof gLastLine; I++) gLastLine[I] = Line[I];
  gLastLine[I] = 0;
}

// The streams gather characters and give the sink whole lines without the newline, so the text is
// compared without one.
VOID TestStreams() {
  UefiSetLogSink(KeepLine);
  fprintf(stderr, "diagnostic %d\n", 42);
  Check(strcmp(gLastLine, "diagnostic 42") == 0, "stderr reaches the log sink a line at a time");
  fputs("partial", stdout);
  Check(strcmp(gLastLine, "diagnostic 42") == 0, "a partial line waits");
  fflush(stdout);
  Check(strcmp(gLastLine, "partial") == 0, "fflush hands a partial line over");
  UefiSetLogSink(NULL);
}

// Subtraction is enough for the values sorted here, -8 to 9, whose differences cannot overflow an
// int.
int CompareInts(const void *A, const void *B) { return *(const int *)A - *(const int *)B; }

VOID TestNumbers() {
  char *End = NULL;
  Check(strtod("3.25e2xyz", &End) == 325.0 && strcmp(End, "xyz") == 0, "strtod parses and stops");
  Check(strtol("-0x1f", NULL, 0) == -31 && strtoul("777", NULL, 8) == 511, "strtol and strtoul");
  char Text[96];
  int Length = snprintf(Text, sizeof Text, "%d|%5s|%-4x|%.3f|%g|%c|%lld", -12, "ab", 255, 3.14159, 0.5, 'z',
                        -9000000000LL);
  Check(Length == 38 && strcmp(Text, "-12|   ab|ff  |3.142|0.5|z|-9000000000") == 0, "snprintf formats");
  // Three characters and the terminator fit in 4 bytes, but the result is the full length, 6.
  Check(snprintf(Text, 4, "%s", "abcdef") == 6 && strcmp(Text, "abc") == 0, "snprintf cuts and counts");
  int Values[] = {5, -3, 9, 0, 2, 2, -8};
  qsort(Values, 7, sizeof(int), CompareInts);
  BOOLEAN Sorted = TRUE;
  for (int I = 1; I < 7; I++) Sorted = Sorted && Values[I - 1] <= Values[I];
  Check(Sorted, "qsort sorts");
  Check(fabs(sin(M_PI / 2) - 1) < 1e-15 && fabs(cos(M_PI)) - 1 < 1e-15 && pow(2, 10) == 1024,
        "sin, cos and pow");
  // floorf must round down, not toward zero: -1.5 gives -2.
  Check(sqrt(2.0) * sqrt(2.0) - 2 < 1e-15 && floorf(-1.5f) == -2 && ceilf(1.25f) == 2 && fmod(7.5, 2) == 1.5,
        "sqrt, floor, ceil and fmod");
  Check(fabs(atan2(1, 1) - M_PI / 4) < 1e-15 && fabs(exp(log(10.0)) - 10) < 1e-13, "atan2, exp and log");
  Check(fopen("anything", "rb") == NULL, "there are no files to open");
}

// A 3 x 2 RGBA PNG: red, green, blue; white at alpha 128, clear, opaque grey-blue.
const UINT8 kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D, 0x74, 0x66, 0x1A, 0x00,
    0x00, 0x00, 0x1C, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x0C, 0x19,
    0xFE, 0x03, 0xC9, 0xFF, 0xFF, 0x1B, 0x18, 0x80, 0x40, 0x40, 0xC1, 0xE0, 0x3F, 0x00, 0x99, 0x06, 0x0A,
    0xD7, 0x00, 0x0C, 0xA1, 0xF4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The decoder is chosen from the stream and belongs to this function, which deletes it after use.
// FALSE means either that no decoder took the data or that decoding failed.
BOOLEAN DecodePng(const UINT8 *Data, UINT32 Size, CGfxBitmap *Out) {
  CGfxMemoryStream Stream(Data, Size);
  CGfxImageDecoder *Decoder = GfxFindRegisteredDecoder(&Stream);
  if (Decoder == NULL) return FALSE;
  BOOLEAN Ok = Decoder->Decode(&Stream, Out, GfxConfigARGB8888, GfxDecodePixels);
  delete Decoder;
  return Ok;
}

VOID TestStack() {
  CGfxBitmap Image;
  // Premultiplied means that each colour is scaled by alpha: white, 255, at alpha 128 becomes 128,
  // so all four bytes are 0x80. The clear pixel becomes 0.
  Check(DecodePng(kPng, sizeof kPng, &Image) && Image.Width() == 3 && Image.Height() == 2 &&
            Image.GetPixel(0, 0) == 0xFFFF0000 && Image.GetPixel(2, 0) == 0xFF0000FF &&
            Image.GetPixel(0, 1) == 0x80808080 && Image.GetPixel(1, 1) == 0,
        "a PNG decodes to premultiplied pixels");
  UINT8 Damaged[sizeof kPng];
  memcpy(Damaged, kPng, sizeof kPng);
  Damaged[45] ^= 0x55;  // inside the compressed data: libpng reports it and jumps back
  CGfxBitmap Refused;
  Check(!DecodePng(Damaged, sizeof Damaged, &Refused) && Refused.IsNull(), "a damaged PNG is refused");
  Check(!DecodePng(kPng, 60, &Refused), "a truncated PNG is refused");

  CGfxTypeface *Face = CGfxTypeface::GetDefault();
  CGfxGlyphMetrics Metrics = {};
  // Glyph index 0 stands for a missing glyph, so a font without the letter would fail here.
  Check(Face != NULL && Face->GetGlyphMetrics('A', 20, &Metrics) && Metrics.GlyphIndex != 0 && Metrics.AdvanceX > 0,
        "the built-in font has the letter A");

  CGfxBitmap Target;
  BOOLEAN Drawn = Target.SetConfig(GfxConfigARGB8888, 40, 30) && Target.AllocPixels();
  CGfxCanvas *Canvas = Drawn ? CGfxCanvas::Create(&Target) : NULL;
  if (Canvas != NULL) {
    Target.EraseColor(0xFF000000);
    CGfxPaint Paint;
    Paint.SetColor(0xFF20C040);
    // The rectangle spans x 10 to 30 and y 5 to 25: pixel (20, 15) lies inside and takes the fill,
    // (5, 2) lies outside and keeps the black from EraseColor.
    Canvas->DrawRectCoords(10, 5, 30, 25, Paint);
    Paint.SetAntiAlias(TRUE);
    Paint.SetTextSize(12);
    Paint.SetColor(0xFFFFFFFF);
    Canvas->DrawText(u"Hi", 2, 0, 28, Paint);
    delete Canvas;
  }
  Check(Canvas != NULL && Target.GetPixel(20, 15) == 0xFF20C040 && Target.GetPixel(5, 2) == 0xFF000000,
        "cairo fills a rectangle");
  CGfxTypeface::ResetDefault();
}

// Hex must have exactly 2 * Size lower-case digits. A shorter string fails at its terminator,
// which equals no digit, so nothing past it is read; a longer one fails the last test.
BOOLEAN SameHex(const UINT8 *Bytes, UINTN Size, const CHAR8 *Hex) {
  static const CHAR8 Digits[] = "0123456789abcdef";
  for (UINTN I = 0; I < Size; I++)
    if (Hex[2 * I] != Digits[Bytes[I] >> 4] || Hex[2 * I + 1] != Digits[Bytes[I] & 15]) return FALSE;
  return Hex[2 * Size] == 0;
}

// The engine's hashing takes its buffers from the engine's own library base.
VOID TestHashes(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  Check(!EFI_ERROR(DriverLibConstructor(ImageHandle, SystemTable)), "the engine's library base starts");
  UINT8 Digest[SHA256_DIGEST_SIZE];
  Check(!EFI_ERROR(Sha256("abc", 3, Digest)) &&
            SameHex(Digest, sizeof Digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"),
        "SHA-256 of \"abc\"");
  UINT8 Key[32];
  Check(!EFI_ERROR(Pbkdf2HmacSha256("password", 8, "salt", 4, 4096, Key, sizeof Key)) &&
            SameHex(Key, sizeof Key, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"),
        "PBKDF2-HMAC-SHA256, 4096 rounds");
  // A stored password as the simulator's driver makes it: the same bytes.
  const UINT8 Salt[PASSWORD_SALT_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
  UINT8 Stored[PASSWORD_FIELD_SIZE];
  // The salt is fixed so that the result can be compared with a constant. The digest is read after
  // the first PASSWORD_SALT_SIZE bytes of the field.
  Check(!EFI_ERROR(HashPasswordText((const CHAR16 *)u"secret7", PASSWORD_MAX_CHARS, Salt, Stored, sizeof Stored)) &&
            SameHex(Stored + PASSWORD_SALT_SIZE, SHA256_DIGEST_SIZE,
                    "ad628f7d0afd96a49fded40a37f349a794658605200dffc66d4d268306063a8c"),
        "a stored password");
  DriverLibDestructor();
}

}  // namespace

// If the toolkit does not start, its error is returned and no test runs. One failed check is
// enough to turn the result into EFI_ABORTED.
extern "C" EFI_STATUS EFIAPI X900ImageMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  EFI_STATUS Status = ToolkitInitialize(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) return Status;
  TestHeap();
  TestJumps();
  TestNumbers();
  TestStreams();
  TestStack();
  TestHashes(ImageHandle, SystemTable);
  ToolkitShutdown();
  TestPrint("x900crttest: %d passed, %d failed\n", (int)gTest.Passed, (int)gTest.Failed);
  return gTest.Failed == 0 ? EFI_SUCCESS : EFI_ABORTED;
}

#include "SetupGuids.h"
#include "engine/core/Print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class... A>
std::u16string P(const char16_t *Format, A... Args) {
  CHAR16 Buffer[128];
  UINTN N = PrintToBuffer(Buffer, 128, Format, Args...);
  EXPECT_EQ(N, std::char_traits<char16_t>::length(Buffer));
  return std::u16string(Buffer);
}

template <class... A>
std::string A8(const char *Format, A... Args) {
  CHAR8 Buffer[128];
  UINTN N = AsciiPrintToBuffer(Buffer, 128, Format, Args...);
  EXPECT_EQ(N, std::char_traits<char>::length(Buffer));
  return std::string(Buffer);
}

const EFI_GUID kGuid = SETUP_DRIVER_FILE_GUID;

struct Row {
  std::u16string Want;
  std::u16string Got;
};

TEST(PrintToBuffer, EveryDirective) {
  const std::vector<Row> Rows = {
      {u"plain text", P(u"plain text")},
      {u"42 -7 0", P(u"%d %d %d", 42, -7, 0)},
      {u"-2147483648", P(u"%d", (int)0x80000000)},
      {u"4294967295", P(u"%u", 0xFFFFFFFFu)},
      {u"-9223372036854775808", P(u"%ld", (INT64)0x8000000000000000ULL)},
      {u"18446744073709551615", P(u"%lu", ~0ULL)},
      {u"ff FF", P(u"%x %X", 0xFFu, 0xFFu)},
      {u"0a", P(u"%02x", 0xAu)},
      {u"abc", P(u"%02x", 0xABCu)},  // a width never cuts a number
      {u"00FF", P(u"%04X", 0xFFu)},
      {u"DEADBEEF 0000BEEF", P(u"%08X %08X", 0xDEADBEEFu, 0xBEEFu)},
      {u"123456789ABCDEF0", P(u"%lX", 0x123456789ABCDEF0ULL)},
      {u"   42|42   |-0042", P(u"%5d|%-5d|%05d", 42, 42, -42)},
      {u"  abc|abc  ", P(u"%5s|%-5s", u"abc", u"abc")},
      {u"[Setup]", P(u"[%s]", u"Setup")},
      {u"wide ascii", P(u"%S %a", u"wide", "ascii")},
      {u"(null)", P(u"%s", (const CHAR16 *)nullptr)},
      {u"ab", P(u"%.2s", u"abcdef")},
      {u"x", P(u"%c", 'x')},
      {u"065E4AC0-0FD2-4DD9-933F-EEF8714E4129", P(u"%g", &kGuid)},
      {u"Success", P(u"%r", EFI_SUCCESS)},
      {u"Invalid Parameter", P(u"%r", EFI_INVALID_PARAMETER)},
      {u"Not Found", P(u"%r", EFI_NOT_FOUND)},
      {u"Buffer Too Small", P(u"%r", EFI_BUFFER_TOO_SMALL)},
      {u"Out of Resources", P(u"%r", EFI_OUT_OF_RESOURCES)},
      {u"Volume Corrupt", P(u"%r", EFI_VOLUME_CORRUPTED)},
      {u"HTTP Error", P(u"%r", EFI_HTTP_ERROR)},
      {u"Warning Buffer Too Small", P(u"%r", EFI_WARN_BUFFER_TOO_SMALL)},
      {u"0x0000000088000001", P(u"%r", EFI_CMOS_FAILURE_STATUS)},
      {u"0x800000000000001D", P(u"%r", ENCODE_ERROR(29))},
      {u"100%", P(u"100%%")},
      {u"%q stays", P(u"%q stays")},
      {u"ends with %", P(u"ends with %")},
      {u"Boot000A", P(u"Boot%04X", 10u)},
      {u"HD(Part2,Sig0012ABCD)", P(u"HD(Part%d,Sig%08X)", 2, 0x12ABCDu)},
      {u"   7", P(u"%*d", 4, 7)},
  };
  for (size_t I = 0; I < Rows.size(); I++) EXPECT_EQ(Rows[I].Got, Rows[I].Want) << "row " << I;
}

TEST(PrintToBuffer, AsciiVariantReadsAsciiStringsAndNarrowsWideOnes) {
  EXPECT_EQ(A8("%s=%r", "Status", EFI_NOT_READY), "Status=Not Ready");
  EXPECT_EQ(A8("%S", u"Gr\u00FC\u00DFe"), "Gr??e");
  EXPECT_EQ(A8("%g", &kGuid), "065E4AC0-0FD2-4DD9-933F-EEF8714E4129");
  EXPECT_EQ(A8("%a %d", "n", 5), "n 5");
}

// A buffer with guard characters after Size, to show nothing is written past it.
struct Guarded {
  CHAR16 Buffer[16];
  Guarded() {
    for (CHAR16 &C : Buffer) C = u'#';
  }
  std::u16string Text() const { return std::u16string(Buffer); }
};

TEST(PrintToBuffer, NeverWritesPastSize) {
  struct Case {
    UINTN Size;
    std::u16string Want;
    UINTN (*Print)(CHAR16 *Buffer, UINTN Size);
  };
  const Case Cases[] = {
      // room for the terminator only
      {1, u"", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"abc"); }},
      // exact fit
      {4, u"abc", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"abc"); }},
      {4, u"abc", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"abcdef"); }},
      // cut inside a directive
      {3, u"00", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"%08X", 0xABu); }},
      {5, u"Inva", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"%r", EFI_INVALID_PARAMETER); }},
      {6, u"065E4", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"%g", &kGuid); }},
      {3, u"  ", [](CHAR16 *B, UINTN S) { return PrintToBuffer(B, S, u"%10s", u"x"); }},
  };
  for (const Case &C : Cases) {
    Guarded G;
    EXPECT_EQ(C.Print(G.Buffer, C.Size), C.Want.size()) << "size " << C.Size;
    EXPECT_EQ(G.Text(), C.Want);
    for (UINTN I = C.Size; I < 16; I++) EXPECT_EQ(G.Buffer[I], u'#') << "size " << C.Size << " index " << I;
  }
}

TEST(PrintToBuffer, SizeZeroMeansNoLimitAndNullBufferWritesNothing) {
  Guarded G;
  EXPECT_EQ(PrintToBuffer(G.Buffer, 0, u"%d-%d", 12345, 678), 9u);
  EXPECT_EQ(G.Text(), u"12345-678");
  EXPECT_EQ(PrintToBuffer(nullptr, 10, u"abc"), 0u);
  EXPECT_EQ(PrintToBuffer(G.Buffer, 10, nullptr), 0u);
  EXPECT_EQ(G.Buffer[0], 0);
}

TEST(PrintToBuffer, LengthCountsTheWholeText) {
  EXPECT_EQ(PrintLength(u"Driver At Handle %lx", 0x1234ULL), 21u);
  EXPECT_EQ(AsciiPrintLength("%r", EFI_NOT_FOUND), 9u);
  EXPECT_EQ(PrintLength(u""), 0u);
}

// The va_list forms work from an EFIAPI variadic caller, as the debug log uses them.
UINTN EFIAPI Forward(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  UINTN N = VPrintToBuffer(Buffer, Size, Format, Marker);
  VA_END(Marker);
  return N;
}

UINTN EFIAPI ForwardAsciiEx(CHAR8 *Buffer, UINTN Size, UINTN *Full, const CHAR8 *Format, ...) {
  VA_LIST Marker;
  VA_START(Marker, Format);
  UINTN N = AsciiVPrintToBufferEx(Buffer, Size, Format, Marker, Full);
  VA_END(Marker);
  return N;
}

TEST(PrintToBuffer, VaListFormsTakeTheCallersArguments) {
  CHAR16 Wide[32];
  EXPECT_EQ(Forward(Wide, 32, u"%s %d %r", u"x", 3, EFI_ABORTED), 11u);
  EXPECT_EQ(std::u16string(Wide), u"x 3 Aborted");

  CHAR8 Small[4];
  UINTN Full = 0;
  EXPECT_EQ(ForwardAsciiEx(Small, sizeof Small, &Full, "%s", "overflowing"), 3u);
  EXPECT_EQ(std::string(Small), "ove");
  EXPECT_EQ(Full, 11u);
}

}  // namespace

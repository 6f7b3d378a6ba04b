/*
 * Tests the simulated display through its Graphics Output Protocol: mode queries and switches, Blt
 * in its four operations, the EDID and device path, and installing and removing the display. The
 * fixture installs a display before each of its tests, which then draw through Blt and compare the
 * frame memory itself. Tests that copy from the screen first paint coordinates into the pixels, so
 * a wrong offset shows up as a wrong value. The frame generation is a second witness: it grows
 * after a fill and stays the same after a read or a refused call.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "ConsoleFixture.h"
#include "core/Pool.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/EdidActive.h"
#include "efi/protocols/EdidDiscovered.h"

namespace {

using BltPixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// Builds a pixel by copying bytes, which keeps it the same as the integer later read from the
// frame. 0x00FF0000 becomes blue 0, green 0, red 0xFF on a little-endian machine.
BltPixel Colour(uint32_t V) {
  BltPixel P;
  std::memcpy(&P, &V, sizeof P);
  return P;
}

class DisplayTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Gop = InstallGop();
    ASSERT_NE(Gop, nullptr);
  }

  // Gives every pixel a distinct value, so a copy from the wrong place shows.
  void Paint() {
    host::FrameView F = host::CurrentFrame();
    // The view offers read-only pixels. Casting the const away writes straight into the frame
    // memory, so painting does not depend on the Blt code under test.
    auto *Frame = const_cast<uint32_t *>(F.Pixels);
    // X takes the low 12 bits, enough for widths up to 4096, and Y the bits above. Pixel (300,
    // 200) becomes 200 x 4096 + 300 = 819500. Rows are stepped by PixelsPerScanLine, which can be
    // larger than Width.
    for (uint32_t Y = 0; Y < F.Height; Y++)
      for (uint32_t X = 0; X < F.Width; X++) Frame[Y * F.PixelsPerScanLine + X] = (Y << 12) | X;
  }

  // Returns a copy that later drawing cannot change. It includes any padding at the row ends, so
  // it is indexed by the scan line length and not by the width.
  std::vector<uint32_t> Snapshot() {
    host::FrameView F = host::CurrentFrame();
    return std::vector<uint32_t>(F.Pixels, F.Pixels + size_t(F.PixelsPerScanLine) * F.Height);
  }

  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
};

TEST_F(DisplayTest, InstallsGopEdidAndDevicePathOnOneHandle) {
  EFI_HANDLE Handle = host::DisplayHandle();
  EFI_GUID GopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, EdidGuid = EFI_EDID_ACTIVE_PROTOCOL_GUID,
           DiscoveredGuid = EFI_EDID_DISCOVERED_PROTOCOL_GUID, PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Handle, &GopGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Interface, Gop);
  ASSERT_EQ(Bs->HandleProtocol(Handle, &EdidGuid, &Interface), EFI_SUCCESS);
  auto *Edid = static_cast<EFI_EDID_ACTIVE_PROTOCOL *>(Interface);
  EXPECT_EQ(Edid->SizeOfEdid, 128u);
  EXPECT_EQ(std::vector<uint8_t>(Edid->Edid, Edid->Edid + 128), host::DisplayEdid());
  ASSERT_EQ(Bs->HandleProtocol(Handle, &DiscoveredGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ(static_cast<EFI_EDID_DISCOVERED_PROTOCOL *>(Interface)->SizeOfEdid, 128u);

  ASSERT_EQ(Bs->HandleProtocol(Handle, &PathGuid, &Interface), EFI_SUCCESS);
  auto *Path = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Interface);
  // rfind with start position 0 can match at the very beginning only, which makes this a prefix
  // test.
  EXPECT_EQ(host::DevicePathToText(Path).rfind("PciRoot(0x0)/Pci(0x1,0x0)/", 0), 0u) << host::DevicePathToText(Path);
  // Two steps pass the PciRoot and Pci nodes and reach the third node. It is an ACPI _ADR node
  // with one display: a 4-byte header and one 4-byte value give the length of 8.
  const auto *Adr = NextDevicePathNode(NextDevicePathNode(Path));
  EXPECT_EQ(Adr->Type, ACPI_DEVICE_PATH);
  EXPECT_EQ(Adr->SubType, 0x03);
  EXPECT_EQ(DevicePathNodeLength(Adr), 8u);
  EXPECT_TRUE(IsDevicePathEnd(NextDevicePathNode(Adr)));
}

TEST_F(DisplayTest, ModeRecordDescribesTheFrameBuffer) {
  EXPECT_EQ(Gop->Mode->MaxMode, 6u);
  // Mode 1 is the second entry of the mode list, 800 x 600, and the display starts in it unless
  // the configuration says otherwise.
  EXPECT_EQ(Gop->Mode->Mode, 1u);
  EXPECT_EQ(Gop->Mode->SizeOfInfo, sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION));
  EXPECT_EQ(Gop->Mode->Info->HorizontalResolution, 800u);
  EXPECT_EQ(Gop->Mode->Info->VerticalResolution, 600u);
  EXPECT_EQ(Gop->Mode->Info->PixelFormat, PixelBlueGreenRedReserved8BitPerColor);
  EXPECT_EQ(Gop->Mode->Info->PixelsPerScanLine, 800u);
  host::FrameView F = host::CurrentFrame();
  EXPECT_EQ(Gop->Mode->FrameBufferBase, reinterpret_cast<uintptr_t>(F.Pixels));
  EXPECT_EQ(Gop->Mode->FrameBufferSize, 800u * 600u * 4u);
  EXPECT_EQ(F.Width, 800u);
  EXPECT_EQ(F.Height, 600u);
}

TEST_F(DisplayTest, QueryModeReturnsAPoolBufferPerMode) {
  const host::DisplayResolution Expected[] = {{640, 480}, {800, 600}, {1024, 768},
                                              {1280, 1024}, {1920, 1080}, {3840, 2160}};
  for (UINT32 Mode = 0; Mode < 6; Mode++) {
    UINTN Size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = nullptr;
    ASSERT_EQ(Gop->QueryMode(Gop, Mode, &Size, &Info), EFI_SUCCESS);
    EXPECT_EQ(Size, sizeof *Info);
    EXPECT_EQ(Info->HorizontalResolution, Expected[Mode].Width);
    EXPECT_EQ(Info->VerticalResolution, Expected[Mode].Height);
    EXPECT_EQ(Info->PixelsPerScanLine, Expected[Mode].Width);
    EXPECT_EQ(Info->PixelFormat, PixelBlueGreenRedReserved8BitPerColor);
    // QueryMode allocates the record from the pool and the caller owns it. Without the FreePool
    // below, the count of live blocks at the end of the test would not be zero.
    EXPECT_TRUE(host::IsLivePoolBlock(Info));
    EXPECT_EQ(Bs->FreePool(Info), EFI_SUCCESS);
  }
  UINTN Size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = nullptr;
  // The valid modes are 0 to 5, so 6 is the first one refused. The zero live blocks checked below
  // also show that the refused calls leave no allocation behind.
  EXPECT_EQ(Gop->QueryMode(Gop, 6, &Size, &Info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Gop->QueryMode(Gop, 0, nullptr, &Info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Gop->QueryMode(Gop, 0, &Size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, 0u);
}

TEST_F(DisplayTest, SetModeClearsToBlackAndTraces) {
  // Gives the frame nonzero contents first, so that an all-black frame afterwards must come from
  // SetMode.
  Paint();
  ASSERT_EQ(Gop->SetMode(Gop, 2), EFI_SUCCESS);
  EXPECT_EQ(Gop->Mode->Mode, 2u);
  EXPECT_EQ(Gop->Mode->Info->HorizontalResolution, 1024u);
  EXPECT_EQ(Gop->Mode->FrameBufferSize, 1024u * 768u * 4u);
  std::vector<uint32_t> Frame = Snapshot();
  EXPECT_EQ(Frame.size(), 1024u * 768u);
  EXPECT_TRUE(std::all_of(Frame.begin(), Frame.end(), [](uint32_t P) { return P == 0; }));
  std::vector<std::string> Lines = host::TraceLinesOfKind("display");
  ASSERT_FALSE(Lines.empty());
  EXPECT_NE(Lines.back().find("display mode 1024x768"), std::string::npos) << Lines.back();

  // The same mode again still clears.
  Paint();
  ASSERT_EQ(Gop->SetMode(Gop, 2), EFI_SUCCESS);
  EXPECT_EQ(Pixel(5, 5), 0u);

  // An unknown mode is EFI_UNSUPPORTED here, whereas QueryMode answers EFI_INVALID_PARAMETER. The
  // mode that was set stays in force.
  EXPECT_EQ(Gop->SetMode(Gop, 6), EFI_UNSUPPORTED);
  EXPECT_EQ(Gop->Mode->Mode, 2u);
}

TEST_F(DisplayTest, VideoFillWritesExactlyTheRectangle) {
  BltPixel Red = Colour(0x00FF0000);
  uint64_t Before = host::FrameGeneration();
  // A fill takes its colour from the first pixel of the buffer and ignores the source position, so
  // 999, 999 does no harm. The rectangle covers X 10 to 39 and Y 20 to 23, and the checks below
  // look just inside and just outside these edges.
  ASSERT_EQ(Gop->Blt(Gop, &Red, EfiBltVideoFill, 999, 999, 10, 20, 30, 4, 0), EFI_SUCCESS);
  EXPECT_GT(host::FrameGeneration(), Before);
  EXPECT_EQ(Pixel(10, 20), 0x00FF0000u);
  EXPECT_EQ(Pixel(39, 23), 0x00FF0000u);
  EXPECT_EQ(Pixel(9, 20), 0u);
  EXPECT_EQ(Pixel(40, 20), 0u);
  EXPECT_EQ(Pixel(10, 19), 0u);
  EXPECT_EQ(Pixel(10, 24), 0u);
  // The whole screen, to the last pixel.
  ASSERT_EQ(Gop->Blt(Gop, &Red, EfiBltVideoFill, 0, 0, 0, 0, 800, 600, 0), EFI_SUCCESS);
  EXPECT_EQ(Pixel(799, 599), 0x00FF0000u);
}

TEST_F(DisplayTest, BufferToVideoHonoursSourceOffsetAndDelta) {
  // A 10 x 5 buffer; a 3 x 2 piece of it from (4, 1) goes to (100, 50).
  std::vector<uint32_t> Buffer(10 * 5);
  // The low part of each value is the pixel's index in the buffer, so a pixel on the screen tells
  // where it came from.
  for (uint32_t I = 0; I < Buffer.size(); I++) Buffer[I] = 0x010000 + I;
  auto *Blt = reinterpret_cast<BltPixel *>(Buffer.data());
  // Delta is the length of a buffer row in bytes: 10 pixels of 4 bytes. The piece starts at index
  // 1 x 10 + 4 = 14, and its second row at 24.
  ASSERT_EQ(Gop->Blt(Gop, Blt, EfiBltBufferToVideo, 4, 1, 100, 50, 3, 2, 10 * 4), EFI_SUCCESS);
  EXPECT_EQ(Pixel(100, 50), 0x010000u + 14);
  EXPECT_EQ(Pixel(102, 50), 0x010000u + 16);
  EXPECT_EQ(Pixel(100, 51), 0x010000u + 24);
  EXPECT_EQ(Pixel(102, 51), 0x010000u + 26);
  EXPECT_EQ(Pixel(103, 50), 0u);
  EXPECT_EQ(Pixel(100, 52), 0u);

  // Delta 0 means rows of Width pixels.
  ASSERT_EQ(Gop->Blt(Gop, Blt, EfiBltBufferToVideo, 0, 0, 0, 0, 5, 2, 0), EFI_SUCCESS);
  // With rows of 5 pixels the second row starts at index 5. Had the earlier row length of 10 been
  // kept, this would be index 10.
  EXPECT_EQ(Pixel(0, 1), 0x010000u + 5);
  EXPECT_EQ(Pixel(4, 1), 0x010000u + 9);
}

TEST_F(DisplayTest, VideoToBufferHonoursDestinationOffsetAndDelta) {
  Paint();
  // The filler marks the buffer pixels that the copy must leave alone.
  std::vector<uint32_t> Buffer(8 * 4, 0xDEAD);
  auto *Blt = reinterpret_cast<BltPixel *>(Buffer.data());
  uint64_t Before = host::FrameGeneration();
  // Source and destination change roles in this direction: (300, 200) is on the screen, (2, 1) is
  // in the buffer, and Delta describes the destination rows. The first pixel lands at index 1 x 8
  // + 2 = 10.
  ASSERT_EQ(Gop->Blt(Gop, Blt, EfiBltVideoToBltBuffer, 300, 200, 2, 1, 3, 2, 8 * 4), EFI_SUCCESS);
  EXPECT_EQ(host::FrameGeneration(), Before);  // reading changes nothing on screen
  EXPECT_EQ(Buffer[1 * 8 + 2], (200u << 12) | 300);
  EXPECT_EQ(Buffer[1 * 8 + 4], (200u << 12) | 302);
  EXPECT_EQ(Buffer[2 * 8 + 2], (201u << 12) | 300);
  EXPECT_EQ(Buffer[1 * 8 + 1], 0xDEADu);
  EXPECT_EQ(Buffer[1 * 8 + 5], 0xDEADu);
  EXPECT_EQ(Buffer[3 * 8 + 2], 0xDEADu);
}

TEST_F(DisplayTest, OverlappingVideoToVideoCopiesAreRight) {
  // The five moves go down-right, up-left, straight down, straight up and to the right. Source and
  // destination overlap in all of them, so a copy that walks in the wrong direction reads pixels
  // it has already overwritten.
  struct Case {
    UINTN SrcX, SrcY, DstX, DstY;
  } Cases[] = {{10, 10, 13, 12}, {13, 12, 10, 10}, {10, 10, 10, 11}, {10, 11, 10, 10}, {10, 10, 12, 10}};
  for (const Case &C : Cases) {
    Paint();
    // The expected values come from this copy, because the copy operation overwrites part of its
    // own source on the screen.
    std::vector<uint32_t> Before = Snapshot();
    const UINTN W = 20, H = 15;
    ASSERT_EQ(Gop->Blt(Gop, nullptr, EfiBltVideoToVideo, C.SrcX, C.SrcY, C.DstX, C.DstY, W, H, 0), EFI_SUCCESS);
    std::vector<uint32_t> After = Snapshot();
    for (UINTN Y = 0; Y < H; Y++)
      for (UINTN X = 0; X < W; X++)
        ASSERT_EQ(After[(C.DstY + Y) * 800 + C.DstX + X], Before[(C.SrcY + Y) * 800 + C.SrcX + X])
            << "from (" << C.SrcX << "," << C.SrcY << ") to (" << C.DstX << "," << C.DstY << ") at " << X << ","
            << Y;
    // Outside the destination nothing moved.
    EXPECT_EQ(After[(C.DstY + H) * 800 + C.DstX + W], Before[(C.DstY + H) * 800 + C.DstX + W]);
  }
}

TEST_F(DisplayTest, RefusedBltsWriteNothing) {
  // The largest UINTN, used to make sums overflow. For a start of 10 and a width of Max - 5 the
  // sum wraps round to 4, which would pass a plain check against the screen width of 800.
  const UINTN Max = ~UINTN(0);
  struct Case {
    const char *Name;
    EFI_GRAPHICS_OUTPUT_BLT_OPERATION Op;
    UINTN SrcX, SrcY, DstX, DstY, W, H;
    bool NullBuffer;
  } Cases[] = {
      {"fill past the right edge", EfiBltVideoFill, 0, 0, 790, 0, 11, 1, false},
      {"fill past the bottom", EfiBltVideoFill, 0, 0, 0, 599, 1, 2, false},
      {"fill with wrapping width", EfiBltVideoFill, 0, 0, 10, 0, Max - 5, 1, false},
      {"fill with wrapping start", EfiBltVideoFill, 0, 0, Max, 0, 2, 1, false},
      {"fill of zero width", EfiBltVideoFill, 0, 0, 0, 0, 0, 1, false},
      {"fill of zero height", EfiBltVideoFill, 0, 0, 0, 0, 1, 0, false},
      {"fill without a buffer", EfiBltVideoFill, 0, 0, 0, 0, 1, 1, true},
      {"write past the right edge", EfiBltBufferToVideo, 0, 0, 800, 0, 1, 1, false},
      {"write past the bottom", EfiBltBufferToVideo, 0, 0, 0, 590, 1, 11, false},
      {"write without a buffer", EfiBltBufferToVideo, 0, 0, 0, 0, 1, 1, true},
      {"read past the edge", EfiBltVideoToBltBuffer, 799, 0, 0, 0, 2, 1, false},
      {"copy from outside", EfiBltVideoToVideo, 0, 595, 0, 0, 1, 6, false},
      {"copy to outside", EfiBltVideoToVideo, 0, 0, 795, 0, 6, 1, false},
      {"copy with wrapping height", EfiBltVideoToVideo, 0, 1, 0, 0, 1, Max, false},
      {"unknown operation", EfiGraphicsOutputBltOperationMax, 0, 0, 0, 0, 1, 1, false},
  };
  Paint();
  const std::vector<uint32_t> Before = Snapshot();
  const uint64_t Generation = host::FrameGeneration();
  // One buffer serves all cases. Its uniform contents show afterwards that the refused read from
  // the screen did not write into it either.
  std::vector<uint32_t> Buffer(16 * 16, 0x123456);
  for (const Case &C : Cases) {
    BltPixel *Blt = C.NullBuffer ? nullptr : reinterpret_cast<BltPixel *>(Buffer.data());
    EXPECT_EQ(Gop->Blt(Gop, Blt, C.Op, C.SrcX, C.SrcY, C.DstX, C.DstY, C.W, C.H, 0), EFI_INVALID_PARAMETER)
        << C.Name;
  }
  EXPECT_TRUE(Snapshot() == Before);
  EXPECT_EQ(host::FrameGeneration(), Generation);
  EXPECT_TRUE(std::all_of(Buffer.begin(), Buffer.end(), [](uint32_t P) { return P == 0x123456; }));
  // Another instance's This is refused too.
  EFI_GRAPHICS_OUTPUT_PROTOCOL Other = *Gop;
  EXPECT_EQ(Gop->Blt(&Other, reinterpret_cast<BltPixel *>(Buffer.data()), EfiBltVideoFill, 0, 0, 0, 0, 1, 1, 0),
            EFI_INVALID_PARAMETER);
}

TEST_F(DisplayTest, ScanLinePaddingIsHonoured) {
  host::DisplayConfig Config;
  Config.ScanLinePadding = 16;
  // Replaces the display that SetUp installed; the old Gop pointer must not be used after this.
  Gop = InstallGop(Config);
  ASSERT_NE(Gop, nullptr);
  EXPECT_EQ(Gop->Mode->Info->PixelsPerScanLine, 816u);
  EXPECT_EQ(Gop->Mode->FrameBufferSize, 816u * 600u * 4u);
  BltPixel White = Colour(0xFFFFFF);
  ASSERT_EQ(Gop->Blt(Gop, &White, EfiBltVideoFill, 0, 0, 0, 1, 800, 1, 0), EFI_SUCCESS);
  host::FrameView F = host::CurrentFrame();
  EXPECT_EQ(F.PixelsPerScanLine, 816u);
  // Row 1 starts at index 816 and its last visible pixel is at 816 + 799. The 16 entries behind it
  // are padding, which a fill of full width has to leave at zero.
  EXPECT_EQ(F.Pixels[816 + 799], 0xFFFFFFu);
  EXPECT_EQ(F.Pixels[816 + 800], 0u);  // padding is not screen
  EXPECT_EQ(F.Pixels[2 * 816], 0u);
}

TEST_F(DisplayTest, UnusableConfigurationsAreRefused) {
  host::DisplayConfig Empty;
  Empty.Modes.clear();
  host::DisplayConfig BadInitial;
  BadInitial.InitialMode = 6;
  host::DisplayConfig BadNative;
  BadNative.NativeMode = 9;
  host::DisplayConfig ZeroSize;
  ZeroSize.Modes = {{0, 480}};
  // The list now has a single mode. Both indices are set to it so that the zero width is the one
  // thing left to refuse.
  ZeroSize.InitialMode = ZeroSize.NativeMode = 0;
  for (const host::DisplayConfig *C : {&Empty, &BadInitial, &BadNative, &ZeroSize}) {
    EXPECT_EQ(host::InstallDisplay(*C), nullptr);
    // SetUp had installed a working display, so this also shows that a refused configuration does
    // not leave the previous display in place.
    EXPECT_EQ(host::DisplayGop(), nullptr);
    EXPECT_EQ(host::CurrentFrame().Pixels, nullptr);
  }
}

TEST_F(DisplayTest, UninstallRemovesTheProtocols) {
  // Fetched before the removal, so that the old handle itself can be asked for the protocol
  // afterwards.
  EFI_HANDLE Handle = host::DisplayHandle();
  ASSERT_EQ(host::UninstallDisplay(), EFI_SUCCESS);
  EFI_GUID GopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  EXPECT_TRUE(EFI_ERROR(Bs->HandleProtocol(Handle, &GopGuid, &Interface)));
  EXPECT_EQ(host::DisplayGop(), nullptr);
  EXPECT_EQ(host::CurrentFrame().Pixels, nullptr);
  EXPECT_TRUE(host::DisplayEdid().empty());
  EXPECT_EQ(host::UninstallDisplay(), EFI_NOT_FOUND);
}

TEST_F(DisplayTest, InstallingAgainReplacesTheDisplay) {
  EFI_HANDLE First = host::DisplayHandle();
  host::DisplayConfig Small;
  Small.InitialMode = 0;
  ASSERT_NE(host::InstallDisplay(Small), nullptr);
  EFI_GUID GopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  // The earlier handle must lose its protocol; otherwise a search for Graphics Output would find
  // two displays.
  EXPECT_TRUE(EFI_ERROR(Bs->HandleProtocol(First, &GopGuid, &Interface)));
  EXPECT_EQ(host::CurrentFrame().Width, 640u);
}

// A display left installed when its machine ends is forgotten by the next install.
TEST(DisplayLifetime, ADisplayOfAnEndedMachineIsForgotten) {
  {
    host::Machine First(host::MachineConfig{});
    ASSERT_NE(host::InstallDisplay(), nullptr);
  }
  host::Machine Second(host::MachineConfig{});
  EFI_HANDLE Handle = host::InstallDisplay();
  ASSERT_NE(Handle, nullptr);
  // One handle, the new one: the display of the first machine was never uninstalled and must not
  // be counted here.
  EXPECT_EQ(host::HandlesWithProtocol(EFI_GUID(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID)).size(), 1u);
  EXPECT_EQ(host::UninstallDisplay(), EFI_SUCCESS);
}

}  // namespace

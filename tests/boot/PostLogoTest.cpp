// The boot logo hook's own handlers on a simulated screen: the OEM badges
// drawn where they ask, a badge that cannot be drawn keeping the prompt and
// the boot graphics table away, and the high-resolution logo only on screens
// of its class.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "boot/BoardHooks.h"
#include "console/Display.h"
#include "core/Trace.h"
#include "core/Variables.h"
#include "efi/protocols/OemBadging.h"
#include "hii/HiiServices.h"
#include "textui/Console.h"
#include "textui/PostImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit BMP of W x H pixels of one colour.
Bytes SolidBmp(uint32_t W, uint32_t H, uint32_t Rgb) {
  uint32_t Row = (W * 3 + 3) / 4 * 4, Size = 54 + Row * H;
  Bytes B(Size, 0);
  auto Put = [&](size_t At, uint32_t V, int N) {
    for (int I = 0; I < N; I++) B[At + I] = uint8_t(V >> (8 * I));
  };
  B[0] = 'B', B[1] = 'M';
  Put(2, Size, 4), Put(10, 54, 4), Put(14, 40, 4), Put(18, W, 4), Put(22, H, 4), Put(26, 1, 2), Put(28, 24, 2);
  for (uint32_t Y = 0; Y < H; Y++)
    for (uint32_t X = 0; X < W; X++) Put(54 + Y * Row + X * 3, Rgb, 3);
  return B;
}

struct Badge {
  Bytes Image;
  EFI_BADGING_DISPLAY_ATTRIBUTE Attribute;
  UINTN X, Y;
};

// An OEM Badging instance handing out its badges in turn; the caller frees
// each image, as the protocol says.
struct BadgingDriver {
  EFI_OEM_BADGING_PROTOCOL Protocol{GetImage};
  std::vector<Badge> Badges;
  static BadgingDriver *&Self() {
    static BadgingDriver *P = nullptr;
    return P;
  }
  static EFI_STATUS EFIAPI GetImage(EFI_OEM_BADGING_PROTOCOL *, UINT32 *Instance, EFI_BADGING_FORMAT *Format,
                                    UINT8 **Data, UINTN *Size, EFI_BADGING_DISPLAY_ATTRIBUTE *Attribute, UINTN *X,
                                    UINTN *Y) {
    BadgingDriver &D = *Self();
    if (*Instance >= D.Badges.size()) return EFI_NOT_FOUND;
    const Badge &B = D.Badges[(*Instance)++];
    *Format = EfiBadgingFormatBMP;
    *Data = (UINT8 *)AllocateCopyPool(B.Image.size(), B.Image.data());
    *Size = B.Image.size();
    *Attribute = B.Attribute;
    *X = B.X;
    *Y = B.Y;
    return EFI_SUCCESS;
  }
};

class PostLogoTest : public BootTest {
 protected:
  void Screen(uint32_t W, uint32_t H) {
    host::DisplayConfig C;
    C.Modes = {{W, H}};
    C.InitialMode = 0;
    C.NativeMode = 0;
    ASSERT_NE(host::InstallDisplay(C), nullptr);
    LocateGraphicsOutput();
  }
  void Install(BadgingDriver &D) {
    BadgingDriver::Self() = &D;
    EFI_HANDLE Handle = nullptr;
    EFI_GUID Guid = EFI_OEM_BADGING_PROTOCOL_GUID;
    ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &D.Protocol), EFI_SUCCESS);
  }
  static uint32_t Pixel(uint32_t X, uint32_t Y) {
    host::FrameView F = host::CurrentFrame();
    return F.Pixels[size_t(Y) * F.PixelsPerScanLine + X] & 0xFFFFFF;
  }
  // A debug-log line since trace line From.
  static bool Logged(const std::string &Text, size_t From) {
    const std::vector<std::string> &Lines = host::TraceLines();
    for (size_t I = From; I < Lines.size(); I++)
      if (Lines[I].find(Text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(PostLogoTest, BadgesAreDrawnWhereTheyAsk) {
  Screen(800, 600);
  BadgingDriver D;
  D.Badges = {{SolidBmp(10, 10, 0xFF0000), IMAGE_POSITION_LEFT_TOP, 0, 0},
              {SolidBmp(20, 10, 0x00FF00), IMAGE_POSITION_RIGHT_BOTTOM, 0, 0},
              {SolidBmp(8, 8, 0x0000FF), 9, 300, 200}};
  Install(D);
  ShowBootLogoAndPrompt();
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(9, 9), 0xFF0000u);
  EXPECT_EQ(Pixel(799, 599), 0x00FF00u);
  EXPECT_EQ(Pixel(780, 590), 0x00FF00u);
  EXPECT_EQ(Pixel(779, 590), 0u);
  EXPECT_EQ(Pixel(300, 200), 0x0000FFu);
  EXPECT_EQ(Pixel(307, 207), 0x0000FFu);
  EXPECT_EQ(Pixel(308, 208), 0u);
}

TEST_F(PostLogoTest, ABadgeThatCannotBeDrawnKeepsThePromptAway) {
  Screen(800, 600);
  ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  for (bool Broken : {false, true}) {
    BadgingDriver D;
    D.Badges = {{SolidBmp(10, 10, 0xFF0000), IMAGE_POSITION_LEFT_TOP, 0, 0}};
    if (Broken) D.Badges.push_back({Bytes{'B', 'M', 1, 2, 3}, IMAGE_POSITION_CENTRE, 0, 0});
    Install(D);
    host::HostSetVariable(u"SIBoardItemControl", BOARD_ITEM_CONTROL_VARIABLE_GUID, 7, Bytes{0, 0, 0, 0, 0, 0, 0, 1});
    size_t From = host::TraceLines().size();
    ShowBootLogoAndPrompt();
    EXPECT_EQ(Logged("POST prompt", From), !Broken) << Broken;
  }
}

TEST_F(PostLogoTest, ThePromptNeedsTheBoardsSwitchAndAScreenBelowTheHighResolutionClass) {
  ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  struct Case {
    uint32_t W, H;
    std::vector<uint8_t> Items;  // SIBoardItemControl; empty: absent
    bool Prompt;
  } Cases[] = {
      {800, 600, {0, 0, 0, 0, 0, 0, 0, 1}, true},
      {800, 600, {0, 0, 0, 0, 0, 0, 0, 0}, false},
      {800, 600, {0, 0, 0, 0, 0, 0, 0}, false},  // too short for byte 7
      {800, 600, {}, false},
      {3840, 1080, {0, 0, 0, 0, 0, 0, 0, 1}, false},
      {1920, 2160, {0, 0, 0, 0, 0, 0, 0, 1}, false},
      {3839, 2159, {0, 0, 0, 0, 0, 0, 0, 1}, true},
  };
  for (const Case &C : Cases) {
    Screen(C.W, C.H);
    host::HostDeleteVariable(u"SIBoardItemControl", BOARD_ITEM_CONTROL_VARIABLE_GUID);
    if (!C.Items.empty()) host::HostSetVariable(u"SIBoardItemControl", BOARD_ITEM_CONTROL_VARIABLE_GUID, 7, C.Items);
    size_t From = host::TraceLines().size();
    ShowBootLogoAndPrompt();
    EXPECT_EQ(Logged("POST prompt", From), C.Prompt) << C.W << "x" << C.H << " items " << C.Items.size();
    // Boot launch compares the screen with the one the logo left.
    EXPECT_EQ(gPostImage.LastDrawWidth, C.W);
    EXPECT_EQ(gPostImage.LastDrawHeight, C.H);
  }
}

}  // namespace

// Where the toolkit's demo scene (DemoScene.h) puts things, so tests can
// check the screen of the simulator and of the driver under QEMU. Colours are
// 0x00RRGGBB as the frame buffer holds them. Freestanding: the driver built
// for real firmware draws the same scene.
#pragma once
#include <stdint.h>

namespace sim {
namespace demo {

struct Box {
  int32_t X, Y, W, H;
};

constexpr uint32_t kScreenWidth = 1024, kScreenHeight = 768;
constexpr uint32_t kBackground = 0x1E2A38;
constexpr Box kTitle = {0, 0, 1024, 72};
constexpr uint32_t kTitleColour = 0x2F4A6A;

// The tiles and the frame around the focused one (the first at the start).
constexpr int kTileCount = 4;
constexpr Box kTiles[kTileCount] = {{64, 120, 200, 120}, {304, 120, 200, 120}, {544, 120, 200, 120},
                                    {784, 120, 200, 120}};
constexpr uint32_t kTileColours[kTileCount] = {0xD04040, 0x40A050, 0x4070D0, 0xE0A030};
constexpr int32_t kFocusMargin = 8;
constexpr uint32_t kFocusColour = 0xFFE060;

// White at element alpha 128, partly over an opaque block.
constexpr Box kTranslucent = {64, 300, 180, 120};
constexpr uint32_t kTranslucentColour = 0xFFFFFF;
constexpr uint8_t kTranslucentAlpha = 128;
constexpr Box kUnderTranslucent = {164, 330, 140, 60};
constexpr uint32_t kUnderColour = 0x40A050;

// A bar turned about its middle; Up and Down turn it by kTurnStep degrees.
constexpr Box kTurned = {384, 338, 180, 44};
constexpr uint32_t kTurnedColour = 0x30C0C0;
constexpr int32_t kTurnedStartDegrees = 30, kTurnStep = 15;

// A clipping window and its child, which lies partly outside it (the
// child's position is relative to the window).
constexpr Box kClipWindow = {704, 300, 160, 120};
constexpr uint32_t kClipWindowColour = 0x2A3A4C;
constexpr Box kClippedChild = {80, 60, 160, 120};
constexpr uint32_t kClippedColour = 0xC050C0;

// A composite group drawn at one alpha: its two opaque children overlap, and
// the overlap shows only the upper one, blended once.
constexpr Box kGroup = {64, 500, 260, 140};
constexpr uint8_t kGroupAlpha = 160;
constexpr Box kGroupLower = {0, 0, 160, 100};
constexpr uint32_t kGroupLowerColour = 0xE08030;
constexpr Box kGroupUpper = {100, 40, 160, 100};
constexpr uint32_t kGroupUpperColour = 0x3070E0;

// Four equal vertical bands, and the same through a greyscale matrix.
constexpr Box kBands = {384, 500, 240, 60};
constexpr Box kGreyBands = {384, 580, 240, 60};
constexpr uint32_t kBandColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
// Luma weights of the greyscale matrix.
constexpr float kGreyWeights[3] = {0.299f, 0.587f, 0.114f};

// The bar the timer turns by kSpinStep degrees every kSpinPeriodMs.
constexpr Box kSpinner = {754, 558, 160, 24};
constexpr int32_t kSpinPeriodMs = 40, kSpinStep = 6;

constexpr int kPageCount = 4;

// Page 2. The button's fill in its three states.
constexpr Box kButton = {64, 140, 260, 90};
constexpr uint32_t kButtonColour = 0x3A5A80, kButtonHoverColour = 0x5A8AC8, kButtonPressedColour = 0xE0A030;
// The strip inside its clipping window: a first band of its own colour,
// then bands of two alternating colours.
constexpr Box kStripWindow = {384, 140, 576, 120};
constexpr int32_t kStripWidth = 2000, kFirstBandWidth = 400, kBandWidth = 100;
constexpr uint32_t kFirstBandColour = 0xE04040, kBandColours2[2] = {0x50606C, 0x3C7A9A};
// The easing curve's plot and the track its marker runs along, one run of
// kEaseRunMs each way (out and back), eased by t (2 - t).
constexpr Box kCurve = {64, 330, 300, 300};
constexpr Box kTrack = {404, 420, 556, 40};
constexpr int32_t kMarkerSize = 40;
constexpr uint32_t kMarkerColour = 0xFF4080, kTrackColour = 0x2A3A4C, kCurveColour = 0xF0F0F0;
constexpr int32_t kEaseRunMs = 2000;

// Page 3: texts.
constexpr Box kParagraph = {64, 110, 440, 250};
constexpr Box kCentred = {560, 110, 400, 60};
constexpr Box kRightAligned = {560, 190, 400, 60};
constexpr Box kShadowed = {560, 270, 400, 80};
constexpr uint32_t kTextPanelColour = 0x2A3A4C;
// The escape colours the paragraph uses (codes 31, 32 and 44).
constexpr uint32_t kEscapeRed = 0xFF0037, kEscapeGreen = 0x178918, kEscapeYellow = 0xFFFF10;
// Images: by name, by key, by id; each tile shows its image stretched.
constexpr Box kImageTiles[3] = {{64, 430, 240, 180}, {392, 430, 240, 180}, {720, 430, 240, 180}};
constexpr const char *kDemoImageName = "file://x900-demo.png";
constexpr uint32_t kDemoImageId = 4242;
// Each image is two colours: left half, right half.
constexpr uint32_t kImageColours[3][2] = {{0x2060E0, 0xF0D020}, {0x20A040, 0xFFFFFF}, {0xC02020, 0x202020}};

// Page 4: the widget gallery. A grid of controls, one column per state,
// over one page container, and a row of live controls in a list box.
constexpr int kGalleryPage = 3;
constexpr int kGalleryStates = 4;  // normal, focused, hover, disabled
constexpr int kGalleryRows = 5;    // label, button, number, password, switch
constexpr int32_t kGalleryColumnX[kGalleryStates] = {224, 424, 624, 824};
constexpr int32_t kGalleryRowY[kGalleryRows] = {128, 186, 244, 302, 360};
constexpr int32_t kGalleryCellW = 176, kGalleryCellH = 44, kGallerySwitchH = 36;
// Each state's background of the label and button cells, and text colours.
constexpr uint32_t kGalleryBackgrounds[kGalleryStates] = {0x2A3A4C, 0x3A5A80, 0x34506C, 0x222C36};
constexpr uint32_t kGalleryTexts[kGalleryStates] = {0xE0E8F0, 0xFFE060, 0x80D0FF, 0x708090};
// The switch's track images by id in the toolkit's package: on and off in
// each state (normal, focused, hover, disabled), one colour each.
constexpr uint32_t kSwitchImageIds[kGalleryStates][2] = {{4300, 4301}, {4302, 4303}, {4304, 4305}, {4306, 4307}};
constexpr uint32_t kSwitchColours[kGalleryStates][2] = {
    {0x30A050, 0x56606A}, {0x50D070, 0x7A8590}, {0x40B860, 0x66707A}, {0x2A4A34, 0x3A4046}};
// The live row: a list box holding two buttons, a number field and a switch,
// the focus moving among them by Left and Right; a status line below tells
// what they reported.
constexpr Box kGalleryLiveBox = {64, 452, 896, 64};
constexpr Box kGalleryLive[4] = {{16, 10, 176, 44}, {224, 10, 176, 44}, {432, 10, 176, 36}, {640, 10, 176, 44}};
constexpr int32_t kGalleryLiveGap = 32;
constexpr Box kGalleryStatus = {64, 548, 896, 44};
constexpr uint32_t kGalleryBoxColour = 0x243242, kGalleryBarColour = 0x30465E;

}  // namespace demo
}  // namespace sim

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

constexpr int kPageCount = 10;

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
// Pages 5-8, the containers: digits 1-9 show a page (but on the gallery,
// whose number field takes them); PgDn and PgUp go on from pages 1-4 only,
// since the containers page with them.
constexpr int kFirstContainerPage = 4;
// Page 5: a list of rows that keys, the wheel and the pointer scroll. The
// rows leave the right edge free for the thumb.
constexpr Box kListBox = {64, 110, 420, 600};
constexpr int kListRows = 200;
constexpr int32_t kRowHeight = 30, kRowWidth = 404;
constexpr uint32_t kRowColours[2] = {0x34485E, 0x2A3A4C}, kRowFocusColour = 0xE0A030;
// Page 6: a tree of kTreeTops nodes with kTreeChildren children each; the
// first child of each has kTreeChildren children of its own.
constexpr Box kTreeBox = {64, 110, 600, 600};
constexpr int kTreeTops = 8, kTreeChildren = 3;
constexpr int32_t kTreeRowHeight = 23;
constexpr uint16_t kTreeExpandedImage = 599, kTreeCollapsedImage = 600;
constexpr uint32_t kTreeExpandedColour = 0x40C060, kTreeCollapsedColour = 0xC06040;
// Page 7: a page whose timer ticks every kTimedTicks x 100 ms: a counter,
// a graph of the ticks, a divider, and three buttons the arrows cycle.
constexpr Box kTimedPage = {64, 110, 896, 600};
constexpr uint8_t kTimedTicks = 5;
constexpr Box kTickText = {40, 20, 400, 40};      // in the page
constexpr Box kGraph = {40, 90, 400, 120};        // in the page
constexpr Box kDivider = {40, 240, 800, 20};      // in the page
constexpr Box kTimedButtons[3] = {{40, 290, 300, 40}, {40, 350, 300, 40}, {40, 410, 300, 40}};
constexpr uint32_t kButtonNormal = 0x34485E, kButtonFocused = 0xE0A030;
constexpr uint32_t kGraphLineColour = 0xF2B700;
// Page 8: a fan curve whose three inner points the pointer drags.
constexpr Box kFanChart = {200, 200, 515, 266};
constexpr int32_t kFanPointSize = 12;
constexpr int32_t kFanDegrees[5] = {20, 40, 60, 80, 100};
constexpr int32_t kFanYs[5] = {200, 160, 110, 60, 0};
constexpr uint32_t kFanPointColour = 0xFF3030, kFanChartColour = 0x2A3A4C;

// Page 9: a setup page. Its tab strip (wider than it can show) opens a
// sub-page per tab as Left and Right step through it; each sub-page is a
// list of rows that Up and Down walk; a panel at the top right slides in
// when the pointer touches its corner. A status line tells what the page
// reported.
constexpr int kSetupPage = 8;
constexpr int kSetupTabs = 6, kSetupRows = 4;
constexpr Box kTabStrip = {64, 96, 600, 44};
constexpr int32_t kTabWidth = 150, kTabHeight = 36, kTabGap = 8;
constexpr Box kSubPage = {64, 156, 600, 400};
constexpr int32_t kSetupRowHeight = 44, kSetupRowGap = 8, kSetupRowWidth = 560;
constexpr Box kHoverPanel = {700, 96, 260, 320};
constexpr int32_t kPanelButtonHeight = 48, kPanelGap = 10;
constexpr Box kSetupStatus = {64, 580, 600, 40};
constexpr uint32_t kTabColour = 0x34485E, kTabFocusColour = 0xE0A030;
// Each sub-page's rows have a colour of their own, so a shot tells them apart.
constexpr uint32_t kSubPageColours[kSetupTabs] = {0x2E5A3A, 0x5A2E3A, 0x2E3A5A, 0x5A522E, 0x4A2E5A, 0x2E5A56};
constexpr uint32_t kSetupRowFocusColour = 0xF0C040;
constexpr uint32_t kPanelColour = 0x483A5E, kPanelOpenColour = 0x30506A, kPanelButtonColour = 0x46708E;

// Page 10: more controls. A boot-priority strip whose items the mouse drags
// (markers below it show the order of ids it reported), a drop-down (a
// swatch shows the chosen entry), date and time edits (three bars show the
// day, month and year last set), the clock, a progress bar and a dial.
constexpr int kControlsPage = 9;
constexpr int kStripItems = 4;
constexpr Box kStrip = {64, 104, 680, 56};
constexpr int32_t kStripItemW = 150, kStripItemH = 44, kStripStart = 6, kStripGap = 12;
constexpr uint32_t kStripColours[kStripItems] = {0x3A70B0, 0x40A050, 0xC08030, 0x9050B0};
constexpr Box kOrderMarkers[kStripItems] = {{64, 168, 40, 12}, {112, 168, 40, 12}, {160, 168, 40, 12}, {208, 168, 40, 12}};
constexpr Box kDropDown = {64, 214, 260, 40};
constexpr Box kChoiceSwatch = {340, 222, 24, 24};
constexpr uint32_t kChoiceColours[3] = {0x808080, 0x30C060, 0xE0C030};
constexpr Box kDateEdit = {420, 214, 250, 40};
constexpr Box kTimeEdit = {700, 214, 250, 40};
constexpr int32_t kDateFieldW = 70, kDateFieldH = 34, kDateButtonH = 22, kDateGap = 6;
// The date last set: bars of day x 8, month x 20 and (year - 2000) x 8 pixels.
constexpr Box kDateBars[3] = {{420, 520, 0, 10}, {420, 536, 0, 10}, {420, 552, 0, 10}};
constexpr int32_t kDateBarScale[3] = {8, 20, 8};
constexpr uint32_t kDateBarColour = 0xF0F0F0;
constexpr Box kClock = {770, 96, 200, 70};
constexpr Box kProgress = {64, 300, 300, 14};
constexpr uint32_t kProgressValue = 60;
constexpr Box kDial = {64, 360, 220, 220};
constexpr uint16_t kDialValue = 450;
constexpr Box kControlsStatus = {64, 690, 896, 40};

}  // namespace demo
}  // namespace sim

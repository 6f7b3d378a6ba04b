// Images on the POST screen: BMP and JPEG logos drawn at badge positions,
// fitted to the screen in the full-screen logo mode, the rectangle the boot
// logo covers, and that rectangle as the 24-bit BMP that the boot graphics
// resource table names.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"

// Where an image goes (the display attributes of OEM badging); any other
// value places it at the coordinates given.
#define IMAGE_POSITION_LEFT_TOP 0
#define IMAGE_POSITION_CENTRE_TOP 1
#define IMAGE_POSITION_RIGHT_TOP 2
#define IMAGE_POSITION_CENTRE_RIGHT 3
#define IMAGE_POSITION_RIGHT_BOTTOM 4
#define IMAGE_POSITION_CENTRE_BOTTOM 5
#define IMAGE_POSITION_LEFT_BOTTOM 6
#define IMAGE_POSITION_CENTRE_LEFT 7
#define IMAGE_POSITION_CENTRE 8

// The byte of the console flags shared with the POST-screen override by
// which it takes over the placement of badges.
#define CONSOLE_FLAG_BADGE 3

#define LOGO_BMP_HEADER_SIZE 54
// The logo BMP's buffer is never smaller than this.
#define LOGO_BMP_MIN_BUFFER 0x400000U

struct PostImageState {
  UINT8 LogoScaling;  // 1 while the logo is drawn in the full-screen logo mode
  // 0: not tracking; 1: tracking, nothing drawn yet; more: images drawn + 1.
  UINT8 LogoBoundsCounter;
  UINTN LogoLeft, LogoTop, LogoRight, LogoBottom;
  // The screen size at the last image draw, after any mode switch; 0 x 0
  // before the first.
  UINTN LastDrawWidth, LastDrawHeight;
  // In badge mode: the override's origin and size of the badge. Nothing in
  // this driver writes them.
  UINT16 BadgeX, BadgeY, BadgeWidth, BadgeHeight;
};
extern PostImageState gPostImage;

// Decodes a BMP ("BM") or JPEG (0xFF 0xD8) image and draws it at Position
// (X and Y as the position's offsets). AllowModeSwitch lets an image larger
// than the screen switch to the nearest mode; while the logo bounds are
// tracked in the full-screen logo mode the image is fitted into 40 % of the
// screen. *Width and *Height receive the decoded size (0 before decoding).
// EFI_UNSUPPORTED without Graphics Output or for another format; the
// decoder's failure; EFI_BAD_BUFFER_SIZE when the image was not drawn (larger
// than the screen, or placed off it); else EFI_SUCCESS.
EFI_STATUS EFIAPI DrawImageOnScreen(VOID *Image, UINTN ImageSize, UINTN Position, UINTN X, UINTN Y,
                                    BOOLEAN AllowModeSwitch, UINTN *Width, UINTN *Height);
// Draws Width x Height pixels whose rows lie RowLength pixels apart at a
// badge position, cut to the screen, and widens the logo bounds while they
// are tracked. TRUE when any part lay on the screen (or the override places
// badges).
BOOLEAN EFIAPI BltImageAtPosition(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels, UINTN Position, UINTN Width,
                                  UINTN Height, UINTN X, UINTN Y, UINTN RowLength);

// Starts (counter 1) or ends (counter 0) the tracking of the logo bounds.
VOID EFIAPI TrackLogoDrawing(BOOLEAN On);
// Sets or clears the full-screen logo mode.
VOID EFIAPI SetLogoScaling(BOOLEAN On);
// The union of the images drawn while tracking.
VOID EFIAPI TrackLogoBounds(UINTN *Left, UINTN *Top, UINTN *Width, UINTN *Height);
// The logo bounds as a 24-bit BMP (bottom row first) in a new pool buffer of
// at least LOGO_BMP_MIN_BUFFER bytes that the caller owns; NULL without
// Graphics Output, for an empty rectangle, when out of memory or when the
// screen cannot be read.
VOID *EFIAPI CaptureScreenBmp(VOID);

// The screen size at the last image draw (the logo hook and tests record one).
VOID EFIAPI RecordLastImageDraw(UINTN Width, UINTN Height);
VOID EFIAPI ResetLastImageDraw(VOID);
// Puts the whole module state back to its start (tests).
VOID EFIAPI ResetPostImageState(VOID);

// HII strings and languages: the HII protocols the engine keeps, the
// driver's own string handle, strings fetched in the current language with
// their fall-backs, the choice of a package's best language, setting and
// adding strings, the display width of a text from the HII font's glyphs and
// the rendering of a text into an image.
//
// The HII handle HII_HANDLE_SYSTEM stands for the driver's own strings in
// every routine here.
#pragma once
#include "efi/Efi.h"
#include "efi/Hii.h"
#include "efi/protocols/GraphicsOutput.h"
#include "efi/protocols/HiiConfigRouting.h"
#include "efi/protocols/HiiDatabase.h"
#include "efi/protocols/HiiFont.h"
#include "efi/protocols/HiiString.h"
#include "efi/protocols/UnicodeCollation.h"

#define HII_HANDLE_SYSTEM ((EFI_HII_HANDLE)(UINTN)-1)

// The string of the system's own package that names a language in itself.
#define LANGUAGE_NAME_STRING_ID 1

// The string id of none.
#define HII_STRING_ID_NONE 0xFFFF

// The fetcher's copy of the current language holds codes shorter than this.
#define HII_FETCHER_LANGUAGE_SIZE 40

// The glyph-width cache has one byte per UTF-16 code point.
#define GLYPH_WIDTH_CACHE_SIZE 65536

// A text's display width is its glyph pixels / 8 x this: one cell counts 19.
#define TEXT_CELL_WIDTH 19

struct HiiStringState {
  EFI_HII_FONT_PROTOCOL *HiiFont;
  EFI_HII_DATABASE_PROTOCOL *HiiDatabase;
  EFI_HII_STRING_PROTOCOL *HiiString;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *HiiConfigRouting;  // kept once found
  EFI_HII_HANDLE SystemHiiHandle;                     // the driver's own strings; NULL until registered
  CHAR8 FetcherLanguage[HII_FETCHER_LANGUAGE_SIZE];   // empty until first used
  CHAR8 *PlatformLanguage;                            // pool copy of PlatformLang, NULL until read
  UINT8 *GlyphWidthCache;                             // NULL until the first measure
};
extern HiiStringState gHiiStrings;

// Locates HII Font, Database and String (on every call) and Config Routing
// (until it has been found once). The first failure of the three, else
// EFI_SUCCESS; a missing Config Routing stays NULL without failing the call.
EFI_STATUS EFIAPI LocateHiiProtocols(VOID);
// The Unicode Collation 2 protocol, else the older Unicode Collation
// protocol; the second lookup's failure when neither is there.
EFI_STATUS EFIAPI LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL **Collation);

// The handle a string routine works on: the driver's own for HII_HANDLE_SYSTEM.
EFI_HII_HANDLE EFIAPI ResolveHiiHandle(EFI_HII_HANDLE HiiHandle);

// The current language: the cached copy, or PlatformLang read now when there
// is none or Refresh is set; "en-US" when the variable cannot be read. The
// text belongs to this module and stays valid until the next refresh.
const CHAR8 *EFIAPI GetPlatformLanguage(BOOLEAN Refresh);
// Puts a new current language into the fetcher's copy (the front end does
// when the user changes the language); a code that does not fit empties it.
VOID EFIAPI SetFetcherLanguage(const CHAR8 *Language);
// Forgets both language copies, so the next fetch reads PlatformLang again.
VOID EFIAPI ResetLanguageCaches(VOID);

// A package's languages as a new ';'-separated ASCII list, or NULL.
CHAR8 *EFIAPI GetSupportedLanguages(EFI_HII_HANDLE HiiHandle);

// The best of the Supported codes for the candidates, tried in turn until the
// NULL that ends them: a new ASCII copy of the whole supported code, or NULL
// when none matches. A candidate matches a code completely when the code
// begins with all of it (en matches en-US), partly when they agree up to past
// a '-' of the candidate (en-GB against en-US); a complete match wins at once,
// otherwise the last partial match in list order.
CHAR8 *EFIAPI ChooseBestLanguage(const CHAR8 *Supported, ...);
// The same over an array of candidates, of which the NULL ones are skipped.
CHAR8 *EFIAPI ChooseBestLanguageFrom(const CHAR8 *Supported, const CHAR8 *const *Candidates, UINTN Count);

// A string in the best language of its package for the current PlatformLang
// (read again first), en-US, or the package's first language. *Size is in
// bytes; EFI_BUFFER_TOO_SMALL reports the size needed. EFI_NOT_FOUND without
// HII String, languages or a choice; else GetString's status.
EFI_STATUS EFIAPI GetHiiString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, UINTN *Size, EFI_STRING Buffer);
// The same with Language (ASCII, may be NULL) as the first candidate and the
// cached current language after it.
EFI_STATUS EFIAPI GetHiiStringInLanguage(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, const CHAR8 *Language, UINTN *Size,
                                         EFI_STRING Buffer);

// A new copy of a string (the caller frees it) in Language (UTF-16, NULL for
// the current one); falls back to en-US when the language has no such string.
// NULL when there is no such string, no HII protocols, or, without Language,
// no PlatformLang.
CHAR16 *EFIAPI GetStringInCurrentLanguage(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, const CHAR16 *Language);

// GetHiiString into a pool buffer the caller keeps between calls (and frees):
// grown when too small. A NULL *Buffer starts with *Size 0. On
// EFI_OUT_OF_RESOURCES *Buffer is NULL; other failures are GetHiiString's.
EFI_STATUS EFIAPI GetHiiStringAlloc(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, UINTN *Size, EFI_STRING *Buffer);

// Sets string Id (or, for Id 0, adds a new string) in the package's best
// language for Language (UTF-16). The id, or HII_STRING_ID_NONE on any
// failure; a NULL String changes nothing.
UINT16 EFIAPI SetHiiStringForLanguage(EFI_HII_HANDLE HiiHandle, UINT16 Id, const CHAR16 *Language,
                                      const CHAR16 *String);

// The display width of a text: the sum of its glyph widths in pixels / 8 x
// TEXT_CELL_WIDTH (0 for NULL). A character without a glyph counts as a space.
UINTN EFIAPI GetStringWidth(const CHAR16 *String);
// Frees the glyph-width cache (nothing when there is none).
VOID EFIAPI FreeGlyphWidthCache(VOID);

// Renders a text in two colours into a new 32-bit image as wide and high as
// its first row: *Pixels is a pool buffer the caller frees, *Width and
// *LineWidth the row's width in pixels, *Height (when asked for) its height.
// EFI_NOT_READY without HII Font,
// EFI_INVALID_PARAMETER for a missing argument, else StringToImage's failure.
EFI_STATUS EFIAPI RenderHiiString(const CHAR16 *String, EFI_GRAPHICS_OUTPUT_BLT_PIXEL Foreground,
                                  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background, UINTN *Width,
                                  EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Pixels, UINTN *LineWidth, UINTN *Height = NULL);

// Adds Text to a package list so that one string id shows it in every
// language of the platform's language table. The id, or 0xFFFF when the text
// could not be added even in the first language.
UINT16 EFIAPI AddStringAllLanguages(EFI_HII_HANDLE HiiHandle, const CHAR16 *Text);

#include "engine/strings/HiiStrings.h"

#include "efi/Guids.h"
#include "efi/VarArgs.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/store/StoreExternals.h"

HiiStringState gHiiStrings;

namespace {

const CHAR8 kEnglish[] = "en-US";

// The candidates a fetch tries after the caller's: the current language,
// en-US and the package's first language.
#define FETCH_CANDIDATES 4

BOOLEAN IsCodeEnd(CHAR8 Ch) { return Ch == 0 || Ch == ';'; }

UINTN CodeLength(const CHAR8 *Code) {
  UINTN Length = 0;
  while (!IsCodeEnd(Code[Length])) Length++;
  return Length;
}

CHAR8 *CopyCode(const CHAR8 *Code) {
  UINTN Length = CodeLength(Code);
  CHAR8 *Copy = (CHAR8 *)AllocatePool(Length + 1);
  if (Copy == NULL) return NULL;
  CopyMem(Copy, Code, Length);
  Copy[Length] = 0;
  return Copy;
}

// How a candidate compares with one supported code.
enum LanguageMatch { MatchNone, MatchPartial, MatchComplete };

LanguageMatch CompareLanguage(const CHAR8 *Candidate, const CHAR8 *Code) {
  BOOLEAN PassedDash = FALSE;
  for (UINTN I = 0;; I++) {
    if (IsCodeEnd(Candidate[I])) return MatchComplete;
    if (IsCodeEnd(Code[I]) || Code[I] != Candidate[I]) return PassedDash ? MatchPartial : MatchNone;
    if (Candidate[I] == '-') PassedDash = TRUE;
  }
}

// The UTF-16 language code as a new ASCII string (NULL when out of pool).
CHAR8 *UnicodeLanguageToAscii(const CHAR16 *Language) {
  UINTN Length = StrLen(Language);
  CHAR8 *Ascii = (CHAR8 *)AllocatePool(Length + 1);
  if (Ascii == NULL) return NULL;
  for (UINTN I = 0; I < Length; I++) Ascii[I] = (CHAR8)Language[I];
  Ascii[Length] = 0;
  return Ascii;
}

// A string of the package in the best language among Candidates; a language
// that GetString does not know makes every supported language be tried in turn.
EFI_STATUS FetchInBestLanguage(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, const CHAR8 *First, const CHAR8 *Current,
                               UINTN *Size, EFI_STRING Buffer) {
  if (gHiiStrings.HiiString == NULL) {
    EFI_GUID Guid = EFI_HII_STRING_PROTOCOL_GUID;
    if (Bs() == NULL || EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&gHiiStrings.HiiString)) ||
        gHiiStrings.HiiString == NULL) {
      gHiiStrings.HiiString = NULL;
      return EFI_NOT_FOUND;
    }
  }
  EFI_HII_STRING_PROTOCOL *Hii = gHiiStrings.HiiString;
  EFI_HII_HANDLE Handle = ResolveHiiHandle(HiiHandle);
  PoolPtr<CHAR8> Supported(GetSupportedLanguages(Handle));
  if (!Supported) return EFI_NOT_FOUND;
  // The list itself stands for its first code: a candidate ends at a ';'.
  const CHAR8 *Candidates[FETCH_CANDIDATES] = {First, Current, kEnglish, Supported};
  PoolPtr<CHAR8> Language(ChooseBestLanguageFrom(Supported, Candidates, FETCH_CANDIDATES));
  if (!Language) return EFI_NOT_FOUND;
  EFI_STATUS Status = Hii->GetString(Hii, Language, Handle, Id, Buffer, Size, NULL);
  for (const CHAR8 *Code = Supported; Status == EFI_INVALID_LANGUAGE && *Code != 0;) {
    PoolPtr<CHAR8> One(CopyCode(Code));
    if (!One) return EFI_OUT_OF_RESOURCES;
    Status = Hii->GetString(Hii, One, Handle, Id, Buffer, Size, NULL);
    Code += CodeLength(Code);
    if (*Code == ';') Code++;
  }
  return Status;
}

// Whether a size query answered with the size of the string.
BOOLEAN SizeReported(EFI_STATUS Status, UINTN Size) {
  return (Status == EFI_BUFFER_TOO_SMALL || Status == EFI_SUCCESS) && Size != 0;
}

// Asks for a string's size with no buffer, and again with a 2-byte buffer
// when the missing buffer is refused.
template <class F>
EFI_STATUS QuerySize(F Fetch, UINTN *Size) {
  *Size = 0;
  EFI_STATUS Status = Fetch(Size, (EFI_STRING)NULL);
  if (Status == EFI_INVALID_PARAMETER) {
    CHAR16 Small[1];
    *Size = sizeof Small;
    Status = Fetch(Size, Small);
  }
  return Status;
}

// The language a fetch without one uses: the fetcher's copy, else
// PlatformLang read now (kept when it fits the copy). *Owned receives a
// buffer to free when the result is not the copy. NULL without PlatformLang.
const CHAR8 *FetcherLanguage(CHAR8 **Owned) {
  *Owned = NULL;
  if (gHiiStrings.FetcherLanguage[0] != 0) return gHiiStrings.FetcherLanguage;
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINTN Size = 0;
  CHAR8 *Read = (CHAR8 *)GetVariableAlloc(u"PlatformLang", &Global, NULL, &Size);
  if (Read == NULL) return NULL;
  if (AsciiStrLen(Read) < HII_FETCHER_LANGUAGE_SIZE) {
    CopyMem(gHiiStrings.FetcherLanguage, Read, AsciiStrLen(Read) + 1);
    FreePool(Read);
    return gHiiStrings.FetcherLanguage;
  }
  *Owned = Read;
  return Read;
}

// The width of a glyph: GetGlyph's image width, the space's for a character
// that has no image. FALSE when GetGlyph fails.
BOOLEAN MeasureGlyph(CHAR16 Ch, UINT8 *Width, BOOLEAN *NoImage) {
  EFI_HII_FONT_PROTOCOL *Font = gHiiStrings.HiiFont;
  EFI_IMAGE_OUTPUT *Blt = NULL;
  EFI_STATUS Status = Font->GetGlyph(Font, Ch, NULL, &Blt, NULL);
  *NoImage = Blt == NULL;
  if (Blt != NULL) {
    *Width = (UINT8)(Blt->Width & 0xFF);
    FreePool(Blt->Image.Bitmap);
    FreePool(Blt);
  }
  return !EFI_ERROR(Status);
}

}  // namespace

EFI_STATUS EFIAPI LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL **Collation) {
  if (Collation == NULL) return EFI_INVALID_PARAMETER;
  *Collation = NULL;
  if (Bs() == NULL) return EFI_NOT_READY;
  // Located on every call: the protocol may come and go with its driver.
  EFI_GUID Guids[] = {EFI_UNICODE_COLLATION_PROTOCOL2_GUID, EFI_UNICODE_COLLATION_PROTOCOL_GUID};
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (EFI_GUID &Guid : Guids) {
    Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)Collation);
    if (!EFI_ERROR(Status) && *Collation != NULL) return EFI_SUCCESS;
    if (!EFI_ERROR(Status)) Status = EFI_NOT_FOUND;
    *Collation = NULL;
  }
  return Status;
}

EFI_STATUS EFIAPI LocateHiiProtocols(VOID) {
  if (Bs() == NULL) return EFI_NOT_READY;
  struct {
    EFI_GUID Guid;
    VOID **Interface;
  } Lookups[] = {
      {EFI_HII_FONT_PROTOCOL_GUID, (VOID **)&gHiiStrings.HiiFont},
      {EFI_HII_DATABASE_PROTOCOL_GUID, (VOID **)&gHiiStrings.HiiDatabase},
      {EFI_HII_STRING_PROTOCOL_GUID, (VOID **)&gHiiStrings.HiiString},
  };
  EFI_STATUS First = EFI_SUCCESS;
  for (UINTN I = 0; I < ARRAY_SIZE(Lookups); I++) {
    EFI_STATUS Status = Bs()->LocateProtocol(&Lookups[I].Guid, NULL, Lookups[I].Interface);
    if (!EFI_ERROR(Status) && *Lookups[I].Interface == NULL) Status = EFI_NOT_FOUND;
    if (EFI_ERROR(Status)) *Lookups[I].Interface = NULL;
    if (EFI_ERROR(Status) && !EFI_ERROR(First)) First = Status;
  }
  // Strings need no routing: a missing Config Routing is looked for again
  // next time without failing the call.
  if (gHiiStrings.HiiConfigRouting == NULL) {
    EFI_GUID Guid = EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID;
    if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&gHiiStrings.HiiConfigRouting)))
      gHiiStrings.HiiConfigRouting = NULL;
  }
  return First;
}

EFI_HII_HANDLE EFIAPI ResolveHiiHandle(EFI_HII_HANDLE HiiHandle) {
  return HiiHandle == HII_HANDLE_SYSTEM ? gHiiStrings.SystemHiiHandle : HiiHandle;
}

const CHAR8 *EFIAPI GetPlatformLanguage(BOOLEAN Refresh) {
  if (gHiiStrings.PlatformLanguage != NULL && !Refresh) return gHiiStrings.PlatformLanguage;
  FreePoolAndClear(&gHiiStrings.PlatformLanguage);
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINTN Size = 0;
  CHAR8 *Read = (CHAR8 *)GetVariableAlloc(u"PlatformLang", &Global, NULL, &Size);
  if (Read == NULL || Read[0] == 0) {
    FreePool(Read);
    return kEnglish;
  }
  gHiiStrings.PlatformLanguage = Read;
  return Read;
}

VOID EFIAPI SetFetcherLanguage(const CHAR8 *Language) {
  UINTN Length = Language != NULL ? AsciiStrLen(Language) : HII_FETCHER_LANGUAGE_SIZE;
  if (Length >= HII_FETCHER_LANGUAGE_SIZE) {
    gHiiStrings.FetcherLanguage[0] = 0;
    return;
  }
  CopyMem(gHiiStrings.FetcherLanguage, Language, Length + 1);
}

VOID EFIAPI ResetLanguageCaches(VOID) {
  gHiiStrings.FetcherLanguage[0] = 0;
  FreePoolAndClear(&gHiiStrings.PlatformLanguage);
}

CHAR8 *EFIAPI GetSupportedLanguages(EFI_HII_HANDLE HiiHandle) {
  EFI_HII_STRING_PROTOCOL *Hii = gHiiStrings.HiiString;
  if (Hii == NULL) return NULL;
  EFI_HII_HANDLE Handle = ResolveHiiHandle(HiiHandle);
  UINTN Size = 0;
  EFI_STATUS Status = Hii->GetLanguages(Hii, Handle, NULL, &Size);
  if (Status != EFI_BUFFER_TOO_SMALL || Size == 0) return NULL;
  // One byte more than asked for, so the list is terminated whatever comes back.
  CHAR8 *List = (CHAR8 *)AllocateZeroPool(Size + 1);
  if (List == NULL) return NULL;
  if (EFI_ERROR(Hii->GetLanguages(Hii, Handle, List, &Size))) {
    FreePool(List);
    return NULL;
  }
  return List;
}

CHAR8 *EFIAPI ChooseBestLanguageFrom(const CHAR8 *Supported, const CHAR8 *const *Candidates, UINTN Count) {
  if (Supported == NULL || Candidates == NULL) return NULL;
  for (UINTN C = 0; C < Count; C++) {
    const CHAR8 *Candidate = Candidates[C];
    // An empty candidate names no language (it would match every code).
    if (Candidate == NULL || IsCodeEnd(Candidate[0])) continue;
    const CHAR8 *Partial = NULL;
    for (const CHAR8 *Code = Supported; *Code != 0;) {
      LanguageMatch Match = CodeLength(Code) == 0 ? MatchNone : CompareLanguage(Candidate, Code);
      if (Match == MatchComplete) return CopyCode(Code);
      if (Match == MatchPartial) Partial = Code;
      Code += CodeLength(Code);
      if (*Code == ';') Code++;
    }
    if (Partial != NULL) return CopyCode(Partial);
  }
  return NULL;
}

CHAR8 *EFIAPI ChooseBestLanguage(const CHAR8 *Supported, ...) {
  // The candidates come in one at a time until the NULL that ends them.
  CHAR8 *Best = NULL;
  VA_LIST Marker;
  VA_START(Marker, Supported);
  for (const CHAR8 *Candidate = VA_ARG(Marker, const CHAR8 *); Candidate != NULL && Best == NULL;
       Candidate = VA_ARG(Marker, const CHAR8 *))
    Best = ChooseBestLanguageFrom(Supported, &Candidate, 1);
  VA_END(Marker);
  return Best;
}

EFI_STATUS EFIAPI GetHiiString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, UINTN *Size, EFI_STRING Buffer) {
  if (Size == NULL) return EFI_INVALID_PARAMETER;
  const CHAR8 *Current = GetPlatformLanguage(TRUE);
  return FetchInBestLanguage(HiiHandle, Id, NULL, Current, Size, Buffer);
}

EFI_STATUS EFIAPI GetHiiStringInLanguage(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, const CHAR8 *Language, UINTN *Size,
                                         EFI_STRING Buffer) {
  if (Size == NULL) return EFI_INVALID_PARAMETER;
  const CHAR8 *Current = GetPlatformLanguage(FALSE);
  return FetchInBestLanguage(HiiHandle, Id, Language, Current, Size, Buffer);
}

CHAR16 *EFIAPI GetStringInCurrentLanguage(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, const CHAR16 *Language) {
  // 1. The protocols.
  if (EFI_ERROR(LocateHiiProtocols())) return NULL;
  // 2. The language.
  CHAR8 *OwnedLanguage = NULL;
  const CHAR8 *Ascii = NULL;
  if (Language != NULL) {
    Ascii = OwnedLanguage = UnicodeLanguageToAscii(Language);
  } else {
    Ascii = FetcherLanguage(&OwnedLanguage);
  }
  PoolPtr<CHAR8> LanguageGuard(OwnedLanguage);
  if (Ascii == NULL) return NULL;
  // 3. The size in that language.
  UINTN Size = 0;
  EFI_STATUS Status =
      QuerySize([&](UINTN *S, EFI_STRING B) { return GetHiiStringInLanguage(HiiHandle, Id, Ascii, S, B); }, &Size);
  // 4. A language without the string falls back to en-US.
  const CHAR8 *Answered = Ascii;
  if (!SizeReported(Status, Size)) {
    EFI_HII_STRING_PROTOCOL *Hii = gHiiStrings.HiiString;
    EFI_HII_HANDLE Handle = ResolveHiiHandle(HiiHandle);
    Status =
        QuerySize([&](UINTN *S, EFI_STRING B) { return Hii->GetString(Hii, kEnglish, Handle, Id, B, S, NULL); }, &Size);
    if (!SizeReported(Status, Size)) return NULL;
    Answered = kEnglish;
  }
  // 5. The string itself.
  CHAR16 *String = (CHAR16 *)AllocateZeroPool(Size);
  if (String == NULL) return NULL;
  if (EFI_ERROR(GetHiiStringInLanguage(HiiHandle, Id, Answered, &Size, String))) {
    FreePool(String);
    return NULL;
  }
  return String;
}

EFI_STATUS EFIAPI GetHiiStringAlloc(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, UINTN *Size, EFI_STRING *Buffer) {
  if (Size == NULL || Buffer == NULL) return EFI_INVALID_PARAMETER;
  if (*Buffer == NULL) *Size = 0;
  EFI_STATUS Status = GetHiiString(HiiHandle, Id, Size, *Buffer);
  if (Status != EFI_BUFFER_TOO_SMALL) return Status;
  FreePoolAndClear(Buffer);
  *Buffer = (EFI_STRING)AllocateZeroPool(*Size);
  if (*Buffer == NULL) {
    *Size = 0;
    return EFI_OUT_OF_RESOURCES;
  }
  return GetHiiString(HiiHandle, Id, Size, *Buffer);
}

UINT16 EFIAPI SetHiiStringForLanguage(EFI_HII_HANDLE HiiHandle, UINT16 Id, const CHAR16 *Language,
                                      const CHAR16 *String) {
  // 1. The protocols and a string to set.
  if (EFI_ERROR(LocateHiiProtocols()) || String == NULL || Language == NULL) return HII_STRING_ID_NONE;
  EFI_HII_STRING_PROTOCOL *Hii = gHiiStrings.HiiString;
  EFI_HII_HANDLE Handle = ResolveHiiHandle(HiiHandle);
  // 2. The package's languages, in a 4096-byte buffer first.
  UINTN Size = 4096;
  PoolPtr<CHAR8> Supported((CHAR8 *)AllocateZeroPool(Size + 1));
  if (!Supported) return HII_STRING_ID_NONE;
  EFI_STATUS Status = Hii->GetLanguages(Hii, Handle, Supported, &Size);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Supported.Reset((CHAR8 *)AllocateZeroPool(Size + 1));
    if (!Supported) return HII_STRING_ID_NONE;
    Status = Hii->GetLanguages(Hii, Handle, Supported, &Size);
  }
  if (EFI_ERROR(Status) || Supported[0] == 0) return HII_STRING_ID_NONE;
  // 3. The best of them for the one given.
  PoolPtr<CHAR8> Ascii(UnicodeLanguageToAscii(Language));
  if (!Ascii) return HII_STRING_ID_NONE;
  const CHAR8 *Candidate = Ascii;
  PoolPtr<CHAR8> Best(ChooseBestLanguageFrom(Supported, &Candidate, 1));
  if (!Best) return HII_STRING_ID_NONE;
  // 4. Set the id, or add a new one.
  if (Id != 0) {
    return EFI_ERROR(Hii->SetString(Hii, Handle, Id, Best, String, NULL)) ? (UINT16)HII_STRING_ID_NONE : Id;
  }
  EFI_STRING_ID NewId = 0;
  if (EFI_ERROR(Hii->NewString(Hii, Handle, &NewId, Best, NULL, String, NULL))) return HII_STRING_ID_NONE;
  return NewId;
}

UINTN EFIAPI GetStringWidth(const CHAR16 *String) {
  if (String == NULL) return 0;
  if (gHiiStrings.HiiFont == NULL && EFI_ERROR(LocateHiiProtocols()) && gHiiStrings.HiiFont == NULL) return 0;
  if (gHiiStrings.GlyphWidthCache == NULL) {
    gHiiStrings.GlyphWidthCache = (UINT8 *)AllocateZeroPool(GLYPH_WIDTH_CACHE_SIZE);
    if (gHiiStrings.GlyphWidthCache == NULL) return 0;
  }
  UINT8 *Cache = gHiiStrings.GlyphWidthCache;
  UINTN Sum = 0;
  for (; *String != 0; String++) {
    UINT8 Width = Cache[*String];
    if (Width == 0) {
      BOOLEAN NoImage = FALSE;
      if (!MeasureGlyph(*String, &Width, &NoImage)) break;
      if (NoImage) {
        // A character without a glyph takes the space's place; only the
        // space's width is kept.
        Width = Cache[u' '];
        if (Width == 0) {
          if (MeasureGlyph(u' ', &Width, &NoImage) && !NoImage)
            Cache[u' '] = Width;
          else
            Width = 0;
        }
      } else {
        Cache[*String] = Width;
      }
    }
    Sum += Width;
  }
  return Sum / 8 * TEXT_CELL_WIDTH;
}

VOID EFIAPI FreeGlyphWidthCache(VOID) { FreePoolAndClear(&gHiiStrings.GlyphWidthCache); }

EFI_STATUS EFIAPI RenderHiiString(const CHAR16 *String, EFI_GRAPHICS_OUTPUT_BLT_PIXEL Foreground,
                                  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background, UINTN *Width,
                                  EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Pixels, UINTN *LineWidth, UINTN *Height) {
  if (String == NULL || Width == NULL || Pixels == NULL || LineWidth == NULL) return EFI_INVALID_PARAMETER;
  *Pixels = NULL;
  if (gHiiStrings.HiiFont == NULL && EFI_ERROR(LocateHiiProtocols()) && gHiiStrings.HiiFont == NULL)
    return EFI_NOT_READY;
  EFI_HII_FONT_PROTOCOL *Font = gHiiStrings.HiiFont;
  EFI_FONT_DISPLAY_INFO Info;
  ZeroMem(&Info, sizeof Info);
  Info.ForegroundColor = Foreground;
  Info.BackgroundColor = Background;
  Info.FontInfoMask = EFI_FONT_INFO_SYS_FONT | EFI_FONT_INFO_SYS_SIZE | EFI_FONT_INFO_SYS_STYLE;

  // The first rendering only measures the first row.
  EFI_IMAGE_OUTPUT *Measured = NULL;
  EFI_HII_ROW_INFO *Rows = NULL;
  UINTN RowCount = 0;
  EFI_STATUS Status =
      Font->StringToImage(Font, EFI_HII_OUT_FLAG_WRAP, String, &Info, &Measured, 0, 0, &Rows, &RowCount, NULL);
  if (Measured != NULL) {
    FreePool(Measured->Image.Bitmap);
    FreePool(Measured);
  }
  if (EFI_ERROR(Status)) {
    FreePool(Rows);
    return Status;
  }
  UINTN RowWidth = Rows != NULL && RowCount != 0 ? Rows[0].LineWidth : 0;
  UINTN RowHeight = Rows != NULL && RowCount != 0 ? Rows[0].LineHeight : 0;
  FreePoolAndClear(&Rows);
  if (RowWidth == 0 || RowHeight == 0 || RowWidth > 0xFFFF || RowHeight > 0xFFFF) return EFI_NOT_FOUND;

  EFI_IMAGE_OUTPUT Image;
  Image.Width = (UINT16)RowWidth;
  Image.Height = (UINT16)RowHeight;
  Image.Image.Bitmap = (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocateZeroPool(RowWidth * RowHeight * 4);
  if (Image.Image.Bitmap == NULL) return EFI_OUT_OF_RESOURCES;
  EFI_IMAGE_OUTPUT *Target = &Image;
  Status = Font->StringToImage(Font, EFI_HII_OUT_FLAG_WRAP, String, &Info, &Target, 0, 0, &Rows, &RowCount, NULL);
  FreePool(Rows);
  if (EFI_ERROR(Status)) {
    FreePool(Image.Image.Bitmap);
    return Status;
  }
  *Pixels = Image.Image.Bitmap;
  *Width = RowWidth;
  *LineWidth = RowWidth;
  if (Height != NULL) *Height = RowHeight;
  return EFI_SUCCESS;
}

// Each language of the table gets the text under the current id; a language
// that refuses the id gets the text as a new string, whose id becomes the
// current one, and the walk starts again so that every other language holds
// that id too. A package whose languages never agree could make that go on
// for ever, so the walk starts again at most once per language.
UINT16 EFIAPI AddStringAllLanguages(EFI_HII_HANDLE HiiHandle, const CHAR16 *Text) {
  StoreExternals &X = gStoreExternals;
  UINTN Count = X.LanguageCount();
  const CHAR16 *First = X.LanguageUnicodeCode(0);
  if (Count == 0 || First == NULL) return 0xFFFF;
  UINT16 FirstId = X.SetHiiStringForLanguage(HiiHandle, 0, First, Text);
  if (FirstId == 0xFFFF) return 0xFFFF;
  UINT16 Current = FirstId;
  UINTN AddedAt = 0;
  UINTN Restarts = 0;
  for (UINTN I = 1; I < Count; I++) {
    if (I == AddedAt) continue;
    const CHAR16 *Language = X.LanguageUnicodeCode(I);
    if (Language == NULL) break;
    if (X.SetHiiStringForLanguage(HiiHandle, Current, Language, Text) != 0xFFFF) continue;
    UINT16 NewId = X.SetHiiStringForLanguage(HiiHandle, 0, Language, Text);
    if (NewId == 0xFFFF) return FirstId;
    Current = NewId;
    if (++Restarts > Count) break;
    // Start again with the first language, which has not got the new id yet.
    AddedAt = I;
    I = (UINTN)-1;
  }
  return Current;
}

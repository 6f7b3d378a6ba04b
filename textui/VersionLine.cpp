// The version line and the setup title line.
#include "textui/VersionLine.h"

#include "efi/protocols/FirmwareInfo.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/StoreExternals.h"

namespace {

// The room a filled template may take: its length plus 10 characters.
#define VERSION_GROWTH 10

// Decimal digit text read as the same digits in hexadecimal ("2019" is
// 0x2019); the characters are not checked.
UINT32 DigitsAsHex(const CHAR8 *Text, UINTN Count) {
  UINT32 Value = 0;
  for (UINTN I = 0; I < Count; I++) Value = Value * 16 + (UINT32)(UINT8)(Text[I] - '0');
  return Value;
}

// Appends the hexadecimal digits of Value, at least MinDigits of them.
VOID AppendHex(CHAR16 *Out, UINTN OutChars, UINTN *At, UINT32 Value, UINTN MinDigits) {
  CHAR16 Digits[8];
  UINTN N = 0;
  do {
    Digits[N++] = u"0123456789abcdef"[Value & 15];
    Value >>= 4;
  } while (Value != 0);
  for (; N < MinDigits; N++) Digits[N] = u'0';
  while (N > 0 && *At + 1 < OutChars) Out[(*At)++] = Digits[--N];
}

// The width of a placeholder at Text (after its '%'): 1 for "x", 2 for
// "02x", 4 for "04x"; 0 for anything else. *Length is its length.
UINTN PlaceholderDigits(const CHAR16 *Text, UINTN *Length) {
  if (Text[0] == u'x') return *Length = 1, 1;
  if (Text[0] == u'0' && (Text[1] == u'2' || Text[1] == u'4') && Text[2] == u'x')
    return *Length = 3, (UINTN)(Text[1] - u'0');
  return 0;
}

// Formats one HII string of one language with Values and stores it; the
// fetched template stays when no buffer can be had. FALSE when the language
// has no such string.
BOOLEAN FillString(UINT16 Id, const CHAR16 *Language, const UINT32 *Values, UINTN Count, BOOLEAN FromFirmware) {
  PoolPtr<CHAR16> Template(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Id, Language));
  if (!Template) return FALSE;
  UINTN Chars = StrLen(Template) + VERSION_GROWTH;
  PoolPtr<CHAR16> Line((CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16)));
  if (!Line) return TRUE;
  CopyMem(Line, Template, StrSize(Template));
  if (!FromFirmware || EFI_ERROR(FillVersionFromFirmwareInfo(Line)))
    FormatVersionTemplate(Line, Chars, Template, Values, Count);
  gStoreExternals.SetHiiStringForLanguage(HII_HANDLE_SYSTEM, Id, Language, Line);
  return TRUE;
}

VOID FillVersionStrings(BOOLEAN WithTitle) {
  UINT32 Year = DigitsAsHex(BUILT_IN_VERSION_YEAR, 4) & 0xFFFF;
  const UINT32 BuiltIn[] = {BUILT_IN_VERSION_MAJOR, BUILT_IN_VERSION_MINOR, BUILT_IN_VERSION_BUILD, Year};
  PoolPtr<CHAR8> Languages(GetSupportedLanguages(HII_HANDLE_SYSTEM));
  for (const CHAR8 *L = Languages; L != NULL && *L != 0;) {
    CHAR16 Language[64];
    UINTN N = 0, Kept = 0;
    for (; L[N] != 0 && L[N] != ';'; N++)
      if (Kept + 1 < ARRAY_SIZE(Language)) Language[Kept++] = (CHAR16)L[N];
    Language[Kept] = 0;
    L += L[N] == ';' ? N + 1 : N;
    if (Kept == 0) continue;
    if (!FillString(STRING_ID_VERSION_LINE, Language, BuiltIn, ARRAY_SIZE(BuiltIn), TRUE)) return;
    if (WithTitle && !FillString(STRING_ID_SETUP_TITLE, Language, &Year, 1, FALSE)) return;
  }
}

}  // namespace

VOID EFIAPI FormatVersionTemplate(CHAR16 *Out, UINTN OutChars, const CHAR16 *Template, const UINT32 *Values,
                                  UINTN Count) {
  if (Out == NULL || OutChars == 0) return;
  UINTN At = 0, Used = 0;
  for (const CHAR16 *T = Template; T != NULL && *T != 0 && At + 1 < OutChars;) {
    UINTN Length = 0, Digits = T[0] == u'%' ? PlaceholderDigits(T + 1, &Length) : 0;
    if (Digits != 0 && Used < Count) {
      AppendHex(Out, OutChars, &At, Values[Used++], Digits);
      T += 1 + Length;
    } else if (T[0] == u'%' && T[1] == u'%') {
      Out[At++] = u'%';
      T += 2;
    } else {
      Out[At++] = *T++;
    }
  }
  Out[At] = 0;
}

EFI_STATUS EFIAPI FillVersionFromFirmwareInfo(CHAR16 *Template) {
  if (Template == NULL || Bs() == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  EFI_GUID Guid = FIRMWARE_INFO_PROTOCOL_GUID;
  FIRMWARE_INFO_PROTOCOL *Info = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Info);
  if (EFI_ERROR(Status)) return Status;
  if (Info == NULL || Info->GetRecord == NULL) return EFI_NOT_FOUND;
  // 2.
  const CHAR8 *Text = NULL;
  UINTN Size = 0;
  Status = Info->GetRecord(FIRMWARE_INFO_RECORD_VERSION, &Text, &Size);
  if (EFI_ERROR(Status)) return Status;
  if (Text == NULL || Size < FIRMWARE_INFO_VERSION_LENGTH) return EFI_VOLUME_CORRUPTED;
  // 3. M.mm.bbbb.yyyy
  const UINT32 Values[] = {(UINT32)(UINT8)(Text[0] - '0'), DigitsAsHex(Text + 2, 2), DigitsAsHex(Text + 5, 4),
                           DigitsAsHex(Text + 10, 4) & 0xFFFF};
  // 4.
  UINTN Chars = StrLen(Template) + VERSION_GROWTH;
  PoolPtr<CHAR16> Line((CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16)));
  if (!Line) return EFI_OUT_OF_RESOURCES;
  FormatVersionTemplate(Line, Chars, Template, Values, ARRAY_SIZE(Values));
  CopyMem(Template, Line, StrSize(Line));
  return Status;
}

VOID EFIAPI UpdateVersionStrings(VOID) { FillVersionStrings(FALSE); }

VOID EFIAPI FormatVersionString(VOID) { FillVersionStrings(TRUE); }

// Unicode Collation 2 protocol: case-insensitive comparison and pattern
// matching of UTF-16 strings, case conversion, and conversion between UTF-16
// and 8.3 FAT names, for the languages (RFC 4646 codes) it lists.
#pragma once
#include "../Base.h"

#define EFI_UNICODE_COLLATION_PROTOCOL2_GUID \
  { 0xA4C751FC, 0x23AE, 0x4C3E, { 0x92, 0xE9, 0x49, 0x64, 0xCF, 0x63, 0xF3, 0x49 } }
// The older protocol of the same layout, with ISO 639-2 language codes.
#define EFI_UNICODE_COLLATION_PROTOCOL_GUID \
  { 0x1D85CD7F, 0xF43D, 0x11D2, { 0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D } }

struct EFI_UNICODE_COLLATION_PROTOCOL;

// 0 when equal ignoring case, <0 or >0 as Str1 sorts before or after Str2.
typedef INTN(EFIAPI *EFI_UNICODE_COLLATION_STRICOLL)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *Str1,
                                                     CHAR16 *Str2);
// True when String matches Pattern, ignoring case: '*' any run of characters,
// '?' one character, [abc] and [a-z] one character of a set.
typedef BOOLEAN(EFIAPI *EFI_UNICODE_COLLATION_METAIMATCH)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *String,
                                                          CHAR16 *Pattern);
// Converts the string in place to lower or upper case.
typedef VOID(EFIAPI *EFI_UNICODE_COLLATION_STRLWR)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *Str);
typedef VOID(EFIAPI *EFI_UNICODE_COLLATION_STRUPR)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *Str);
// FatSize bytes of an OEM FAT name into a terminated UTF-16 string.
typedef VOID(EFIAPI *EFI_UNICODE_COLLATION_FATTOSTR)(EFI_UNICODE_COLLATION_PROTOCOL *This, UINTN FatSize, CHAR8 *Fat,
                                                     CHAR16 *String);
// A string into at most FatSize bytes of a FAT name; true when characters had
// to be substituted.
typedef BOOLEAN(EFIAPI *EFI_UNICODE_COLLATION_STRTOFAT)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *String,
                                                        UINTN FatSize, CHAR8 *Fat);

struct EFI_UNICODE_COLLATION_PROTOCOL {
  EFI_UNICODE_COLLATION_STRICOLL StriColl;
  EFI_UNICODE_COLLATION_METAIMATCH MetaiMatch;
  EFI_UNICODE_COLLATION_STRLWR StrLwr;
  EFI_UNICODE_COLLATION_STRUPR StrUpr;
  EFI_UNICODE_COLLATION_FATTOSTR FatToStr;
  EFI_UNICODE_COLLATION_STRTOFAT StrToFat;
  CHAR8 *SupportedLanguages;  // ';'-separated
};

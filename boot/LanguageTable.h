// The platform's language table: every language the platform offers, with
// its code in ASCII and UCS-2, its own name, and the string id under which
// that name exists in every language, so that language choosers can list
// them. Built when the console starts and again at the end of POST.
#pragma once
#include "efi/Efi.h"

struct LANGUAGE_TABLE_ENTRY {
  CHAR8 *AsciiCode;    // pool
  CHAR16 *UnicodeCode; // pool
  CHAR16 *Name;        // pool; NULL when the language has no name string
  UINT16 NameId;       // the name in every language; 0xFFFF when it could not be added
};

struct LanguageTableState {
  LANGUAGE_TABLE_ENTRY *Table;
  UINTN LanguageCount;
};
extern LanguageTableState gLanguageTable;

// Builds the table from PlatformLangCodes, else PlatformLang, else "en-US"
// alone. A table built before is freed first. Failures leave the table as far
// as it was built.
VOID EFIAPI InitPlatformLanguages(VOID);
// Frees the table (unload, tests).
VOID EFIAPI FreePlatformLanguages(VOID);
// Drops the table without freeing it: its pool belonged to a system that is gone.
VOID EFIAPI ForgetPlatformLanguages(VOID);

UINTN EFIAPI PlatformLanguageCount(VOID);
// The codes of an entry; NULL past the end.
const CHAR8 *EFIAPI PlatformLanguageAscii(UINTN Index);
const CHAR16 *EFIAPI PlatformLanguageUnicode(UINTN Index);


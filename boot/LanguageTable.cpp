// The platform language table, built from the global language variables.
#include "boot/LanguageTable.h"

#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "textui/Externals.h"
#include "engine/core/TextUtil.h"

constinit LanguageTableState gLanguageTable = {NULL, 0};

namespace {

const CHAR8 kDefaultLanguage[] = "en-US";

// Codes in a ';'-separated list: every ';' that follows another character
// ends one, and the last needs none. Empty pieces do not count.
UINTN CountCodes(const CHAR8 *List, UINTN Length) {
  UINTN Count = 0;
  for (UINTN I = 0; I < Length; I++)
    if (List[I] != ';' && (I + 1 == Length || List[I + 1] == ';')) Count++;
  return Count;
}

// The variable as a NUL-terminated ASCII text of its bytes up to the first
// NUL; NULL when it cannot be read or is empty.
CHAR8 *ReadLanguageVariable(const CHAR16 *Name, UINTN *Length) {
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINTN Size = 0;
  UINT8 *Data = (UINT8 *)GetVariableAlloc(Name, &Global, NULL, &Size);
  if (Data == NULL) return NULL;
  CHAR8 *Text = (CHAR8 *)AllocatePool(Size + 1);
  UINTN N = 0;
  if (Text != NULL) {
    while (N < Size && Data[N] != 0) {
      Text[N] = (CHAR8)Data[N];
      N++;
    }
    Text[N] = 0;
  }
  FreePool(Data);
  if (Text != NULL && N == 0) FreePoolAndClear((VOID **)&Text);
  *Length = N;
  return Text;
}

CHAR8 *CopyCode(const CHAR8 *Start, UINTN Length) {
  CHAR8 *Code = (CHAR8 *)AllocatePool(Length + 1);
  if (Code == NULL) return NULL;
  CopyMem(Code, Start, Length);
  Code[Length] = 0;
  return Code;
}

// Names every entry in its own language and adds each name in all of them.
VOID NameLanguages() {
  for (UINTN I = 0; I < gLanguageTable.LanguageCount; I++) {
    LANGUAGE_TABLE_ENTRY &E = gLanguageTable.Table[I];
    if (E.UnicodeCode == NULL) continue;
    E.Name = GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, LANGUAGE_NAME_STRING_ID, E.UnicodeCode);
    E.NameId = E.Name != NULL ? AddStringAllLanguages(HII_HANDLE_SYSTEM, E.Name) : 0xFFFF;
  }
}

}  // namespace

VOID EFIAPI FreePlatformLanguages(VOID) {
  for (UINTN I = 0; gLanguageTable.Table != NULL && I < gLanguageTable.LanguageCount; I++) {
    FreePool(gLanguageTable.Table[I].AsciiCode);
    FreePool(gLanguageTable.Table[I].UnicodeCode);
    FreePool(gLanguageTable.Table[I].Name);
  }
  FreePoolAndClear((VOID **)&gLanguageTable.Table);
  gLanguageTable.LanguageCount = 0;
}

VOID EFIAPI ForgetPlatformLanguages(VOID) { gLanguageTable = LanguageTableState{NULL, 0}; }

VOID EFIAPI InitPlatformLanguages(VOID) {
  FreePlatformLanguages();
  UINTN Length = 0;
  CHAR8 *List = ReadLanguageVariable(u"PlatformLangCodes", &Length);
  if (List == NULL) List = ReadLanguageVariable(u"PlatformLang", &Length);
  if (List == NULL) {
    List = CopyCode(kDefaultLanguage, sizeof(kDefaultLanguage) - 1);
    Length = sizeof(kDefaultLanguage) - 1;
    if (List == NULL) return;
  }
  UINTN Count = CountCodes(List, Length);
  gLanguageTable.Table = (LANGUAGE_TABLE_ENTRY *)AllocateZeroPool(Count * sizeof(LANGUAGE_TABLE_ENTRY));
  if (gLanguageTable.Table == NULL || Count == 0) {
    FreePool(List);
    return;
  }
  UINTN Pos = 0;
  for (UINTN I = 0; I < Count; I++) {
    while (Pos < Length && List[Pos] == ';') Pos++;
    UINTN End = Pos;
    while (End < Length && List[End] != ';') End++;
    LANGUAGE_TABLE_ENTRY &E = gLanguageTable.Table[I];
    E.AsciiCode = CopyCode(List + Pos, End - Pos);
    E.UnicodeCode = E.AsciiCode != NULL ? AsciiToUnicodeDup(E.AsciiCode) : NULL;
    E.NameId = 0xFFFF;
    gLanguageTable.LanguageCount = I + 1;
    Pos = End;
  }
  NameLanguages();
  FreePool(List);
}

UINTN EFIAPI PlatformLanguageCount(VOID) { return gLanguageTable.LanguageCount; }

const CHAR8 *EFIAPI PlatformLanguageAscii(UINTN Index) {
  return Index < gLanguageTable.LanguageCount ? gLanguageTable.Table[Index].AsciiCode : NULL;
}

const CHAR16 *EFIAPI PlatformLanguageUnicode(UINTN Index) {
  return Index < gLanguageTable.LanguageCount ? gLanguageTable.Table[Index].UnicodeCode : NULL;
}

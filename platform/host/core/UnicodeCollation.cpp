/*
 * Fills one static protocol table with functions for Latin-1 text and installs it on a new handle.
 * Comparison and pattern matching fold both sides through ToUpper one character at a time, so
 * neither copies its strings, and the FAT name conversion folds the same way. MetaiMatch checks
 * its pointers and leaves the work to the recursive Match, which hands bracket sets to InSet. The
 * table and language string have static storage because the installed interface points at them.
 */
#include "core/UnicodeCollation.h"

#include "core/Machine.h"
#include "core/Strings.h"
#include "efi/protocols/UnicodeCollation.h"

namespace host {
namespace {

EFI_UNICODE_COLLATION_PROTOCOL gProtocol;
char gLanguages[] = "en";

// Latin-1 letters map by 0x20 like ASCII, except the multiplication and
// division signs that sit among them.
CHAR16 ToUpper(CHAR16 C) {
  // 0xE9 becomes 0xC9. 0xFF stays as it is, since its capital lies outside Latin-1 and subtracting
  // 0x20 would give 0xDF, a different letter.
  if ((C >= u'a' && C <= u'z') || (C >= 0xE0 && C <= 0xFE && C != 0xF7)) return static_cast<CHAR16>(C - 0x20);
  return C;
}
CHAR16 ToLower(CHAR16 C) {
  if ((C >= u'A' && C <= u'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7)) return static_cast<CHAR16>(C + 0x20);
  return C;
}

INTN EFIAPI StriColl(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *A, CHAR16 *B) {
  if (A == nullptr || B == nullptr) return 0;
  while (*A != 0 && ToUpper(*A) == ToUpper(*B)) A++, B++;
  // The loop cannot run past the end of B: a terminator there differs from any character left in
  // A. For "ab" and "ABC" the result is 0 - 'C', which is negative.
  return static_cast<INTN>(ToUpper(*A)) - static_cast<INTN>(ToUpper(*B));
}

// One [...] set at Pattern (after the '['); *End gets the character after
// the closing ']', null for a set that is never closed.
bool InSet(const CHAR16 *Pattern, CHAR16 C, const CHAR16 **End) {
  bool Found = false;
  CHAR16 Previous = 0;
  for (; *Pattern != 0 && *Pattern != u']'; Pattern++) {
    // A dash makes a range only between two characters. In "a-f" it does; in "-a" or "a-]" it is
    // an ordinary member of the set.
    if (*Pattern == u'-' && Previous != 0 && Pattern[1] != 0 && Pattern[1] != u']') {
      Pattern++;
      if (ToUpper(C) >= ToUpper(Previous) && ToUpper(C) <= ToUpper(*Pattern)) Found = true;
      // The end of one range cannot start another, so the second dash in "a-c-e" stands for
      // itself.
      Previous = 0;
      continue;
    }
    if (ToUpper(C) == ToUpper(*Pattern)) Found = true;
    Previous = *Pattern;
  }
  *End = *Pattern == u']' ? Pattern + 1 : nullptr;
  return Found;
}

bool Match(const CHAR16 *String, const CHAR16 *Pattern) {
  for (;; Pattern++) {
    switch (*Pattern) {
      case 0:
        return *String == 0;
      case u'*':
        // The rest of the pattern against every suffix of the string.
        for (const CHAR16 *S = String;; S++) {
          if (Match(S, Pattern + 1)) return true;
          // The terminator is tested only after the empty suffix was tried, so a trailing '*' also
          // matches nothing at all.
          if (*S == 0) return false;
        }
      case u'?':
        if (*String == 0) return false;
        String++;
        break;
      case u'[': {
        if (*String == 0) return false;
        const CHAR16 *End = nullptr;
        if (!InSet(Pattern + 1, *String, &End) || End == nullptr) return false;
        String++;
        // The loop's own Pattern++ then lands on the character after the ']'.
        Pattern = End - 1;
        break;
      }
      default:
        // At the end of the string this compares 0 with a pattern character that is not 0, so
        // String never steps past its terminator.
        if (ToUpper(*String) != ToUpper(*Pattern)) return false;
        String++;
        break;
    }
  }
}

BOOLEAN EFIAPI MetaiMatch(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *String, CHAR16 *Pattern) {
  if (String == nullptr || Pattern == nullptr) return FALSE;
  return Match(String, Pattern) ? TRUE : FALSE;
}

VOID EFIAPI StrLwr(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *S) {
  for (; S != nullptr && *S != 0; S++) *S = ToLower(*S);
}
VOID EFIAPI StrUpr(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *S) {
  for (; S != nullptr && *S != 0; S++) *S = ToUpper(*S);
}

VOID EFIAPI FatToStr(EFI_UNICODE_COLLATION_PROTOCOL *, UINTN FatSize, CHAR8 *Fat, CHAR16 *String) {
  if (String == nullptr) return;
  UINTN I = 0;
  // The cast to UINT8 stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. String needs
  // room for FatSize characters and a terminator.
  for (; Fat != nullptr && I < FatSize && Fat[I] != 0; I++) String[I] = static_cast<UINT8>(Fat[I]);
  String[I] = 0;
}

// FAT names hold upper-case OEM characters; others become '_'. Dots and
// spaces are dropped.
BOOLEAN EFIAPI StrToFat(EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *String, UINTN FatSize, CHAR8 *Fat) {
  if (String == nullptr || Fat == nullptr) return FALSE;
  BOOLEAN Substituted = FALSE;
  UINTN Out = 0;
  // Stops at FatSize bytes and adds neither terminator nor padding: "a.txt" with a size of 11
  // writes the four bytes "ATXT".
  for (; *String != 0 && Out < FatSize; String++) {
    CHAR16 C = ToUpper(*String);
    if (C == u'.' || C == u' ') continue;
    bool Allowed = C > 0x20 && C < 0x7F && C != u'"' && C != u'*' && C != u'+' && C != u',' && C != u'/' &&
                   C != u':' && C != u';' && C != u'<' && C != u'=' && C != u'>' && C != u'?' && C != u'[' &&
                   C != u'\\' && C != u']' && C != u'|';
    if (!Allowed) Substituted = TRUE;
    Fat[Out++] = Allowed ? static_cast<CHAR8>(C) : '_';
  }
  return Substituted;
}

}  // namespace

EFI_HANDLE InstallUnicodeCollationProtocol() {
  gProtocol = {StriColl, MetaiMatch, StrLwr, StrUpr, FatToStr, StrToFat, gLanguages};
  EFI_GUID Guid = EFI_UNICODE_COLLATION_PROTOCOL2_GUID;
  RegisterGuidName(Guid, "UnicodeCollation2");
  EFI_HANDLE Handle = nullptr;
  if (EFI_ERROR(Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gProtocol)))
    return nullptr;
  return Handle;
}

}  // namespace host

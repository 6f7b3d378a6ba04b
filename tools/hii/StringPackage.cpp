/*
 * Encodes each language's id-to-text map as a header followed by blocks whose ids follow from
 * their position and are not stored. BuildStringPackages first finds the highest id over all
 * languages, then encodes each language up to that id so that the packages line up. Languages and
 * texts are checked before their bytes are written, and BuildPackage puts the package header in
 * front last.
 */
#include "StringPackage.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "PackageList.h"

namespace hiitool {
namespace {

// A language field is a ';'-separated list of RFC 4646 codes: letters, digits
// and '-', no empty code.
void CheckLanguage(const std::string &Language) {
  if (Language.empty()) throw Error("a string package needs a language");
  // Empty means the current code has no character yet. It starts true to refuse a leading ';' and
  // is still true after a trailing one, so "en-US;" fails at the end.
  bool Empty = true;
  for (char C : Language) {
    if (C == ';') {
      if (Empty) throw Error("language '" + Language + "' has an empty code");
      Empty = true;
    } else if (std::isalnum((unsigned char)C) || C == '-') {
      Empty = false;
    } else {
      throw Error("language '" + Language + "' holds a character that is not a letter, digit, '-' or ';'");
    }
  }
  if (Empty) throw Error("language '" + Language + "' has an empty code");
}

void CheckText(const std::string &Language, EFI_STRING_ID Id, const std::u16string &Text) {
  for (char16_t C : Text) {
    if (C == 0) throw Error(Language + " string " + std::to_string(Id) + " holds a NUL character");
    if (C >= 0xD800 && C <= 0xDFFF)
      throw Error(Language + " string " + std::to_string(Id) + " holds a surrogate; HII strings are UCS-2");
  }
}

// A Count of 0 writes nothing. Larger counts are split: 70000 becomes a SKIP2 of 65535 and a SKIP2
// of 4465.
void PutSkip(Bytes &B, uint32_t Count) {
  while (Count > 0) {
    if (Count <= 0xFF) {
      Put8(B, EFI_HII_SIBT_SKIP1);
      Put8(B, (uint8_t)Count);
      return;
    }
    uint16_t Step = (uint16_t)std::min<uint32_t>(Count, 0xFFFF);
    Put8(B, EFI_HII_SIBT_SKIP2);
    Put16(B, Step);
    Count -= Step;
  }
}

}  // namespace

Bytes BuildStringPackage(const std::string &Language, const StringMap &Strings, EFI_STRING_ID LanguageName,
                         EFI_STRING_ID LastId) {
  CheckLanguage(Language);
  Bytes Body;
  uint32_t HdrSize = EFI_HII_STRING_PACKAGE_FIXED_SIZE + (uint32_t)Language.size() + 1;
  Put32(Body, HdrSize);
  Put32(Body, HdrSize);                      // the string blocks follow the header
  Body.insert(Body.end(), 32, 0);            // LanguageWindow
  Put16(Body, LanguageName);
  Body.insert(Body.end(), Language.begin(), Language.end());
  Put8(Body, 0);

  uint32_t Next = 1;  // the id the next block stands for
  for (const auto &[Id, Text] : Strings) {
    if (Id == 0) throw Error(Language + ": string id 0 is not a valid id");
    CheckText(Language, Id, Text);
    // The map iterates in ascending order and id 0 is refused, so this never goes below zero. For
    // ids 1 and 4 it skips 0, then 4 - 2 = 2 ids.
    PutSkip(Body, Id - Next);
    Put8(Body, EFI_HII_SIBT_STRING_UCS2);
    for (char16_t C : Text) Put16(Body, C);
    Put16(Body, 0);
    // Kept in 32 bits: after id 65535 this is 65536, where 16 bits would wrap to 0 and trigger the
    // final skip.
    Next = (uint32_t)Id + 1;
  }
  if (LastId >= Next) PutSkip(Body, LastId + 1 - Next);
  Put8(Body, EFI_HII_SIBT_END);
  // The 4 is the package header, which Body does not hold yet.
  if (Body.size() + 4 > kMaxPackageLength)
    throw Error("the " + Language + " string package is " + std::to_string(Body.size() + 4) +
                " bytes, more than a package can hold");
  return BuildPackage(EFI_HII_PACKAGE_STRINGS, Body);
}

std::vector<Bytes> BuildStringPackages(const std::vector<LanguageStrings> &Languages) {
  EFI_STRING_ID LastId = 0;
  std::set<std::string> Seen;
  for (const LanguageStrings &L : Languages) {
    // Only the lower-cased primary code counts, so "en-US;en-GB" and "EN-us" clash.
    std::string Key = L.Language.substr(0, L.Language.find(';'));
    std::transform(Key.begin(), Key.end(), Key.begin(), [](unsigned char C) { return (char)std::tolower(C); });
    if (!Seen.insert(Key).second) throw Error("language " + Key + " has two packages");
    if (!L.Strings.empty()) LastId = std::max(LastId, L.Strings.rbegin()->first);
  }
  std::vector<Bytes> Packages;
  for (const LanguageStrings &L : Languages)
    Packages.push_back(BuildStringPackage(L.Language, L.Strings, L.LanguageName, LastId));
  return Packages;
}

Bytes BuildStringPackageList(const EFI_GUID &Guid, const std::vector<LanguageStrings> &Languages) {
  return BuildPackageList(Guid, BuildStringPackages(Languages));
}

}  // namespace hiitool

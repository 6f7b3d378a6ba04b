// Builds HII string packages: one package per language, UCS-2 string blocks in
// id order, skip blocks over the ids a language has no text for, and the end
// block. Ids a language leaves out are missing from that package, so a lookup
// in that language fails and the caller's fall-back language answers.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "HiiBytes.h"

namespace hiitool {

using StringMap = std::map<EFI_STRING_ID, std::u16string>;

struct LanguageStrings {
  // "en-US", or a primary language with secondary ones: "en-US;en-GB".
  std::string Language;
  // Id of the language's own name ("English"); 0 when the package names none.
  EFI_STRING_ID LanguageName = 0;
  StringMap Strings;
};

// Encodes one string package. Ids start at 1; gaps become skip blocks. When
// LastId is above the highest id of Strings, a final skip block covers the ids
// up to it, so that packages of one list all cover the same ids. Throws Error
// for id 0, a text holding NUL or a surrogate (not UCS-2), a malformed
// language code, or a package longer than 24 bits allow.
Bytes BuildStringPackage(const std::string &Language, const StringMap &Strings, EFI_STRING_ID LanguageName = 0,
                         EFI_STRING_ID LastId = 0);

// One package per language, in the order given, all covering ids 1 up to the
// highest id of any language. Throws Error as above and for a language listed
// twice.
std::vector<Bytes> BuildStringPackages(const std::vector<LanguageStrings> &Languages);

// A package list holding BuildStringPackages' packages.
Bytes BuildStringPackageList(const EFI_GUID &Guid, const std::vector<LanguageStrings> &Languages);

}  // namespace hiitool

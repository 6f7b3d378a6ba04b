// HII String protocol over the string packages of the database.
#include <cstring>

#include "hii/HiiState.h"
#include "hii/PackageBuilder.h"

namespace host::hii {

namespace {

std::vector<HiiPackage *> StringPackages(HiiPackageList &L) {
  std::vector<HiiPackage *> Out;
  for (auto &P : L.Packages)
    if (P->Type == EFI_HII_PACKAGE_STRINGS) Out.push_back(P.get());
  return Out;
}

// The package of a language: a primary match first, then a secondary one.
HiiPackage *PackageFor(HiiPackageList &L, const std::string &Language) {
  for (HiiPackage *P : StringPackages(L))
    if (SameLanguage(P->Strings->Primary(), Language)) return P;
  for (HiiPackage *P : StringPackages(L))
    if (P->Strings->Serves(Language)) return P;
  return nullptr;
}

uint32_t LastId(HiiPackageList &L) {
  uint32_t Last = 0;
  for (HiiPackage *P : StringPackages(L)) Last = std::max(Last, P->Strings->LastId);
  return Last;
}

// Re-encodes a changed package; on failure the change is undone.
EFI_STATUS Commit(HiiPackage *P, const StringPackage &Before) {
  Bytes Encoded = WriteStringPackage(*P->Strings);
  if (Encoded.empty()) {
    *P->Strings = Before;
    return EFI_OUT_OF_RESOURCES;
  }
  P->Bytes = std::move(Encoded);
  return EFI_SUCCESS;
}

// The font id of the package for the font (added when new), or -1 for none.
int FontIdFor(StringPackage &S, const EFI_FONT_INFO *Font) {
  if (Font == nullptr) return -1;
  StringFont F;
  F.Size = Font->FontSize;
  F.Style = Font->FontStyle;
  for (size_t I = 0; I < 256 && Font->FontName[I] != 0; I++) F.Name.push_back(Font->FontName[I]);
  for (const auto &[Id, Known] : S.Fonts)
    if (Known.Size == F.Size && Known.Style == F.Style && Known.Name == F.Name) return Id;
  for (int Id = 0; Id < 256; Id++) {
    if (S.Fonts.count((uint8_t)Id) == 0) {
      S.Fonts[(uint8_t)Id] = F;
      return Id;
    }
  }
  return -1;
}

StringEntry MakeEntry(StringPackage &S, const CHAR16 *Text, const EFI_FONT_INFO *Font) {
  StringEntry E;
  for (size_t I = 0; Text[I] != 0; I++) E.Text.push_back(Text[I]);
  int FontId = FontIdFor(S, Font);
  if (FontId >= 0) {
    E.HasFont = true;
    E.FontId = (uint8_t)FontId;
  }
  return E;
}

EFI_STATUS OutputText(const std::string &Text, CHAR8 *Buffer, UINTN *Size) {
  UINTN Needed = Text.size() + 1;
  if (*Size < Needed) {
    *Size = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, Text.c_str(), Needed);
  *Size = Needed;
  return EFI_SUCCESS;
}

EFI_FONT_INFO *PoolFontInfo(const StringFont &F) {
  size_t Size = offsetof(EFI_FONT_INFO, FontName) + (F.Name.size() + 1) * sizeof(CHAR16);
  auto *Info = (EFI_FONT_INFO *)PoolAlloc(Size);
  if (Info == nullptr) return nullptr;
  Info->FontStyle = F.Style;
  Info->FontSize = F.Size;
  std::memcpy(Info->FontName, F.Name.c_str(), (F.Name.size() + 1) * sizeof(CHAR16));
  return Info;
}

// A new string package for a language that the list does not have yet.
HiiPackage *AddLanguage(HiiPackageList &L, const std::string &Language) {
  StringPackage S;
  S.Language = Language;
  Bytes Encoded = WriteStringPackage(S);
  auto P = MakePackage(Encoded.data(), Encoded.size());
  if (!P) return nullptr;
  L.Packages.push_back(std::move(P));
  return L.Packages.back().get();
}

EFI_STATUS EFIAPI NewString(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE PackageList, EFI_STRING_ID *StringId,
                            const CHAR8 *Language, const CHAR16 *LanguageName, const CHAR16 *String,
                            const EFI_FONT_INFO *StringFontInfo) {
  if (StringId == nullptr || Language == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  uint32_t Id = LastId(*L) + 1;
  HiiPackage *Target = PackageFor(*L, Language);
  bool NewLanguage = Target == nullptr;
  if (NewLanguage && LanguageName != nullptr) Id++;  // the language's name takes the first new id
  if (Id > 0xFFFF) return EFI_OUT_OF_RESOURCES;
  if (NewLanguage && (Target = AddLanguage(*L, Language)) == nullptr) return EFI_INVALID_PARAMETER;
  // The id is taken in every language; the others show the same text until set.
  for (HiiPackage *P : StringPackages(*L)) {
    StringPackage Before = *P->Strings;
    StringPackage &S = *P->Strings;
    if (P == Target && NewLanguage && LanguageName != nullptr) {
      S.LanguageName = (EFI_STRING_ID)(Id - 1);
      S.Strings[S.LanguageName] = MakeEntry(S, LanguageName, nullptr);
    }
    S.Strings[(EFI_STRING_ID)Id] = MakeEntry(S, String, P == Target ? StringFontInfo : nullptr);
    S.LastId = Id;
    EFI_STATUS Status = Commit(P, Before);
    if (EFI_ERROR(Status)) return Status;
  }
  *StringId = (EFI_STRING_ID)Id;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetString(const EFI_HII_STRING_PROTOCOL *, const CHAR8 *Language, EFI_HII_HANDLE PackageList,
                            EFI_STRING_ID StringId, EFI_STRING String, UINTN *StringSize,
                            EFI_FONT_INFO **StringFontInfo) {
  if (Language == nullptr || StringSize == nullptr || (String == nullptr && *StringSize != 0))
    return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  HiiPackage *P = PackageFor(*L, Language);
  if (P == nullptr) return EFI_INVALID_LANGUAGE;
  auto It = P->Strings->Strings.find(StringId);
  if (StringId == 0 || It == P->Strings->Strings.end()) return EFI_NOT_FOUND;
  const StringEntry &E = It->second;
  UINTN Needed = (E.Text.size() + 1) * sizeof(CHAR16);
  if (*StringSize < Needed) {
    *StringSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(String, E.Text.c_str(), Needed);
  *StringSize = Needed;
  if (StringFontInfo != nullptr) {
    *StringFontInfo = nullptr;
    auto Font = P->Strings->Fonts.find(E.FontId);
    if (E.HasFont && Font != P->Strings->Fonts.end()) *StringFontInfo = PoolFontInfo(Font->second);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetString(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId,
                            const CHAR8 *Language, const CHAR16 *String, const EFI_FONT_INFO *StringFontInfo) {
  if (Language == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  HiiPackage *P = PackageFor(*L, Language);
  if (P == nullptr || StringId == 0 || StringId > LastId(*L)) return EFI_NOT_FOUND;
  StringPackage Before = *P->Strings;
  StringPackage &S = *P->Strings;
  S.Strings[StringId] = MakeEntry(S, String, StringFontInfo);
  S.LastId = std::max<uint32_t>(S.LastId, StringId);
  return Commit(P, Before);
}

EFI_STATUS EFIAPI GetLanguages(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE PackageList, CHAR8 *Languages,
                               UINTN *LanguagesSize) {
  if (LanguagesSize == nullptr || (Languages == nullptr && *LanguagesSize != 0)) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  std::string Text;
  std::vector<std::string> Seen;
  for (HiiPackage *P : StringPackages(*L)) {
    std::string Code = P->Strings->Primary();
    bool Known = false;
    for (const std::string &S : Seen) Known = Known || SameLanguage(S, Code);
    if (Known) continue;
    Seen.push_back(Code);
    Text += (Text.empty() ? "" : ";") + Code;
  }
  return OutputText(Text, Languages, LanguagesSize);
}

EFI_STATUS EFIAPI GetSecondaryLanguages(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE PackageList,
                                        const CHAR8 *PrimaryLanguage, CHAR8 *SecondaryLanguages,
                                        UINTN *SecondaryLanguagesSize) {
  if (PrimaryLanguage == nullptr || SecondaryLanguagesSize == nullptr ||
      (SecondaryLanguages == nullptr && *SecondaryLanguagesSize != 0))
    return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  for (HiiPackage *P : StringPackages(*L))
    if (SameLanguage(P->Strings->Primary(), PrimaryLanguage))
      return OutputText(P->Strings->Secondary(), SecondaryLanguages, SecondaryLanguagesSize);
  return EFI_INVALID_LANGUAGE;
}

}  // namespace

EFI_HII_STRING_PROTOCOL gHiiString = {NewString, GetString, SetString, GetLanguages, GetSecondaryLanguages};

}  // namespace host::hii

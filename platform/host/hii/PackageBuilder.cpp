#include "hii/PackageBuilder.h"

#include <cstring>

#include "core/Strings.h"

namespace host::hii {

namespace {

void Put8(Bytes &Out, uint8_t V) { Out.push_back(V); }
void Put16(Bytes &Out, uint16_t V) {
  Out.push_back((uint8_t)V);
  Out.push_back((uint8_t)(V >> 8));
}
void Put32(Bytes &Out, uint32_t V) {
  for (int I = 0; I < 4; I++) Out.push_back((uint8_t)(V >> (8 * I)));
}
void PutText(Bytes &Out, const std::u16string &Text) {
  for (char16_t C : Text) Put16(Out, (uint16_t)C);
  Put16(Out, 0);
}

void SetHeader(Bytes &Package, uint8_t Type) {
  size_t Length = Package.size();
  Package[0] = (uint8_t)Length;
  Package[1] = (uint8_t)(Length >> 8);
  Package[2] = (uint8_t)(Length >> 16);
  Package[3] = Type;
}

void PutSkip(Bytes &Out, uint32_t Count) {
  while (Count > 0) {
    if (Count <= 0xFF) {
      Put8(Out, EFI_HII_SIBT_SKIP1);
      Put8(Out, (uint8_t)Count);
      return;
    }
    uint16_t Step = Count > 0xFFFF ? 0xFFFF : (uint16_t)Count;
    Put8(Out, EFI_HII_SIBT_SKIP2);
    Put16(Out, Step);
    Count -= Step;
  }
}

void PutFont(Bytes &Out, uint8_t Id, const StringFont &Font) {
  size_t Start = Out.size();
  Put8(Out, EFI_HII_SIBT_EXT2);
  Put8(Out, EFI_HII_SIBT_FONT);
  Put16(Out, 0);  // length, filled below
  Put8(Out, Id);
  Put16(Out, Font.Size);
  Put32(Out, Font.Style);
  PutText(Out, Font.Name);
  Write16(Out.data() + Start + 2, (uint16_t)(Out.size() - Start));
}

}  // namespace

Bytes WriteStringPackage(const StringPackage &Package) {
  Bytes Out(4, 0);
  uint32_t HdrSize = (uint32_t)(EFI_HII_STRING_PACKAGE_FIXED_SIZE + Package.Language.size() + 1);
  Put32(Out, HdrSize);
  Put32(Out, HdrSize);
  for (CHAR16 C : Package.LanguageWindow) Put16(Out, (uint16_t)C);
  Put16(Out, Package.LanguageName);
  Out.insert(Out.end(), Package.Language.begin(), Package.Language.end());
  Put8(Out, 0);
  for (const auto &[Id, Font] : Package.Fonts) {
    size_t Before = Out.size();
    PutFont(Out, Id, Font);
    if (Out.size() - Before > 0xFFFF) return {};
  }
  uint32_t Next = 1;
  for (const auto &[Id, Entry] : Package.Strings) {
    if (Id == 0) continue;  // ids start at 1
    PutSkip(Out, Id - Next);
    Put8(Out, Entry.HasFont ? EFI_HII_SIBT_STRING_UCS2_FONT : EFI_HII_SIBT_STRING_UCS2);
    if (Entry.HasFont) Put8(Out, Entry.FontId);
    PutText(Out, Entry.Text);
    Next = (uint32_t)Id + 1;
  }
  // Ids reserved past the last string stay reserved.
  if (Package.LastId >= Next) PutSkip(Out, Package.LastId + 1 - Next);
  Put8(Out, EFI_HII_SIBT_END);
  if (Out.size() > kMaxPackageLength) return {};
  SetHeader(Out, EFI_HII_PACKAGE_STRINGS);
  return Out;
}

Bytes BuildStringPackage(const std::string &Language, const std::map<EFI_STRING_ID, std::u16string> &Strings,
                         EFI_STRING_ID LanguageName) {
  StringPackage P;
  P.Language = Language;
  P.LanguageName = LanguageName;
  for (const auto &[Id, Text] : Strings) {
    P.Strings[Id].Text = Text;
    P.LastId = Id;
  }
  return WriteStringPackage(P);
}

Bytes BuildPackage(uint8_t Type, const Bytes &Body) {
  Bytes Out(4, 0);
  Out.insert(Out.end(), Body.begin(), Body.end());
  SetHeader(Out, Type);
  return Out;
}

Bytes BuildFormsPackage(const Bytes &Ifr) { return BuildPackage(EFI_HII_PACKAGE_FORMS, Ifr); }

Bytes BuildDevicePathPackage(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  size_t Size = DevicePathSize(Path);
  const uint8_t *P = (const uint8_t *)Path;
  return BuildPackage(EFI_HII_PACKAGE_DEVICE_PATH, Bytes(P, P + Size));
}

Bytes BuildGuidPackage(const EFI_GUID &Guid, const Bytes &Data) {
  Bytes Body(sizeof Guid);
  std::memcpy(Body.data(), &Guid, sizeof Guid);
  Body.insert(Body.end(), Data.begin(), Data.end());
  return BuildPackage(EFI_HII_PACKAGE_TYPE_GUID, Body);
}

Bytes BuildSimpleFontPackage(const std::vector<EFI_NARROW_GLYPH> &Narrow, const std::vector<EFI_WIDE_GLYPH> &Wide) {
  Bytes Body;
  Put16(Body, (uint16_t)Narrow.size());
  Put16(Body, (uint16_t)Wide.size());
  const uint8_t *N = (const uint8_t *)Narrow.data();
  Body.insert(Body.end(), N, N + Narrow.size() * sizeof(EFI_NARROW_GLYPH));
  const uint8_t *W = (const uint8_t *)Wide.data();
  Body.insert(Body.end(), W, W + Wide.size() * sizeof(EFI_WIDE_GLYPH));
  return BuildPackage(EFI_HII_PACKAGE_SIMPLE_FONTS, Body);
}

Bytes BuildPackageList(const EFI_GUID &Guid, const std::vector<Bytes> &Packages) {
  Bytes Out(sizeof(EFI_HII_PACKAGE_LIST_HEADER), 0);
  std::memcpy(Out.data(), &Guid, sizeof Guid);
  for (const Bytes &P : Packages) Out.insert(Out.end(), P.begin(), P.end());
  Out.insert(Out.end(), {4, 0, 0, EFI_HII_PACKAGE_END});
  Write32(Out.data() + 16, (uint32_t)Out.size());
  return Out;
}

}  // namespace host::hii

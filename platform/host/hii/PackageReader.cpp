#include "hii/PackageReader.h"

#include <cstring>

#include "hii/ImagePackage.h"

namespace host::hii {

EFI_GUID ReadGuid(const uint8_t *P) {
  EFI_GUID G;
  std::memcpy(&G, P, sizeof G);
  return G;
}

bool SameLanguage(const std::string &A, const std::string &B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); I++) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = (char)(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = (char)(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

std::string StringPackage::Primary() const { return Language.substr(0, Language.find(';')); }

std::string StringPackage::Secondary() const {
  size_t Semi = Language.find(';');
  return Semi == std::string::npos ? std::string() : Language.substr(Semi + 1);
}

bool StringPackage::Serves(const std::string &Code) const {
  size_t Start = 0;
  while (Start <= Language.size()) {
    size_t End = Language.find(';', Start);
    if (End == std::string::npos) End = Language.size();
    if (SameLanguage(Language.substr(Start, End - Start), Code)) return true;
    Start = End + 1;
  }
  return false;
}

namespace {

// Walks the string blocks of one package, assigning ids as the format says.
class StringBlockReader {
 public:
  StringBlockReader(const uint8_t *Data, size_t Length, StringPackage *Out) : P_(Data), N_(Length), Out_(Out) {}

  EFI_STATUS Run(size_t Start) {
    Pos_ = Start;
    for (;;) {
      if (Pos_ >= N_) return EFI_INVALID_PARAMETER;  // no end block before the package ends
      uint8_t Type = P_[Pos_++];
      if (Type == EFI_HII_SIBT_END) break;
      EFI_STATUS Status = Block(Type);
      if (EFI_ERROR(Status)) return Status;
    }
    Out_->LastId = Next_ - 1;
    return EFI_SUCCESS;
  }

 private:
  EFI_STATUS Block(uint8_t Type) {
    switch (Type) {
      case EFI_HII_SIBT_STRING_UCS2: return Strings(false, false, false);
      case EFI_HII_SIBT_STRING_UCS2_FONT: return Strings(false, true, false);
      case EFI_HII_SIBT_STRINGS_UCS2: return Strings(false, false, true);
      case EFI_HII_SIBT_STRINGS_UCS2_FONT: return Strings(false, true, true);
      case EFI_HII_SIBT_STRING_SCSU: return Strings(true, false, false);
      case EFI_HII_SIBT_STRING_SCSU_FONT: return Strings(true, true, false);
      case EFI_HII_SIBT_STRINGS_SCSU: return Strings(true, false, true);
      case EFI_HII_SIBT_STRINGS_SCSU_FONT: return Strings(true, true, true);
      case EFI_HII_SIBT_DUPLICATE: return Duplicate();
      case EFI_HII_SIBT_SKIP1: {
        uint8_t Count;
        if (!U8(&Count)) return EFI_INVALID_PARAMETER;
        return Skip(Count);
      }
      case EFI_HII_SIBT_SKIP2: {
        uint16_t Count;
        if (!U16(&Count)) return EFI_INVALID_PARAMETER;
        return Skip(Count);
      }
      case EFI_HII_SIBT_EXT1: return Extended(1);
      case EFI_HII_SIBT_EXT2: return Extended(2);
      case EFI_HII_SIBT_EXT4: return Extended(4);
      default: return EFI_INVALID_PARAMETER;
    }
  }

  EFI_STATUS Strings(bool Scsu, bool WithFont, bool Several) {
    StringEntry Entry;
    Entry.HasFont = WithFont;
    if (WithFont && !U8(&Entry.FontId)) return EFI_INVALID_PARAMETER;
    uint16_t Count = 1;
    if (Several && !U16(&Count)) return EFI_INVALID_PARAMETER;
    for (uint16_t I = 0; I < Count; I++) {
      EFI_STATUS Status = Scsu ? ScsuText(&Entry.Text) : Ucs2Text(&Entry.Text);
      if (EFI_ERROR(Status)) return Status;
      Status = Assign(Entry);
      if (EFI_ERROR(Status)) return Status;
    }
    return EFI_SUCCESS;
  }

  EFI_STATUS Ucs2Text(std::u16string *Text) {
    Text->clear();
    for (;;) {
      if (N_ - Pos_ < 2) return EFI_INVALID_PARAMETER;  // runs past the package
      char16_t C = (char16_t)Read16(P_ + Pos_);
      Pos_ += 2;
      if (C == 0) return EFI_SUCCESS;
      Text->push_back(C);
    }
  }

  // Only the plain-ASCII subset of SCSU, which encodes itself, is decoded.
  EFI_STATUS ScsuText(std::u16string *Text) {
    Text->clear();
    for (;;) {
      if (Pos_ >= N_) return EFI_INVALID_PARAMETER;
      uint8_t B = P_[Pos_++];
      if (B == 0) return EFI_SUCCESS;
      bool Literal = B >= 0x20 ? B < 0x80 : (B == 0x09 || B == 0x0A || B == 0x0D);
      if (!Literal) return EFI_UNSUPPORTED;
      Text->push_back((char16_t)B);
    }
  }

  EFI_STATUS Duplicate() {
    uint16_t Of;
    if (!U16(&Of)) return EFI_INVALID_PARAMETER;
    auto It = Out_->Strings.find(Of);
    if (Of == 0 || Of >= Next_ || It == Out_->Strings.end()) return EFI_INVALID_PARAMETER;
    StringEntry Copy = It->second;
    return Assign(Copy);
  }

  EFI_STATUS Skip(uint32_t Count) {
    Next_ += Count;
    return Next_ > 0x10000 ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  }

  EFI_STATUS Extended(int LengthBytes) {
    size_t BlockStart = Pos_ - 1;
    uint8_t Type2;
    if (!U8(&Type2)) return EFI_INVALID_PARAMETER;
    uint32_t Length = 0;
    if (LengthBytes == 1) {
      uint8_t L;
      if (!U8(&L)) return EFI_INVALID_PARAMETER;
      Length = L;
    } else if (LengthBytes == 2) {
      uint16_t L;
      if (!U16(&L)) return EFI_INVALID_PARAMETER;
      Length = L;
    } else {
      if (N_ - Pos_ < 4) return EFI_INVALID_PARAMETER;
      Length = Read32(P_ + Pos_);
      Pos_ += 4;
    }
    size_t HeaderSize = Pos_ - BlockStart;
    if (Length < HeaderSize || Length > N_ - BlockStart) return EFI_INVALID_PARAMETER;
    size_t End = BlockStart + Length;
    if (Type2 == EFI_HII_SIBT_FONT) {
      EFI_STATUS Status = Font(End);
      if (EFI_ERROR(Status)) return Status;
    }
    Pos_ = End;
    return EFI_SUCCESS;
  }

  EFI_STATUS Font(size_t End) {
    if (End - Pos_ < 7) return EFI_INVALID_PARAMETER;
    uint8_t Id = P_[Pos_];
    StringFont F;
    F.Size = Read16(P_ + Pos_ + 1);
    F.Style = Read32(P_ + Pos_ + 3);
    for (size_t I = Pos_ + 7;; I += 2) {
      if (I > End || End - I < 2) return EFI_INVALID_PARAMETER;  // name not terminated inside the block
      char16_t C = (char16_t)Read16(P_ + I);
      if (C == 0) break;
      F.Name.push_back(C);
    }
    Out_->Fonts[Id] = F;
    return EFI_SUCCESS;
  }

  EFI_STATUS Assign(const StringEntry &Entry) {
    if (Next_ > 0xFFFF) return EFI_INVALID_PARAMETER;  // string id overflow
    Out_->Strings[(EFI_STRING_ID)Next_] = Entry;
    Next_++;
    return EFI_SUCCESS;
  }

  bool U8(uint8_t *V) {
    if (Pos_ >= N_) return false;
    *V = P_[Pos_++];
    return true;
  }
  bool U16(uint16_t *V) {
    if (N_ - Pos_ < 2) return false;
    *V = Read16(P_ + Pos_);
    Pos_ += 2;
    return true;
  }

  const uint8_t *P_;
  size_t N_;
  size_t Pos_ = 0;
  uint32_t Next_ = 1;
  StringPackage *Out_;
};

EFI_STATUS ValidateGuidPackage(const uint8_t *, size_t Length) {
  return Length >= sizeof(EFI_HII_GUID_PACKAGE_HDR) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS ValidateSimpleFontPackage(const uint8_t *P, size_t Length) {
  if (Length < sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR)) return EFI_INVALID_PARAMETER;
  size_t Need = sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) + (size_t)Read16(P + 4) * sizeof(EFI_NARROW_GLYPH) +
                (size_t)Read16(P + 6) * sizeof(EFI_WIDE_GLYPH);
  return Need <= Length ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS ValidateFontPackage(const uint8_t *P, size_t Length) {
  if (Length < EFI_HII_FONT_PACKAGE_FIXED_SIZE + 2) return EFI_INVALID_PARAMETER;
  uint32_t HdrSize = Read32(P + 4), GlyphOffset = Read32(P + 8);
  if (HdrSize < EFI_HII_FONT_PACKAGE_FIXED_SIZE + 2 || HdrSize > Length) return EFI_INVALID_PARAMETER;
  if (GlyphOffset < HdrSize || GlyphOffset > Length) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS ValidateKeyboardPackage(const uint8_t *P, size_t Length) {
  if (Length < sizeof(EFI_HII_KEYBOARD_PACKAGE_HDR)) return EFI_INVALID_PARAMETER;
  size_t Pos = sizeof(EFI_HII_KEYBOARD_PACKAGE_HDR);
  for (uint16_t I = 0, Count = Read16(P + 4); I < Count; I++) {
    if (Length - Pos < 2) return EFI_INVALID_PARAMETER;
    uint16_t LayoutLength = Read16(P + Pos);
    if (LayoutLength < sizeof(EFI_HII_KEYBOARD_LAYOUT) || LayoutLength > Length - Pos) return EFI_INVALID_PARAMETER;
    Pos += LayoutLength;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ValidateStringPackage(const uint8_t *P, size_t Length) {
  StringPackage Ignored;
  return ReadStringPackage(P, Length, &Ignored);
}

EFI_STATUS ValidateImages(const uint8_t *P, size_t Length) {
  ImagePackage Ignored;
  return ReadImagePackage(P, Length, &Ignored);
}

EFI_STATUS AcceptOpaque(const uint8_t *, size_t) { return EFI_SUCCESS; }

struct PackageCheck {
  uint8_t Type;
  EFI_STATUS (*Check)(const uint8_t *, size_t);
};

const PackageCheck kChecks[] = {
    {EFI_HII_PACKAGE_TYPE_GUID, ValidateGuidPackage},
    {EFI_HII_PACKAGE_FORMS, ValidateFormsPackage},
    {EFI_HII_PACKAGE_STRINGS, ValidateStringPackage},
    {EFI_HII_PACKAGE_FONTS, ValidateFontPackage},
    {EFI_HII_PACKAGE_IMAGES, ValidateImages},
    {EFI_HII_PACKAGE_SIMPLE_FONTS, ValidateSimpleFontPackage},
    {EFI_HII_PACKAGE_DEVICE_PATH, ValidateDevicePathPackage},
    {EFI_HII_PACKAGE_KEYBOARD_LAYOUT, ValidateKeyboardPackage},
    {EFI_HII_PACKAGE_ANIMATIONS, AcceptOpaque},
};

}  // namespace

EFI_STATUS ReadStringPackage(const uint8_t *P, size_t Length, StringPackage *Out) {
  *Out = StringPackage();
  if (Length < EFI_HII_STRING_PACKAGE_FIXED_SIZE + 1 || HiiPackageType(P) != EFI_HII_PACKAGE_STRINGS)
    return EFI_INVALID_PARAMETER;
  uint32_t HdrSize = Read32(P + 4), InfoOffset = Read32(P + 8);
  if (HdrSize < EFI_HII_STRING_PACKAGE_FIXED_SIZE + 1 || HdrSize > Length) return EFI_INVALID_PARAMETER;
  if (InfoOffset < HdrSize || InfoOffset >= Length) return EFI_INVALID_PARAMETER;
  for (int I = 0; I < 16; I++) Out->LanguageWindow[I] = (CHAR16)Read16(P + 12 + 2 * I);
  Out->LanguageName = Read16(P + 44);
  size_t I = EFI_HII_STRING_PACKAGE_FIXED_SIZE;
  for (; I < HdrSize && P[I] != 0; I++) Out->Language.push_back((char)P[I]);
  if (I == HdrSize || Out->Language.empty()) return EFI_INVALID_PARAMETER;  // unterminated or empty language
  return StringBlockReader(P, Length, Out).Run(InfoOffset);
}

EFI_STATUS ValidateFormsPackage(const uint8_t *P, size_t Length) {
  if (Length < sizeof(EFI_HII_PACKAGE_HEADER)) return EFI_INVALID_PARAMETER;
  for (size_t Pos = sizeof(EFI_HII_PACKAGE_HEADER); Pos < Length;) {
    if (Length - Pos < 2) return EFI_INVALID_PARAMETER;
    size_t OpLength = P[Pos + 1] & 0x7F;
    if (OpLength < 2 || OpLength > Length - Pos) return EFI_INVALID_PARAMETER;
    Pos += OpLength;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ValidateDevicePathPackage(const uint8_t *P, size_t Length) {
  for (size_t Pos = sizeof(EFI_HII_PACKAGE_HEADER);;) {
    if (Length - Pos < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return EFI_INVALID_PARAMETER;
    size_t NodeLength = Read16(P + Pos + 2);
    if (NodeLength < sizeof(EFI_DEVICE_PATH_PROTOCOL) || NodeLength > Length - Pos) return EFI_INVALID_PARAMETER;
    bool End = P[Pos] == END_DEVICE_PATH_TYPE && P[Pos + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
    Pos += NodeLength;
    if (End) return Pos == Length ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  }
}

EFI_STATUS ValidatePackage(const uint8_t *P, size_t Length) {
  if (Length < sizeof(EFI_HII_PACKAGE_HEADER) || HiiPackageLength(P) != Length) return EFI_INVALID_PARAMETER;
  uint8_t Type = HiiPackageType(P);
  if (Type >= EFI_HII_PACKAGE_TYPE_SYSTEM_BEGIN) return EFI_SUCCESS;  // system-defined: opaque to the database
  for (const PackageCheck &C : kChecks)
    if (C.Type == Type) return C.Check(P, Length);
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS ReadPackageList(const uint8_t *Data, size_t Size, PackageListInfo *Out) {
  *Out = PackageListInfo();
  if (Data == nullptr || Size < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return EFI_INVALID_PARAMETER;
  Out->Guid = ReadGuid(Data);
  size_t Length = Read32(Data + 16);
  if (Length < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || Length > Size) return EFI_INVALID_PARAMETER;
  Out->Length = Length;
  for (size_t Pos = sizeof(EFI_HII_PACKAGE_LIST_HEADER); Pos < Length;) {
    if (Length - Pos < sizeof(EFI_HII_PACKAGE_HEADER)) return EFI_INVALID_PARAMETER;
    size_t PackageLength = HiiPackageLength(Data + Pos);
    uint8_t Type = HiiPackageType(Data + Pos);
    if (PackageLength < sizeof(EFI_HII_PACKAGE_HEADER) || PackageLength > Length - Pos) return EFI_INVALID_PARAMETER;
    if (Type == EFI_HII_PACKAGE_END) return PackageLength == sizeof(EFI_HII_PACKAGE_HEADER) ? EFI_SUCCESS
                                                                                          : EFI_INVALID_PARAMETER;
    EFI_STATUS Status = ValidatePackage(Data + Pos, PackageLength);
    if (EFI_ERROR(Status)) return Status;
    Out->Packages.push_back({Type, Pos, PackageLength});
    Pos += PackageLength;
  }
  // A list whose packages fill its length exactly may leave out the end package.
  return EFI_SUCCESS;
}

}  // namespace host::hii

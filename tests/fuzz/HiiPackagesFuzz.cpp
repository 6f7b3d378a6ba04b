// Feeds arbitrary bytes to the HII readers three ways: as a package list, as
// the blocks of a string package and as the body of an image package. Every
// accepted string or image package is re-encoded and read again, and must
// give the same strings and images.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hii/ImagePackage.h"
#include "hii/PackageBuilder.h"
#include "hii/PackageReader.h"

namespace {

using namespace host::hii;

void CheckStrings(const uint8_t *P, size_t Length) {
  StringPackage S;
  if (EFI_ERROR(ReadStringPackage(P, Length, &S))) return;
  Bytes Again = WriteStringPackage(S);
  if (Again.empty()) return;  // too long to encode, which a reader may still accept
  StringPackage T;
  if (EFI_ERROR(ReadStringPackage(Again.data(), Again.size(), &T))) std::abort();
  if (T.Language != S.Language || T.LastId != S.LastId || T.Strings.size() != S.Strings.size()) std::abort();
  for (const auto &[Id, E] : S.Strings) {
    auto It = T.Strings.find(Id);
    if (It == T.Strings.end() || It->second.Text != E.Text) std::abort();
  }
}

void CheckImages(const uint8_t *P, size_t Length) {
  ImagePackage I;
  if (EFI_ERROR(ReadImagePackage(P, Length, &I))) return;
  Bytes Again = WriteImagePackage(I);
  if (Again.empty()) return;
  ImagePackage J;
  if (EFI_ERROR(ReadImagePackage(Again.data(), Again.size(), &J))) std::abort();
  for (const auto &[Id, Block] : I.Ids) {
    DecodedImage A, B;
    EFI_STATUS Sa = DecodeImage(I, Id, &A), Sb = DecodeImage(J, Id, &B);
    if (Sa != Sb || A.Pixels.size() != B.Pixels.size() ||
        (!A.Pixels.empty() && std::memcmp(A.Pixels.data(), B.Pixels.data(), A.Pixels.size() * 4) != 0))
      std::abort();
  }
}

// The input behind a fixed header, in an exact-size heap buffer.
std::vector<uint8_t> Wrap(const std::vector<uint8_t> &Header, const uint8_t *Data, size_t Size, uint8_t Type) {
  std::vector<uint8_t> P(Header);
  P.insert(P.end(), Data, Data + Size);
  size_t L = P.size() > kMaxPackageLength ? kMaxPackageLength : P.size();
  P.resize(L);
  P[0] = (uint8_t)L;
  P[1] = (uint8_t)(L >> 8);
  P[2] = (uint8_t)(L >> 16);
  P[3] = Type;
  return P;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  auto Exact = std::make_unique<uint8_t[]>(Size);
  if (Size > 0) std::memcpy(Exact.get(), Data, Size);
  PackageListInfo Info;
  if (!EFI_ERROR(ReadPackageList(Exact.get(), Size, &Info))) {
    for (const PackageSpan &S : Info.Packages) {
      if (S.Offset + S.Length > Info.Length) std::abort();
      if (S.Type == EFI_HII_PACKAGE_STRINGS) CheckStrings(Exact.get() + S.Offset, S.Length);
      if (S.Type == EFI_HII_PACKAGE_IMAGES) CheckImages(Exact.get() + S.Offset, S.Length);
    }
  }
  // A string package of language "en-US" whose blocks are the input.
  std::vector<uint8_t> StringHeader(52, 0);
  StringHeader[4] = StringHeader[8] = 52;
  std::memcpy(StringHeader.data() + 46, "en-US", 6);
  std::vector<uint8_t> Strings = Wrap(StringHeader, Data, Size, EFI_HII_PACKAGE_STRINGS);
  auto S = std::make_unique<uint8_t[]>(Strings.size());
  std::memcpy(S.get(), Strings.data(), Strings.size());
  CheckStrings(S.get(), Strings.size());
  // An image package whose offsets and blocks are the input.
  std::vector<uint8_t> Images = Wrap(std::vector<uint8_t>(4, 0), Data, Size, EFI_HII_PACKAGE_IMAGES);
  auto I = std::make_unique<uint8_t[]>(Images.size());
  std::memcpy(I.get(), Images.data(), Images.size());
  CheckImages(I.get(), Images.size());
  return 0;
}

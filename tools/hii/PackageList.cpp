#include "PackageList.h"

#include <limits>

namespace hiitool {

Bytes BuildPackage(uint8_t Type, const Bytes &Body) {
  if (Body.size() > kMaxPackageLength - 4)
    throw Error("package of type " + std::to_string(Type) + " is " + std::to_string(Body.size() + 4) +
                " bytes, more than a package can hold");
  Bytes P;
  P.reserve(Body.size() + 4);
  Put24(P, (uint32_t)(Body.size() + 4));
  Put8(P, Type);
  PutBytes(P, Body);
  return P;
}

Bytes BuildFormsPackage(const Bytes &Ifr) { return BuildPackage(EFI_HII_PACKAGE_FORMS, Ifr); }

Bytes BuildPackageList(const EFI_GUID &Guid, const std::vector<Bytes> &Packages) {
  Bytes L;
  PutGuid(L, Guid);
  Put32(L, 0);
  for (const Bytes &P : Packages) {
    if (P.size() < 4 || (size_t)(P[0] | (P[1] << 8) | (P[2] << 16)) != P.size())
      throw Error("package list entry " + std::to_string(&P - Packages.data()) +
                  " does not carry its own length in its header");
    PutBytes(L, P);
  }
  Put24(L, 4);
  Put8(L, EFI_HII_PACKAGE_END);
  if (L.size() > std::numeric_limits<uint32_t>::max()) throw Error("package list longer than 4 GiB");
  Set32(L, 16, (uint32_t)L.size());
  return L;
}

}  // namespace hiitool

#include "hii/HiiState.h"

#include <cstdio>
#include <cstring>

#include "core/Machine.h"

namespace host::hii {

namespace {

std::unique_ptr<HiiState> gState;
uint64_t gGeneration = 0;

// Handle values are not addresses: a stale handle is only ever compared.
constexpr uintptr_t kHandleBase = 0x4849000000000000ULL;

}  // namespace

HiiState &Hii() {
  if (!gState) gState = std::make_unique<HiiState>();
  return *gState;
}

void ResetHii() {
  gState = std::make_unique<HiiState>();
  gGeneration++;
}

uint64_t HiiGeneration() { return gGeneration; }

HiiPackageList *FindList(EFI_HII_HANDLE Handle) {
  auto &Lists = Hii().Lists;
  auto It = Lists.find((uintptr_t)Handle);
  return It == Lists.end() ? nullptr : It->second.get();
}

std::string HandleLabel(EFI_HII_HANDLE Handle) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "hii#%llu", (unsigned long long)((uintptr_t)Handle - kHandleBase));
  return Text;
}

EFI_HII_HANDLE MakeListHandle(uint64_t Serial) { return (EFI_HII_HANDLE)(kHandleBase + Serial); }

EFI_GUID HiiPackage::Guid() const {
  if (Type != EFI_HII_PACKAGE_TYPE_GUID || Bytes.size() < sizeof(EFI_HII_GUID_PACKAGE_HDR)) return EFI_GUID{};
  return ReadGuid(Bytes.data() + 4);
}

size_t HiiPackageList::ExportSize() const {
  size_t Size = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER);
  for (const auto &P : Packages) Size += P->Bytes.size();
  return Size;
}

std::unique_ptr<HiiPackage> MakePackage(const uint8_t *Bytes, size_t Length) {
  auto P = std::make_unique<HiiPackage>();
  P->Type = HiiPackageType(Bytes);
  P->Bytes.assign(Bytes, Bytes + Length);
  if (P->Type == EFI_HII_PACKAGE_STRINGS) {
    P->Strings = std::make_unique<StringPackage>();
    if (EFI_ERROR(ReadStringPackage(Bytes, Length, P->Strings.get()))) return nullptr;
  } else if (P->Type == EFI_HII_PACKAGE_IMAGES) {
    P->Images = std::make_unique<ImagePackage>();
    if (EFI_ERROR(ReadImagePackage(Bytes, Length, P->Images.get()))) return nullptr;
  }
  return P;
}

void *PoolAlloc(size_t Size) {
  VOID *Buffer = nullptr;
  if (EFI_ERROR(Current().BootServices()->AllocatePool(EfiBootServicesData, Size == 0 ? 1 : Size, &Buffer)))
    return nullptr;
  return Buffer;
}

CHAR16 *PoolString(const std::u16string &Text) {
  auto *Out = (CHAR16 *)PoolAlloc((Text.size() + 1) * sizeof(CHAR16));
  if (Out == nullptr) return nullptr;
  std::memcpy(Out, Text.data(), Text.size() * sizeof(CHAR16));
  Out[Text.size()] = 0;
  return Out;
}

void PoolFree(void *Buffer) {
  if (Buffer != nullptr) Current().BootServices()->FreePool(Buffer);
}

void FirePackageNotify(EFI_HII_DATABASE_NOTIFY_TYPE Type, EFI_HII_HANDLE Handle,
                       const std::vector<PackageSnapshot> &Packages) {
  // The functions may register, unregister, add or remove lists: work from a
  // copy and check each record is still there before calling it.
  const std::vector<HiiNotifyRecord> Records = Hii().Notifies;
  auto StillRegistered = [](uint64_t Serial) {
    for (const HiiNotifyRecord &R : Hii().Notifies)
      if (R.Serial == Serial) return true;
    return false;
  };
  for (const PackageSnapshot &P : Packages) {
    for (const HiiNotifyRecord &R : Records) {
      if ((R.Types & Type) == 0 || R.PackageType != P.Type) continue;
      if (P.Type == EFI_HII_PACKAGE_TYPE_GUID && !(R.PackageGuid == P.Guid)) continue;
      if (!StillRegistered(R.Serial)) continue;
      const EFI_GUID *Guid = P.Type == EFI_HII_PACKAGE_TYPE_GUID ? &P.Guid : nullptr;
      R.Function(P.Type, Guid, (const EFI_HII_PACKAGE_HEADER *)P.Bytes.data(), Handle, Type);
    }
  }
}

}  // namespace host::hii

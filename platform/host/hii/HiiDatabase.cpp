// HII Database protocol: package lists and package notifications.
#include <cstring>
#include <set>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "hii/HiiState.h"
#include "hii/PackageBuilder.h"

namespace host::hii {

namespace {

EFI_GUID gDevicePathProtocolGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

std::vector<PackageSnapshot> Snapshot(const std::vector<const HiiPackage *> &Packages) {
  std::vector<PackageSnapshot> Out;
  for (const HiiPackage *P : Packages) Out.push_back({P->Type, P->Guid(), P->Bytes});
  return Out;
}

// The pointers stay owned by the list and last as long as its packages do, so callers turn them
// into a snapshot at once.
std::vector<const HiiPackage *> AllOf(const HiiPackageList &L) {
  std::vector<const HiiPackage *> Out;
  for (const auto &P : L.Packages) Out.push_back(P.get());
  return Out;
}

const char *TypeName(uint8_t Type) {
  switch (Type) {
    case EFI_HII_PACKAGE_TYPE_GUID: return "guid";
    case EFI_HII_PACKAGE_FORMS: return "forms";
    case EFI_HII_PACKAGE_STRINGS: return "strings";
    case EFI_HII_PACKAGE_FONTS: return "fonts";
    case EFI_HII_PACKAGE_IMAGES: return "images";
    case EFI_HII_PACKAGE_SIMPLE_FONTS: return "simple-fonts";
    case EFI_HII_PACKAGE_DEVICE_PATH: return "device-path";
    case EFI_HII_PACKAGE_KEYBOARD_LAYOUT: return "keyboard";
    case EFI_HII_PACKAGE_ANIMATIONS: return "animations";
    default: return "system";
  }
}

std::string Describe(const HiiPackageList &L) {
  std::string Types;
  for (const auto &P : L.Packages) Types += (Types.empty() ? "" : ",") + std::string(TypeName(P->Type));
  std::string Driver = "none";
  if (L.DriverHandle != nullptr) {
    Driver = "#" + std::to_string(HandleNumber(L.DriverHandle));
    for (const auto &P : L.Packages)
      if (P->Type == EFI_HII_PACKAGE_DEVICE_PATH)
        Driver += " " + DevicePathToText((const EFI_DEVICE_PATH_PROTOCOL *)(P->Bytes.data() + 4));
  }
  return HandleLabel(L.Handle) + " " + GuidLabel(L.Guid) + " driver=" + Driver + " packages=" +
         (Types.empty() ? "none" : Types) + " size=" + std::to_string(L.ExportSize());
}

// Reads a caller's package list into package records; the list's own length
// says how far the caller's buffer goes.
EFI_STATUS ReadNewList(const EFI_HII_PACKAGE_LIST_HEADER *List, EFI_GUID *Guid,
                       std::vector<std::unique_ptr<HiiPackage>> *Packages) {
  const uint8_t *Data = (const uint8_t *)List;
  PackageListInfo Info;
  // The 32-bit total length follows the 16-byte list GUID, hence offset 16.
  EFI_STATUS Status = ReadPackageList(Data, Read32(Data + 16), &Info);
  if (EFI_ERROR(Status)) return Status;
  *Guid = Info.Guid;
  for (const PackageSpan &S : Info.Packages) {
    auto P = MakePackage(Data + S.Offset, S.Length);
    // One package that cannot be built refuses the whole list. Packages may hold earlier ones by
    // then, so callers read into storage of their own and drop it on failure.
    if (!P) return EFI_INVALID_PARAMETER;
    Packages->push_back(std::move(P));
  }
  return EFI_SUCCESS;
}

bool HasType(const std::vector<std::unique_ptr<HiiPackage>> &Packages, uint8_t Type) {
  for (const auto &P : Packages)
    if (P->Type == Type) return true;
  return false;
}

// A package list of a driver carries the driver's device path.
void AddDriverDevicePath(EFI_HANDLE Driver, std::vector<std::unique_ptr<HiiPackage>> *Packages) {
  // A device path package supplied by the caller is kept as it is, and no second one is added.
  if (Driver == nullptr || HasType(*Packages, EFI_HII_PACKAGE_DEVICE_PATH)) return;
  VOID *Path = nullptr;
  // A driver without a usable device path is no error: the list goes in without that package.
  if (EFI_ERROR(Current().BootServices()->HandleProtocol(Driver, &gDevicePathProtocolGuid, &Path)) ||
      Path == nullptr || DevicePathSize((EFI_DEVICE_PATH_PROTOCOL *)Path) == 0)
    return;
  Bytes Package = BuildDevicePathPackage((EFI_DEVICE_PATH_PROTOCOL *)Path);
  if (auto P = MakePackage(Package.data(), Package.size())) Packages->push_back(std::move(P));
}

// Reads the list, checks for a duplicate, adds the device path, stores the list and then notifies.
// The database is unchanged until the checks have passed, so a refused call uses up no serial
// number.
EFI_STATUS EFIAPI NewPackageList(const EFI_HII_DATABASE_PROTOCOL *, const EFI_HII_PACKAGE_LIST_HEADER *PackageList,
                                 EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle) {
  if (PackageList == nullptr || Handle == nullptr) return EFI_INVALID_PARAMETER;
  auto L = std::make_unique<HiiPackageList>();
  EFI_STATUS Status = ReadNewList(PackageList, &L->Guid, &L->Packages);
  if (EFI_ERROR(Status)) {
    TraceLine("hii", "new-package-list refused status=0x%llx", (unsigned long long)Status);
    return Status;
  }
  // The same GUID may be present once per driver handle. Null counts as a handle value here, so
  // two driverless lists with one GUID clash.
  for (const auto &[Key, Other] : Hii().Lists)
    if (Other->Guid == L->Guid && Other->DriverHandle == DriverHandle) return EFI_INVALID_PARAMETER;
  AddDriverDevicePath(DriverHandle, &L->Packages);
  L->Serial = Hii().NextListSerial++;
  L->Handle = MakeListHandle(L->Serial);
  L->DriverHandle = DriverHandle;
  // L is empty after the move into the map, but the list object stays where it is, so this
  // reference remains good.
  HiiPackageList &Added = *L;
  Hii().Lists[(uintptr_t)L->Handle] = std::move(L);
  TraceLine("hii", "new-package-list %s", Describe(Added).c_str());
  *Handle = Added.Handle;
  // Runs last, with the list stored and *Handle set, so a notification function can already use
  // the list. Added is not touched afterwards, as such a function may remove it.
  FirePackageNotify(EFI_HII_DATABASE_NOTIFY_NEW_PACK, Added.Handle, Snapshot(AllOf(Added)));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RemovePackageList(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle) {
  HiiPackageList *L = FindList(Handle);
  if (L == nullptr || L->Removing) return EFI_NOT_FOUND;
  // The list stays in the database while the notifications run. The flag makes a nested remove or
  // update of the same handle return EFI_NOT_FOUND instead of starting over.
  L->Removing = true;
  // Built now because L is gone by the time the trace line is written.
  std::string Text = HandleLabel(Handle) + " " + GuidLabel(L->Guid);
  FirePackageNotify(EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, Handle, Snapshot(AllOf(*L)));
  Hii().Lists.erase((uintptr_t)Handle);
  TraceLine("hii", "remove-package-list %s", Text.c_str());
  return EFI_SUCCESS;
}

// The key by which UpdatePackageList decides what is replaced. Comparing GUIDs bytewise has no
// meaning beyond giving std::set a consistent order.
struct PackageKind {
  uint8_t Type;
  EFI_GUID Guid;
  bool operator<(const PackageKind &O) const {
    if (Type != O.Type) return Type < O.Type;
    return std::memcmp(&Guid, &O.Guid, sizeof Guid) < 0;
  }
};

// Packages of other types get a zero GUID, so they compare by type alone, while GUID packages are
// told apart by their GUID.
PackageKind KindOf(const HiiPackage &P) { return {P.Type, P.Type == EFI_HII_PACKAGE_TYPE_GUID ? P.Guid() : EFI_GUID{}}; }

// Replaces whole kinds of packages: if a list holds forms and strings and the update brings
// strings and fonts, the old strings go, the forms stay, and the new strings and fonts are
// appended. The list keeps its own GUID, handle and driver.
EFI_STATUS EFIAPI UpdatePackageList(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle,
                                    const EFI_HII_PACKAGE_LIST_HEADER *PackageList) {
  if (PackageList == nullptr) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(Handle);
  if (L == nullptr || L->Removing) return EFI_NOT_FOUND;
  EFI_GUID Guid;
  std::vector<std::unique_ptr<HiiPackage>> Added;
  // Read in full before anything is notified or erased, so a malformed update leaves the list as
  // it was.
  EFI_STATUS Status = ReadNewList(PackageList, &Guid, &Added);
  if (EFI_ERROR(Status)) return Status;
  std::set<PackageKind> Kinds;
  for (const auto &P : Added) Kinds.insert(KindOf(*P));
  std::vector<const HiiPackage *> Replaced;
  for (const auto &P : L->Packages)
    if (Kinds.count(KindOf(*P))) Replaced.push_back(P.get());
  FirePackageNotify(EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, Handle, Snapshot(Replaced));
  L = FindList(Handle);  // a notification may have removed it
  if (L == nullptr) return EFI_NOT_FOUND;
  // Selects by kind again rather than through Replaced, whose pointers may be stale after the
  // notifications.
  std::erase_if(L->Packages, [&](const std::unique_ptr<HiiPackage> &P) { return Kinds.count(KindOf(*P)) != 0; });
  std::vector<const HiiPackage *> New;
  for (auto &P : Added) {
    // The raw pointer is taken before the move; ownership passes to the list, but the package
    // keeps its address.
    New.push_back(P.get());
    L->Packages.push_back(std::move(P));
  }
  TraceLine("hii", "update-package-list %s", Describe(*L).c_str());
  FirePackageNotify(EFI_HII_DATABASE_NOTIFY_ADD_PACK, Handle, Snapshot(New));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ListPackageLists(const EFI_HII_DATABASE_PROTOCOL *, UINT8 PackageType, const EFI_GUID *PackageGuid,
                                   UINTN *HandleBufferLength, EFI_HII_HANDLE *Handle) {
  // A null Handle is accepted with a length of 0, which makes the call a size query.
  if (HandleBufferLength == nullptr || (Handle == nullptr && *HandleBufferLength != 0)) return EFI_INVALID_PARAMETER;
  if ((PackageType == EFI_HII_PACKAGE_TYPE_GUID) != (PackageGuid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> Found;
  for (const auto &[Key, L] : Hii().Lists) {
    // EFI_HII_PACKAGE_TYPE_ALL matches a list even if it has no packages. Otherwise one matching
    // package is enough, and the handle is listed once however many match.
    bool Match = PackageType == EFI_HII_PACKAGE_TYPE_ALL;
    for (const auto &P : L->Packages)
      if (P->Type == PackageType && (PackageGuid == nullptr || P->Guid() == *PackageGuid)) Match = true;
    if (Match) Found.push_back(L->Handle);
  }
  if (Found.empty()) return EFI_NOT_FOUND;
  UINTN Needed = Found.size() * sizeof(EFI_HII_HANDLE);
  if (*HandleBufferLength < Needed) {
    *HandleBufferLength = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Handle cannot be null here: Needed is above 0, so the length is too, and the first check
  // refused null with a non-zero length.
  std::memcpy(Handle, Found.data(), Needed);
  *HandleBufferLength = Needed;
  return EFI_SUCCESS;
}

// Lets ExportPackageLists skip building snapshots when no record asks for export notifications.
bool AnyRegisteredFor(EFI_HII_DATABASE_NOTIFY_TYPE Type) {
  for (const HiiNotifyRecord &R : Hii().Notifies)
    if (R.Types & Type) return true;
  return false;
}

EFI_STATUS EFIAPI ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle, UINTN *BufferSize,
                                     EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  if (BufferSize == nullptr || (Buffer == nullptr && *BufferSize != 0)) return EFI_INVALID_PARAMETER;
  std::vector<HiiPackageList *> Lists;
  // A null handle exports the lists of the whole database, one behind the other in one buffer.
  if (Handle != nullptr) {
    HiiPackageList *L = FindList(Handle);
    if (L == nullptr) return EFI_NOT_FOUND;
    Lists.push_back(L);
  } else {
    for (const auto &[Key, L] : Hii().Lists) Lists.push_back(L.get());
  }
  UINTN Needed = 0;
  for (const HiiPackageList *L : Lists) Needed += L->ExportSize();
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  uint8_t *Out = (uint8_t *)Buffer;
  std::vector<std::pair<EFI_HII_HANDLE, std::vector<PackageSnapshot>>> Exported;
  bool Notify = AnyRegisteredFor(EFI_HII_DATABASE_NOTIFY_EXPORT_PACK);
  for (const HiiPackageList *L : Lists) {
    std::memcpy(Out, &L->Guid, sizeof L->Guid);
    // ExportSize has to equal what is written below: the header, the packages and the 4-byte end
    // package. With 100 bytes of packages that is 20 + 100 + 4 = 124, and the next list starts
    // there.
    Write32(Out + 16, (uint32_t)L->ExportSize());
    size_t Pos = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
    for (const auto &P : L->Packages) {
      std::memcpy(Out + Pos, P->Bytes.data(), P->Bytes.size());
      Pos += P->Bytes.size();
    }
    const uint8_t End[4] = {4, 0, 0, EFI_HII_PACKAGE_END};
    std::memcpy(Out + Pos, End, sizeof End);
    Out += L->ExportSize();
    if (Notify) Exported.push_back({L->Handle, Snapshot(AllOf(*L))});
  }
  *BufferSize = Needed;
  // Notifications wait until the copying is done, because Lists holds plain pointers and a
  // notification function may remove a list.
  for (const auto &[H, Packages] : Exported) FirePackageNotify(EFI_HII_DATABASE_NOTIFY_EXPORT_PACK, H, Packages);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, UINT8 PackageType,
                                        const EFI_GUID *PackageGuid, EFI_HII_DATABASE_NOTIFY PackageNotifyFn,
                                        EFI_HII_DATABASE_NOTIFY_TYPE NotifyType, EFI_HANDLE *NotifyHandle) {
  if (PackageNotifyFn == nullptr || NotifyHandle == nullptr) return EFI_INVALID_PARAMETER;
  if ((PackageType == EFI_HII_PACKAGE_TYPE_GUID) != (PackageGuid != nullptr)) return EFI_INVALID_PARAMETER;
  // Accepts a mix of the low four bits with at least one set: 0x3 passes, 0 and 0x10 do not.
  if (NotifyType == 0 || (NotifyType & ~(EFI_HII_DATABASE_NOTIFY_TYPE)0xF) != 0) return EFI_INVALID_PARAMETER;
  HiiNotifyRecord R;
  R.Serial = Hii().NextNotifySerial++;
  // The handle is a number made from the serial, not a pointer. Serials keep counting up, so an
  // unregistered handle does not come back for a later record.
  R.Handle = (EFI_HANDLE)(0x4E54000000000000ULL + R.Serial);
  R.PackageType = PackageType;
  if (PackageGuid != nullptr) R.PackageGuid = *PackageGuid;
  R.Function = PackageNotifyFn;
  R.Types = NotifyType;
  Hii().Notifies.push_back(R);
  *NotifyHandle = R.Handle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UnregisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, EFI_HANDLE NotificationHandle) {
  auto &N = Hii().Notifies;
  for (auto It = N.begin(); It != N.end(); ++It) {
    if (It->Handle == NotificationHandle) {
      N.erase(It);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

// The keyboard layouts of every keyboard package, in database order.
std::vector<std::vector<uint8_t>> KeyboardLayouts() {
  std::vector<std::vector<uint8_t>> Out;
  for (const auto &[Key, L] : Hii().Lists) {
    for (const auto &P : L->Packages) {
      if (P->Type != EFI_HII_PACKAGE_KEYBOARD_LAYOUT) continue;
      size_t Pos = sizeof(EFI_HII_KEYBOARD_PACKAGE_HDR);
      // The layout count is at byte 4, behind the package header. A layout starts with its own
      // 16-bit length, which covers the length field too, so it also serves as the step to the
      // next layout.
      for (uint16_t I = 0, Count = Read16(P->Bytes.data() + 4); I < Count; I++) {
        uint16_t Length = Read16(P->Bytes.data() + Pos);
        Out.emplace_back(P->Bytes.begin() + Pos, P->Bytes.begin() + Pos + Length);
        Pos += Length;
      }
    }
  }
  return Out;
}

EFI_STATUS EFIAPI FindKeyboardLayouts(const EFI_HII_DATABASE_PROTOCOL *, UINT16 *KeyGuidBufferLength,
                                      EFI_GUID *KeyGuidBuffer) {
  if (KeyGuidBufferLength == nullptr || (KeyGuidBuffer == nullptr && *KeyGuidBufferLength != 0))
    return EFI_INVALID_PARAMETER;
  auto Layouts = KeyboardLayouts();
  if (Layouts.empty()) return EFI_NOT_FOUND;
  size_t Needed = Layouts.size() * sizeof(EFI_GUID);
  // The length is 16 bits wide: 4095 GUIDs take 65520 bytes and fit, 4096 take 65536 and do not.
  if (Needed > 0xFFFF) return EFI_OUT_OF_RESOURCES;
  if (*KeyGuidBufferLength < Needed) {
    *KeyGuidBufferLength = (UINT16)Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // The GUID follows the 2-byte length at the start of a layout. A GUID found in two packages is
  // listed twice.
  for (size_t I = 0; I < Layouts.size(); I++) KeyGuidBuffer[I] = ReadGuid(Layouts[I].data() + 2);
  *KeyGuidBufferLength = (UINT16)Needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetKeyboardLayout(const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *KeyGuid,
                                    UINT16 *KeyboardLayoutLength, EFI_HII_KEYBOARD_LAYOUT *KeyboardLayout) {
  if (KeyboardLayoutLength == nullptr || (KeyboardLayout == nullptr && *KeyboardLayoutLength != 0))
    return EFI_INVALID_PARAMETER;
  // Null asks for the current layout, which SetKeyboardLayout chooses. Just its GUID is
  // remembered, so if its package has since left the database, the search below ends in
  // EFI_NOT_FOUND.
  if (KeyGuid == nullptr) {
    if (!Hii().HaveKeyboardLayout) return EFI_NOT_FOUND;
    KeyGuid = &Hii().CurrentKeyboardLayout;
  }
  for (const auto &Layout : KeyboardLayouts()) {
    if (!(ReadGuid(Layout.data() + 2) == *KeyGuid)) continue;
    if (*KeyboardLayoutLength < Layout.size()) {
      *KeyboardLayoutLength = (UINT16)Layout.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(KeyboardLayout, Layout.data(), Layout.size());
    *KeyboardLayoutLength = (UINT16)Layout.size();
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SetKeyboardLayout(const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *KeyGuid) {
  if (KeyGuid == nullptr) return EFI_INVALID_PARAMETER;
  for (const auto &Layout : KeyboardLayouts()) {
    if (ReadGuid(Layout.data() + 2) == *KeyGuid) {
      Hii().CurrentKeyboardLayout = *KeyGuid;
      Hii().HaveKeyboardLayout = true;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE PackageListHandle,
                                       EFI_HANDLE *DriverHandle) {
  if (DriverHandle == nullptr) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageListHandle);
  if (L == nullptr) return EFI_NOT_FOUND;
  *DriverHandle = L->DriverHandle;
  return EFI_SUCCESS;
}

}  // namespace

// Initialized by position, so the order must match the members of EFI_HII_DATABASE_PROTOCOL.
EFI_HII_DATABASE_PROTOCOL gHiiDatabase = {
    NewPackageList,    RemovePackageList,     UpdatePackageList,       ListPackageLists,
    ExportPackageLists, RegisterPackageNotify, UnregisterPackageNotify, FindKeyboardLayouts,
    GetKeyboardLayout, SetKeyboardLayout,     GetPackageListHandle,
};

}  // namespace host::hii

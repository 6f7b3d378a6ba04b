// Simulated drivers: their handle, device path, package list and stores.
#include "hii/SimDriver.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "hii/ConfigAccessThunks.h"
#include "hii/ConfigString.h"
#include "hii/HiiServices.h"
#include "hii/HiiState.h"
#include "hii/PackageBuilder.h"

namespace host {

namespace {

EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gConfigAccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;
constexpr uint64_t kAccessSignature = SIGNATURE_64('S', 'i', 'm', 'D', 'r', 'v', 'C', 'A');

std::vector<uint8_t> BuildPath(const SimDriverConfig &C) {
  std::vector<uint8_t> Path(sizeof(VENDOR_DEVICE_PATH));
  VENDOR_DEVICE_PATH Vendor{};
  Vendor.Header.Type = HARDWARE_DEVICE_PATH;
  Vendor.Header.SubType = HW_VENDOR_DP;
  SetDevicePathNodeLength(&Vendor.Header, sizeof Vendor);
  Vendor.Guid = C.VendorGuid;
  std::memcpy(Path.data(), &Vendor, sizeof Vendor);
  if (C.HasController) {
    uint8_t Node[8] = {HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP, 8, 0};
    hii::Write32(Node + 4, C.ControllerNumber);
    Path.insert(Path.end(), Node, Node + 8);
  }
  Path.insert(Path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return Path;
}

// The instance starts with the protocol, so This is the instance; the
// signature catches a pointer that is not one of ours.
struct AccessView {
  EFI_HII_CONFIG_ACCESS_PROTOCOL Protocol;
  uint64_t Signature;
  SimDriver *Owner;
};

SimDriver *OwnerOf(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This) {
  if (This == nullptr) return nullptr;
  const auto *View = (const AccessView *)This;
  return View->Signature == kAccessSignature ? View->Owner : nullptr;
}

}  // namespace

SimDriver::SimDriver(SimDriverConfig Config) : Config_(std::move(Config)) {
  Path_ = BuildPath(Config_);
  Access_.Protocol = ConfigAccessThunks<SimDriver, OwnerOf>::Protocol();
  Access_.Signature = kAccessSignature;
  Access_.Owner = this;
  static_assert(sizeof(AccessInstance) == sizeof(AccessView), "instance layout");
}

SimDriver::~SimDriver() {
  // A driver that outlives its machine has nothing left to take back.
  if (HaveMachine() && Generation_ == hii::HiiGeneration()) Unpublish();
}

const EFI_DEVICE_PATH_PROTOCOL *SimDriver::DevicePath() const {
  return (const EFI_DEVICE_PATH_PROTOCOL *)Path_.data();
}

EFI_HII_CONFIG_ACCESS_PROTOCOL *SimDriver::ConfigAccess() { return &Access_.Protocol; }

void SimDriver::AddBufferStore(const EFI_GUID &Guid, const std::u16string &Name, std::vector<uint8_t> Initial) {
  Store S;
  S.Kind = StoreKind::Buffer;
  S.Guid = Guid;
  S.Name = Name;
  S.Data = std::move(Initial);
  S.Size = S.Data.size();
  Stores_.push_back(std::move(S));
}

void SimDriver::AddEfiStore(const EFI_GUID &Guid, const std::u16string &Name, size_t Size, uint32_t Attributes) {
  Store S;
  S.Kind = StoreKind::Efi;
  S.Guid = Guid;
  S.Name = Name;
  S.Size = Size;
  S.Attributes = Attributes;
  Stores_.push_back(std::move(S));
}

void SimDriver::AddNameValueStore(const EFI_GUID &Guid, const std::vector<std::pair<std::u16string, size_t>> &Names) {
  Store S;
  S.Kind = StoreKind::NameValue;
  S.Guid = Guid;
  for (const auto &[Name, Width] : Names) S.Values.push_back({Name, std::vector<uint8_t>(Width, 0)});
  Stores_.push_back(std::move(S));
}

const SimDriver::Store *SimDriver::FindStore(const EFI_GUID &Guid, const std::u16string &Name, bool AnyName) const {
  for (const Store &S : Stores_) {
    if (!(S.Guid == Guid)) continue;
    if (S.Kind == StoreKind::NameValue) {
      if (AnyName) return &S;
      for (const auto &[ValueName, Value] : S.Values)
        if (ValueName == Name) return &S;
    } else if (S.Name == Name) {
      return &S;
    }
  }
  return nullptr;
}

SimDriver::Store *SimDriver::FindStore(const EFI_GUID &Guid, const std::u16string &Name, bool AnyName) {
  return const_cast<Store *>(static_cast<const SimDriver *>(this)->FindStore(Guid, Name, AnyName));
}

EFI_STATUS SimDriver::StoreBytes(const Store &S, std::vector<uint8_t> *Out) const {
  if (S.Kind == StoreKind::Buffer) {
    *Out = S.Data;
    return EFI_SUCCESS;
  }
  Out->assign(S.Size, 0);
  std::u16string Name = S.Name;
  EFI_GUID Guid = S.Guid;
  UINT32 Attributes = 0;
  UINTN Size = S.Size;
  EFI_STATUS Status = Current().RuntimeServices()->GetVariable(Name.data(), &Guid, &Attributes, &Size, Out->data());
  if (Status == EFI_NOT_FOUND) return EFI_SUCCESS;  // a store not yet written reads as zeroes
  if (Status == EFI_BUFFER_TOO_SMALL) {
    std::vector<uint8_t> Whole(Size);
    Status = Current().RuntimeServices()->GetVariable(Name.data(), &Guid, &Attributes, &Size, Whole.data());
    if (!EFI_ERROR(Status)) std::memcpy(Out->data(), Whole.data(), S.Size);
  }
  return EFI_ERROR(Status) ? Status : EFI_SUCCESS;
}

EFI_STATUS SimDriver::SetStoreBytes(Store &S, const std::vector<uint8_t> &Data) {
  if (S.Kind == StoreKind::Buffer) {
    S.Data = Data;
    return EFI_SUCCESS;
  }
  std::u16string Name = S.Name;
  EFI_GUID Guid = S.Guid;
  return Current().RuntimeServices()->SetVariable(Name.data(), &Guid, S.Attributes, Data.size(),
                                                  (VOID *)Data.data());
}

EFI_STATUS SimDriver::Read(const EFI_GUID &Guid, const std::u16string &Name, std::vector<uint8_t> *Out) const {
  const Store *S = FindStore(Guid, Name, false);
  if (S == nullptr) return EFI_NOT_FOUND;
  if (S->Kind != StoreKind::NameValue) return StoreBytes(*S, Out);
  for (const auto &[ValueName, Value] : S->Values)
    if (ValueName == Name) *Out = Value;
  return EFI_SUCCESS;
}

EFI_STATUS SimDriver::Write(const EFI_GUID &Guid, const std::u16string &Name, const std::vector<uint8_t> &Data,
                            size_t Offset) {
  Store *S = FindStore(Guid, Name, false);
  if (S == nullptr) return EFI_NOT_FOUND;
  std::vector<uint8_t> Bytes;
  EFI_STATUS Status = Read(Guid, Name, &Bytes);
  if (EFI_ERROR(Status)) return Status;
  if (Offset > Bytes.size() || Data.size() > Bytes.size() - Offset) return EFI_INVALID_PARAMETER;
  std::memcpy(Bytes.data() + Offset, Data.data(), Data.size());
  if (S->Kind != StoreKind::NameValue) return SetStoreBytes(*S, Bytes);
  for (auto &[ValueName, Value] : S->Values)
    if (ValueName == Name) Value = Bytes;
  return EFI_SUCCESS;
}

std::u16string SimDriver::ConfigHeader(const EFI_GUID &Guid, const std::u16string &Name) const {
  return hii::BuildConfigHeader(Guid, Name, DevicePath());
}

std::vector<uint8_t> SimDriver::PackageList() const {
  std::vector<hii::Bytes> Packages;
  for (const auto &[Language, Strings] : Config_.Strings) Packages.push_back(hii::BuildStringPackage(Language, Strings));
  if (!Config_.Forms.empty()) Packages.push_back(hii::BuildFormsPackage(Config_.Forms));
  for (const auto &P : Config_.Packages) Packages.push_back(P);
  EFI_GUID Zero{};
  return hii::BuildPackageList(Config_.PackageListGuid == Zero ? Config_.VendorGuid : Config_.PackageListGuid,
                               Packages);
}

EFI_STATUS SimDriver::AddPackageList() {
  if (HiiHandle_ != nullptr) return EFI_ALREADY_STARTED;
  std::vector<uint8_t> List = PackageList();
  return HiiDatabase()->NewPackageList(HiiDatabase(), (const EFI_HII_PACKAGE_LIST_HEADER *)List.data(), Handle_,
                                       &HiiHandle_);
}

EFI_STATUS SimDriver::Publish() {
  Generation_ = hii::HiiGeneration();
  if (Handle_ == nullptr) {
    EFI_STATUS Status = Current().BootServices()->InstallMultipleProtocolInterfaces(
        &Handle_, &gDevicePathGuid, Path_.data(), &gConfigAccessGuid, &Access_.Protocol, nullptr);
    if (EFI_ERROR(Status)) {
      Handle_ = nullptr;
      return Status;
    }
  }
  return AddPackageList();
}

EFI_STATUS SimDriver::RemovePackages() {
  if (HiiHandle_ == nullptr) return EFI_NOT_FOUND;
  EFI_HII_HANDLE H = HiiHandle_;
  HiiHandle_ = nullptr;
  return HiiDatabase()->RemovePackageList(HiiDatabase(), H);
}

EFI_STATUS SimDriver::UpdatePackages(const std::vector<std::vector<uint8_t>> &Packages) {
  if (HiiHandle_ == nullptr) return EFI_NOT_FOUND;
  EFI_GUID Zero{};
  std::vector<uint8_t> List =
      hii::BuildPackageList(Config_.PackageListGuid == Zero ? Config_.VendorGuid : Config_.PackageListGuid, Packages);
  return HiiDatabase()->UpdatePackageList(HiiDatabase(), HiiHandle_, (const EFI_HII_PACKAGE_LIST_HEADER *)List.data());
}

void SimDriver::Unpublish() {
  RemovePackages();
  if (Handle_ != nullptr) {
    Current().BootServices()->UninstallMultipleProtocolInterfaces(Handle_, &gDevicePathGuid, Path_.data(),
                                                                  &gConfigAccessGuid, &Access_.Protocol, nullptr);
    Handle_ = nullptr;
  }
}

namespace {
const char *ActionName(EFI_BROWSER_ACTION Action) {
  switch (Action) {
    case EFI_BROWSER_ACTION_CHANGING: return "CHANGING";
    case EFI_BROWSER_ACTION_CHANGED: return "CHANGED";
    case EFI_BROWSER_ACTION_RETRIEVE: return "RETRIEVE";
    case EFI_BROWSER_ACTION_FORM_OPEN: return "FORM_OPEN";
    case EFI_BROWSER_ACTION_FORM_CLOSE: return "FORM_CLOSE";
    default: return "other";
  }
}
}  // namespace

EFI_STATUS SimDriver::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId, UINT8 Type,
                               EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  CallRecord R{Action, QuestionId, Type, {}};
  if (Value != nullptr) std::memcpy(&R.Value, Value, sizeof R.Value);
  Calls.push_back(R);
  TraceLine("hii", "callback action=%s question=0x%04x type=%u value=0x%llx", ActionName(Action), (unsigned)QuestionId,
            (unsigned)Type, (unsigned long long)R.Value.u64);
  if (!OnCallback) return EFI_UNSUPPORTED;
  return OnCallback(*this, Action, QuestionId, Type, Value, ActionRequest);
}

}  // namespace host

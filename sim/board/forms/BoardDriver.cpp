#include "board/forms/BoardDriver.h"

#include <cstring>
#include <map>

#include "core/Machine.h"
#include "core/Trace.h"
#include "hii/ConfigAccessThunks.h"
#include "hii/HiiServices.h"
#include "hii/HiiState.h"

namespace boardforms {
namespace {

EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gConfigAccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;

host::SimDriverConfig StoreConfig(const FormsetSpec &F) {
  // Only the device path matters: the package list is the board's own.
  host::SimDriverConfig C;
  C.VendorGuid = F.VendorGuid;
  return C;
}

// The live drivers by their protocol instance: a pointer that is not one of
// them is refused without reading past it. Never destroyed: drivers held
// in static lists go at exit after it.
std::map<const EFI_HII_CONFIG_ACCESS_PROTOCOL *, BoardDriver *> &Instances() {
  static auto *Live = new std::map<const EFI_HII_CONFIG_ACCESS_PROTOCOL *, BoardDriver *>;
  return *Live;
}

BoardDriver *OwnerOf(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This) {
  auto Found = Instances().find(This);
  return Found == Instances().end() ? nullptr : Found->second;
}

std::vector<std::unique_ptr<BoardDriver>> &Drivers() {
  static std::vector<std::unique_ptr<BoardDriver>> List;
  return List;
}

}  // namespace

BoardDriver::BoardDriver(FormsetSpec Form) : Spec_(std::move(Form)), Stores_(StoreConfig(Spec_)) {
  Access_ = host::ConfigAccessThunks<BoardDriver, OwnerOf>::Protocol();
  Instances()[&Access_] = this;
  // Buffer stores live in NVRAM too, so the store logic treats them as EFI
  // variables.
  for (const StoreSpec &S : Spec_.Stores) {
    if (S.Kind == StoreKind::NameValue)
      Stores_.AddNameValueStore(S.Guid, S.Values);
    else
      Stores_.AddEfiStore(S.Guid, S.Name, S.Size, S.Attributes);
  }
}

BoardDriver::~BoardDriver() {
  Instances().erase(&Access_);
  // A driver that outlived its machine has nothing left to take back.
  if (host::HaveMachine() && Handle_ != nullptr && Generation_ == host::hii::HiiGeneration()) Unpublish();
}

void BoardDriver::Forget() {
  Handle_ = nullptr;
  HiiHandle_ = nullptr;
}

void BoardDriver::LoadNameValues() {
  for (const StoreSpec &S : Spec_.Stores) {
    if (S.Kind != StoreKind::NameValue) continue;
    for (const auto &[Name, Width] : S.Values) {
      std::vector<uint8_t> Data(Width, 0);
      std::u16string N = Name;
      EFI_GUID Guid = S.Guid;
      UINTN Size = Width;
      UINT32 Attributes = 0;
      if (!EFI_ERROR(host::Current().RuntimeServices()->GetVariable(N.data(), &Guid, &Attributes, &Size, Data.data())) &&
          Size == Width)
        Stores_.Write(S.Guid, Name, Data);
    }
  }
}

EFI_STATUS BoardDriver::SaveNameValues() {
  for (const StoreSpec &S : Spec_.Stores) {
    if (S.Kind != StoreKind::NameValue) continue;
    for (const auto &[Name, Width] : S.Values) {
      std::vector<uint8_t> Data;
      if (EFI_ERROR(Stores_.Read(S.Guid, Name, &Data))) continue;
      std::u16string N = Name;
      EFI_GUID Guid = S.Guid;
      EFI_STATUS Status =
          host::Current().RuntimeServices()->SetVariable(N.data(), &Guid, S.Attributes, Data.size(), Data.data());
      if (EFI_ERROR(Status)) return Status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS BoardDriver::Publish() {
  Generation_ = host::hii::HiiGeneration();
  if (Handle_ == nullptr) {
    LoadNameValues();
    EFI_STATUS Status = host::Current().BootServices()->InstallMultipleProtocolInterfaces(
        &Handle_, &gDevicePathGuid, (VOID *)Stores_.DevicePath(), &gConfigAccessGuid, &Access_, nullptr);
    if (EFI_ERROR(Status)) {
      Handle_ = nullptr;
      return Status;
    }
  }
  if (HiiHandle_ != nullptr) return EFI_ALREADY_STARTED;
  Bytes List = FormsetPackageList(Spec_);
  EFI_STATUS Status = host::HiiDatabase()->NewPackageList(
      host::HiiDatabase(), (const EFI_HII_PACKAGE_LIST_HEADER *)List.data(), Handle_, &HiiHandle_);
  host::TraceLine("hii", "board driver %s published status=0x%llx", Spec_.Name.c_str(), (unsigned long long)Status);
  return Status;
}

void BoardDriver::Unpublish() {
  if (HiiHandle_ != nullptr) {
    host::HiiDatabase()->RemovePackageList(host::HiiDatabase(), HiiHandle_);
    HiiHandle_ = nullptr;
  }
  if (Handle_ != nullptr) {
    host::Current().BootServices()->UninstallMultipleProtocolInterfaces(
        Handle_, &gDevicePathGuid, (VOID *)Stores_.DevicePath(), &gConfigAccessGuid, &Access_, nullptr);
    Handle_ = nullptr;
  }
}

EFI_STATUS BoardDriver::Extract(const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results) {
  return Stores_.Extract(Request, Progress, Results);
}

EFI_STATUS BoardDriver::Route(const CHAR16 *Configuration, EFI_STRING *Progress) {
  EFI_STATUS Status = Stores_.Route(Configuration, Progress);
  if (EFI_ERROR(Status)) return Status;
  return SaveNameValues();
}

EFI_STATUS BoardDriver::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId, UINT8 Type,
                                 EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  return Stores_.Callback(Action, QuestionId, Type, Value, ActionRequest);
}

EFI_STATUS InstallBoardFormDrivers(const BoardVariant &V) {
  // Drivers of this machine are taken off it; those of an earlier machine
  // are only forgotten (each driver's destructor tells which it is).
  Drivers().clear();
  EFI_STATUS First = EFI_SUCCESS;
  for (FormsetSpec &F : BoardFormsets(V)) {
    auto D = std::make_unique<BoardDriver>(std::move(F));
    EFI_STATUS Status = D->Publish();
    if (EFI_ERROR(Status) && !EFI_ERROR(First)) First = Status;
    Drivers().push_back(std::move(D));
  }
  return First;
}

const std::vector<std::unique_ptr<BoardDriver>> &BoardFormDrivers() { return Drivers(); }

BoardDriver *FindBoardFormDriver(const std::string &Name) {
  for (const auto &D : Drivers())
    if (D->Form().Name == Name) return D.get();
  return nullptr;
}

void ForgetBoardFormDrivers() {
  for (const auto &D : Drivers()) D->Forget();
  Drivers().clear();
}

}  // namespace boardforms

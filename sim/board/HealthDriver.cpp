#include "board/HealthDriver.h"

#include "FormsetKit.h"
#include "core/Trace.h"

namespace sim {

const EFI_GUID kStorageConfigFormsetGuid = {0x5E0A7C19, 0x3B64, 0x4D8F, {0xA2, 0x51, 0x9C, 0x6D, 0x08, 0xE4, 0xB7, 0x3F}};

namespace {

using namespace boardforms::kit;

const EFI_GUID kStorageVendor = {0xE93B4D70, 0x18A6, 0x4F25, {0xB4, 0x0C, 0x7A, 0x52, 0xD1, 0x9E, 0x63, 0x08}};
const EFI_GUID kStorageStore = {0x47C1F2A8, 0x6D0E, 0x4B93, {0x8F, 0x35, 0x1E, 0xA7, 0x64, 0xC9, 0x20, 0xDB}};
constexpr EFI_VARSTORE_ID kStorageStoreId = 2;

boardforms::FormsetSpec StorageConfigFormset(EFI_STRING_ID *MessageId) {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kStorageConfigFormsetGuid, u"KVT RAID Controller", u"Settings of the RAID controller.", 0);
  B.VarStore(kStorageStore, kStorageStoreId, 2, "RaidSetup");
  B.Form(kStorageConfigForm, S(u"KVT RAID Controller"));
  TextLine(B, S, u"Array", u"The disks of the array.", u"2 x KVT SATA SSD 64GB");
  OneOfU8(B, S, Question(S, u"Array Mode", u"How the array keeps its data.", 0x7201, kStorageStoreId, 0),
          {{u"Mirror", 0}, {u"Stripe", 1}}, 0);
  B.Checkbox(Question(S, u"Write Cache", u"Caches writes in the controller.", 0x7202, kStorageStoreId, 1), 0);
  B.End();
  B.End();
  *MessageId = S(kStorageHealthMessage);

  boardforms::FormsetSpec F;
  F.Name = "raid";
  F.FormsetGuid = kStorageConfigFormsetGuid;
  F.VendorGuid = kStorageVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {boardforms::StoreSpec::Buffer(kStorageStore, u"RaidSetup", 2)};
  F.KnownToBlob = false;
  return F;
}

}  // namespace

EFI_STATUS InstallBoardDriverHealth(BoardDriverHealth *Out) {
  Out->Forms = std::make_unique<boardforms::BoardDriver>(StorageConfigFormset(&Out->MessageId));
  EFI_STATUS Status = Out->Forms->Publish();
  if (EFI_ERROR(Status)) return Status;
  EFI_HII_HANDLE Form = Out->Forms->HiiHandle();
  Out->Health = host::InstallDemoDriverHealth(Form, Form, Out->MessageId);
  if (Out->Health.RepairController == nullptr || Out->Health.RebootController == nullptr ||
      Out->Health.Driver->Handle() == nullptr)
    return EFI_OUT_OF_RESOURCES;
  host::TraceLine("health", "storage driver health installed on %p, form %p", (void *)Out->Health.Driver->Handle(),
                  (void *)Form);
  return EFI_SUCCESS;
}

}  // namespace sim

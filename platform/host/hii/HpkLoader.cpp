// Loading an exported package list file as a further simulated driver, so a
// board maker can look at any driver's forms in the simulator.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/Trace.h"
#include "hii/HiiServices.h"
#include "hii/PackageReader.h"
#include "hii/SimDriver.h"

namespace host {

namespace {

// Vendor node of the drivers made from files; a controller node numbers them.
constexpr EFI_GUID kFileDriverGuid = {0x5A1D0E47, 0x3C2B, 0x4F61, {0x9E, 0x8A, 0x2D, 0x71, 0xB0, 0x4C, 0x93, 0x16}};
constexpr size_t kMaxFileSize = 64u << 20;

std::vector<std::unique_ptr<SimDriver>> &FileDrivers() {
  static std::vector<std::unique_ptr<SimDriver>> Drivers;
  return Drivers;
}

uint32_t gNextController = 0;

std::u16string AsciiName(const uint8_t *P, size_t Max) {
  std::u16string Name;
  for (size_t I = 0; I < Max && P[I] != 0; I++) Name.push_back((char16_t)P[I]);
  return Name;
}

// The width a question gives its value, for name/value stores.
size_t QuestionWidth(const uint8_t *Op, size_t Length) {
  switch (Op[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP: return Length > 13 ? (size_t)1 << (Op[13] & EFI_IFR_NUMERIC_SIZE) : 1;
    case EFI_IFR_CHECKBOX_OP: return 1;
    case EFI_IFR_STRING_OP: return Length > 14 ? (size_t)Op[14] * 2 : 2;
    case EFI_IFR_PASSWORD_OP: return Length > 16 ? (size_t)hii::Read16(Op + 15) * 2 : 2;
    case EFI_IFR_DATE_OP: return 4;
    case EFI_IFR_TIME_OP: return 3;
    case EFI_IFR_ORDERED_LIST_OP: return Length > 13 ? Op[13] : 1;
    default: return 0;
  }
}

struct NameValueStore {
  uint16_t Id;
  EFI_GUID Guid;
  std::vector<std::pair<std::u16string, size_t>> Names;
};

// Gives the driver one zeroed in-memory store per VARSTORE and VARSTORE_EFI
// opcode, and one name/value store per VARSTORE_NAME_VALUE with the names of
// the questions that use it.
void AddStoresFromForms(SimDriver &Driver, const std::vector<uint8_t> &Forms, const hii::StringPackage *Strings) {
  std::vector<NameValueStore> NameValues;
  for (size_t Pos = 4; Pos + 2 <= Forms.size();) {
    const uint8_t *Op = Forms.data() + Pos;
    size_t Length = Op[1] & 0x7F;
    if (Length < 2 || Length > Forms.size() - Pos) break;
    if (Op[0] == EFI_IFR_VARSTORE_OP && Length >= 22)
      Driver.AddBufferStore(hii::ReadGuid(Op + 2), AsciiName(Op + 22, Length - 22),
                            std::vector<uint8_t>(hii::Read16(Op + 20), 0));
    else if (Op[0] == EFI_IFR_VARSTORE_EFI_OP && Length >= 26)
      Driver.AddBufferStore(hii::ReadGuid(Op + 4), AsciiName(Op + 26, Length - 26),
                            std::vector<uint8_t>(hii::Read16(Op + 24), 0));
    else if (Op[0] == EFI_IFR_VARSTORE_NAME_VALUE_OP && Length >= 20)
      NameValues.push_back({hii::Read16(Op + 2), hii::ReadGuid(Op + 4), {}});
    else if (size_t Width = QuestionWidth(Op, Length); Width > 0 && Length >= 13 && Strings != nullptr) {
      uint16_t Store = hii::Read16(Op + 8), NameId = hii::Read16(Op + 10);
      auto Name = Strings->Strings.find(NameId);
      for (NameValueStore &S : NameValues)
        if (S.Id == Store && Name != Strings->Strings.end()) S.Names.push_back({Name->second.Text, Width});
    }
    Pos += Length;
  }
  for (const NameValueStore &S : NameValues) Driver.AddNameValueStore(S.Guid, S.Names);
}

EFI_STATUS Fail(std::string *Error, const std::string &Why, EFI_STATUS Status) {
  if (Error != nullptr) *Error = Why;
  return Status;
}

}  // namespace

EFI_STATUS LoadPackageListFile(const std::string &Path, EFI_HII_HANDLE *Handle, std::string *Error) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return Fail(Error, "cannot read " + Path, EFI_NOT_FOUND);
  std::vector<uint8_t> Data;
  char Chunk[65536];
  while (In.read(Chunk, sizeof Chunk) || In.gcount() > 0) {
    Data.insert(Data.end(), Chunk, Chunk + In.gcount());
    if (Data.size() > kMaxFileSize) return Fail(Error, Path + " is too large for a package list", EFI_INVALID_PARAMETER);
  }
  hii::PackageListInfo Info;
  if (EFI_ERROR(hii::ReadPackageList(Data.data(), Data.size(), &Info)))
    return Fail(Error, Path + " holds no well-formed HII package list", EFI_INVALID_PARAMETER);

  SimDriverConfig C;
  C.VendorGuid = kFileDriverGuid;
  C.HasController = true;
  C.ControllerNumber = gNextController++;
  C.PackageListGuid = Info.Guid;
  std::unique_ptr<hii::StringPackage> Strings;
  for (const hii::PackageSpan &S : Info.Packages) {
    std::vector<uint8_t> Package(Data.begin() + S.Offset, Data.begin() + S.Offset + S.Length);
    if (S.Type == EFI_HII_PACKAGE_DEVICE_PATH) continue;  // the new driver's own path replaces it
    if (S.Type == EFI_HII_PACKAGE_STRINGS && !Strings) {
      Strings = std::make_unique<hii::StringPackage>();
      hii::ReadStringPackage(Package.data(), Package.size(), Strings.get());
    }
    C.Packages.push_back(std::move(Package));
  }
  auto Driver = std::make_unique<SimDriver>(C);
  // Each forms package starts with its own header; walk them one by one.
  for (const hii::PackageSpan &S : Info.Packages)
    if (S.Type == EFI_HII_PACKAGE_FORMS)
      AddStoresFromForms(*Driver, std::vector<uint8_t>(Data.begin() + S.Offset, Data.begin() + S.Offset + S.Length),
                         Strings.get());
  EFI_STATUS Status = Driver->Publish();
  TraceLine("hii", "load-package-list-file %s status=0x%llx", Path.c_str(), (unsigned long long)Status);
  if (EFI_ERROR(Status)) return Fail(Error, "the HII database refused " + Path, Status);
  if (Handle != nullptr) *Handle = Driver->HiiHandle();
  FileDrivers().push_back(std::move(Driver));
  return EFI_SUCCESS;
}

void UnloadPackageListFiles() {
  FileDrivers().clear();
  gNextController = 0;
}

}  // namespace host

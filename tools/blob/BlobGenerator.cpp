#include "BlobGenerator.h"

#include <fstream>
#include <memory>

#include "BlobSerializer.h"
#include "EngineBlob.h"
#include "board/forms/BoardDriver.h"
#include "StandAlone.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Variables.h"
#include "engine/store/Defaults.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace blobtool {
namespace {

const EFI_GUID kGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;

// What the loader needs to know a formset by before it is registered: its
// GUID, class, subclass and first form, read from its opcodes.
struct FormsetKey {
  EFI_GUID Guid{};
  uint16_t Class = 0, SubClass = 0, FirstForm = 0;
};

FormsetKey ReadKey(const boardforms::FormsetSpec &F) {
  FormsetKey K;
  K.Guid = F.FormsetGuid;
  const Bytes &Ifr = F.Ifr;
  bool HaveForm = false;
  for (size_t At = 0; At + 2 <= Ifr.size();) {
    size_t Length = Ifr[At + 1] & 0x7F;
    if (Length < 2 || Length > Ifr.size() - At) throw BlobError("formset " + F.Name + ": malformed opcodes");
    const uint8_t *Op = Ifr.data() + At;
    if (Op[0] == EFI_IFR_GUID_OP && Length >= 21 && (Op[18] == 3 || Op[18] == 4) && !HaveForm)
      (Op[18] == 3 ? K.Class : K.SubClass) = (uint16_t)(Op[19] | Op[20] << 8);
    if ((Op[0] == EFI_IFR_FORM_OP || Op[0] == EFI_IFR_FORM_MAP_OP) && Length >= 4 && !HaveForm) {
      K.FirstForm = (uint16_t)(Op[2] | Op[3] << 8);
      HaveForm = true;
    }
    At += Length;
  }
  if (!HaveForm) throw BlobError("formset " + F.Name + " has no form");
  return K;
}

// The engine on a machine of the generator's own, on its own as the build
// runs it (no boot code, no text screens), torn down in order.
class EngineRun {
 public:
  EngineRun() : Machine_(std::make_unique<host::Machine>(host::MachineConfig{})) {
    UseStandAloneSlots();
    if (EFI_ERROR(DriverLibConstructor(host::FirmwareImageHandle(), Machine_->SystemTable())))
      throw BlobError("the engine's driver library did not start");
    Started_ = true;
    if (EFI_ERROR(host::InstallHiiServices())) throw BlobError("the HII services did not start");
    // Name/value variables are named in the current language.
    std::string Lang = "en-US";
    host::HostSetVariable(u"PlatformLang", kGlobalVariable, 7, Bytes(Lang.begin(), Lang.end() + 1));
    LocateHiiProtocols();
  }
  ~EngineRun() {
    ResetFormTables();
    Drivers.clear();
    FreeVariableCache();
    FreeVariableReadCopies();
    FreeDefaultsState();
    ReleaseSetupDataBlob();
    ResetLanguageCaches();
    FreeExprStacks();
    if (Started_) DriverLibDestructor();
    Machine_.reset();
  }
  EngineRun(const EngineRun &) = delete;
  EngineRun &operator=(const EngineRun &) = delete;

  // Installs the blob as start-up does after reading it from the driver's file.
  void LoadBlob(const Bytes &Blob) {
    if (EFI_ERROR(InstallEngineBlob(Blob))) throw BlobError("the engine refused the starting blob");
  }

  std::vector<std::unique_ptr<boardforms::BoardDriver>> Drivers;

 private:
  std::unique_ptr<host::Machine> Machine_;
  bool Started_ = false;
};

ParsedTables CurrentTables() {
  ParsedTables T;
  T.PageBase = gSetupData.Base;
  T.PageList = gSetupData.PageList;
  T.ControlPool = gSetupData.ControlPool;
  T.VariableList = gSetupData.VariableList;
  T.FormsetGuidList = gSetupData.FormsetGuidList;
  for (UINTN I = 0; I + 1 < gFormsetLoading.FormsetCount; I++) {
    const FORMSET_LIST_RECORD &R = gFormsetLoading.Formsets[I];
    T.Formsets.push_back({(uint64_t)(uintptr_t)R.HiiHandle, R.FormPackage, R.Class, R.SubClass});
  }
  return T;
}

}  // namespace

BlobSpec StartingBlob(const BlobSpec &Base, const std::vector<boardforms::FormsetSpec> &Formsets) {
  BlobSpec S = Base;
  if (S.Formsets.empty()) S.Formsets.push_back({Base.MainFormsetGuid, 0, 0, 0});
  if (S.Pages.empty()) S.Pages.push_back({});
  if (S.Pages.size() != 1) throw BlobError("the base description may hold only page 0");
  for (const boardforms::FormsetSpec &F : Formsets) {
    FormsetKey K = ReadKey(F);
    S.Formsets.push_back({K.Guid, K.Class, K.SubClass, 0});
    PageSpec P;
    P.FormsetIndex = (uint16_t)(S.Formsets.size() - 1);
    P.FormId = K.FirstForm;
    S.Pages.push_back(P);
  }
  return S;
}

BlobSpec GenerateBlob(const BlobSpec &Base, const std::vector<boardforms::FormsetSpec> &Formsets) {
  if (host::HaveMachine()) throw BlobError("the generator needs a machine of its own");
  EngineRun Run;
  Run.LoadBlob(BuildBlob(StartingBlob(Base, Formsets)));
  for (const boardforms::FormsetSpec &F : Formsets) {
    auto D = std::make_unique<boardforms::BoardDriver>(F);
    if (EFI_ERROR(D->Publish())) throw BlobError("the driver of formset " + F.Name + " did not start");
    Run.Drivers.push_back(std::move(D));
  }
  EFI_STATUS Status = ParseAllFormsets();
  if (EFI_ERROR(Status)) throw BlobError("the engine could not parse the board's formsets");
  return TablesToBlobSpec(CurrentTables(), Base);
}

int RunBlobGenerator(const std::vector<std::string> &Args, std::ostream &Err) {
  if (Args.size() != 4 || Args[0] != "generate" || Args[2] != "-o") {
    Err << "usage: x900blobgen generate DESCRIPTION -o OUT\n";
    return 2;
  }
  try {
    Bytes Blob = BuildBlob(GenerateBlob(LoadBlobDescription(Args[1]), boardforms::BuildTimeFormsets()));
    std::ofstream Out(Args[3], std::ios::binary | std::ios::trunc);
    Out.write((const char *)Blob.data(), (std::streamsize)Blob.size());
    Out.close();
    if (!Out) throw BlobError("cannot write '" + Args[3] + "'");
  } catch (const BlobError &E) {
    Err << "x900blobgen: " << E.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace blobtool

#include "board/SetupEngineLink.h"

#include <dlfcn.h>

#include "DriverModule.h"
#include "board/forms/FormPageListing.h"

namespace sim {
namespace {

// The driver's symbols by their linkage names (the driver is C++).
struct SymbolSlot {
  const char *Name;
  void **Slot;
};

std::function<EFI_STATUS()> &SessionScript() {
  static std::function<EFI_STATUS()> Script;
  return Script;
}

EFI_STATUS EFIAPI PlayScript(VOID *) {
  // A copy: the script may replace itself.
  std::function<EFI_STATUS()> Script = SessionScript();
  return Script ? Script() : EFI_SUCCESS;
}

}  // namespace

bool BindSetupEngine(SetupEngine *E, std::string *Error) {
  // The driver is open for this boot; one more reference for the look-up,
  // dropped again, leaves the addresses valid until the boot ends.
  void *Module = dlopen(DriverModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (Module == nullptr) {
    *Error = "the setup driver is not loaded";
    return false;
  }
  SetupEngine B;
  const SymbolSlot Slots[] = {
      {"gFormBrowser", (void **)&B.FormBrowser},
      {"gHandshake", (void **)&B.Handshake},
      {"gSetupData", (void **)&B.SetupData},
      {"gVariableStore", (void **)&B.VariableStore},
      {"gDriverHealth", (void **)&B.DriverHealth},
      {"_Z15RunSetupSessionv", (void **)&B.RunSetupSession},
      {"_Z19ScriptedValueChangeP12CONTROL_INFOPKvm", (void **)&B.ScriptedValueChange},
      {"_Z11GetPageInfojPP9PAGE_INFO", (void **)&B.GetPageInfo},
      {"_Z14GetPageControlPK9PAGE_INFOj", (void **)&B.GetPageControl},
      {"_Z16GetVariableValuejmmPvh", (void **)&B.GetVariableValue},
      {"_Z21BuildDriverHealthMenut", (void **)&B.BuildDriverHealthMenu},
      {"_Z21SaveDriverHealthCountt", (void **)&B.SaveDriverHealthCount},
      {"_Z19GetDriverHealthNodet", (void **)&B.GetDriverHealthNode},
      {"_Z23GetDriverHealthNodeTextP18DRIVER_HEALTH_NODE", (void **)&B.GetDriverHealthNodeText},
      {"_Z18RepairDriverHealthP12CONTROL_INFOt", (void **)&B.RepairDriverHealth},
  };
  bool Ok = true;
  for (const SymbolSlot &S : Slots) {
    *S.Slot = dlsym(Module, S.Name);
    if (*S.Slot == nullptr && Ok) {
      *Error = std::string("the setup driver has no ") + S.Name;
      Ok = false;
    }
  }
  dlclose(Module);
  if (Ok) *E = B;
  return Ok;
}

void PlaySetupSession(const SetupEngine &E, std::function<EFI_STATUS()> Script) {
  SessionScript() = std::move(Script);
  E.FormBrowser->SessionScript = SessionScript() ? PlayScript : nullptr;
  E.FormBrowser->SessionContext = nullptr;
}

void ForgetSetupSession() { SessionScript() = nullptr; }

uint32_t SetupEngine::PageCount() const {
  return SetupData->PageList != nullptr ? SetupData->PageList->Count : 0;
}

int SetupEngine::FindPage(EFI_HII_HANDLE Handle, uint16_t FormId) const {
  for (uint32_t P = 0; P < PageCount(); P++) {
    PAGE_INFO *Page = nullptr;
    if (!EFI_ERROR(GetPageInfo(P, &Page)) && Page->HiiHandle == (UINT64)(UINTN)Handle && Page->FormId == FormId)
      return (int)P;
  }
  return -1;
}

CONTROL_INFO *SetupEngine::FindControl(EFI_HII_HANDLE Handle, EFI_QUESTION_ID Question) const {
  for (uint32_t P = 0; P < PageCount(); P++) {
    PAGE_INFO *Page = nullptr;
    if (EFI_ERROR(GetPageInfo(P, &Page))) continue;
    for (uint32_t I = 0; I < Page->ControlCount; I++) {
      CONTROL_INFO *C = GetPageControl(Page, I);
      if (C != nullptr && C->HiiHandle == (UINT64)(UINTN)Handle && C->QuestionId == Question) return C;
    }
  }
  return nullptr;
}

std::string SetupEngine::PageListing() const {
  return boardforms::FormatFormPages(*SetupData, boardforms::StoredDynamicPageCount(),
                                     boardforms::HiiDatabaseStrings());
}

EFI_STATUS SetupEngine::ChangeValue(CONTROL_INFO *Control, const void *Value, uint64_t Width) const {
  if (Control == nullptr) return EFI_INVALID_PARAMETER;
  VariableStore->CurrentPageIndex = Control->PageIndex;
  return ScriptedValueChange(Control, Value, Width);
}

}  // namespace sim

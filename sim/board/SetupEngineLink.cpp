#include "board/SetupEngineLink.h"

#include "DriverModule.h"
#include "board/forms/FormPageListing.h"

namespace sim {
namespace {

struct Session {
  std::function<EFI_STATUS()> Script;
  const DRIVER_LINK_TABLE *Link = nullptr;
  // The driver's own setup, put back when the session goes.
  EFI_STATUS(EFIAPI *HandshakeSetup)(VOID) = nullptr;
  EFI_STATUS(EFIAPI *BrowserSetup)(VOID) = nullptr;
};
Session &TheSession() {
  static Session S;
  return S;
}

// Setup as the scripted session plays it in place of the graphical setup:
// the formsets parsed (the accepted handles' alone during SendForm), FORM_OPEN
// for every interactive control, the defaults and the variable cache,
// RETRIEVE, the script, and the end of setup (FORM_CLOSE and the driver's
// clean-up). SetupActive is set while it runs.
EFI_STATUS EFIAPI RunScriptedSession(VOID) {
  Session &S = TheSession();
  const DRIVER_LINK_TABLE *L = S.Link;
  if (L == nullptr) return EFI_NOT_READY;
  UINT8 WasActive = L->Handshake->SetupActive;
  L->Handshake->SetupActive = 1;
  EFI_STATUS Status = L->ParseAllFormsets();
  if (EFI_ERROR(Status)) {
    L->Handshake->SetupActive = WasActive;
    return Status;
  }
  L->InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_FORM_OPEN);
  Status = L->InitSetupDefaults();
  if (!EFI_ERROR(Status)) Status = L->InitVariableCache(&L->VariableStore->StdDefaults);
  if (!EFI_ERROR(Status)) {
    L->InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_RETRIEVE);
    // A copy: the script may replace itself.
    std::function<EFI_STATUS()> Script = S.Script;
    if (Script) Status = Script();
  }
  L->SetupDriverCleanup(EFI_SUCCESS);
  L->Handshake->SetupActive = WasActive;
  return Status;
}

}  // namespace

bool BindSetupEngine(SetupEngine *E, std::string *Error) {
  const DRIVER_LINK_TABLE *T = LoadedDriverLinks(Error);
  if (T == nullptr) return false;
  E->Link = T;
  return true;
}

void PlaySetupSession(const SetupEngine &E, std::function<EFI_STATUS()> Script) {
  Session &S = TheSession();
  const DRIVER_LINK_TABLE *L = E.Link;
  if (S.Link != L) {
    S.Link = L;
    S.HandshakeSetup = L->HandshakeSlots->RunSetup;
    S.BrowserSetup = L->FormBrowserSlots->RunSetup;
  }
  S.Script = std::move(Script);
  BOOLEAN Playing = S.Script ? TRUE : FALSE;
  L->HandshakeSlots->RunSetup = Playing ? RunScriptedSession : S.HandshakeSetup;
  L->FormBrowserSlots->RunSetup = Playing ? RunScriptedSession : S.BrowserSetup;
}

void ForgetSetupSession() { TheSession() = Session{}; }

uint32_t SetupEngine::PageCount() const {
  return Link->SetupData->PageList != nullptr ? Link->SetupData->PageList->Count : 0;
}

int SetupEngine::FindPage(EFI_HII_HANDLE Handle, uint16_t FormId) const {
  for (uint32_t P = 0; P < PageCount(); P++) {
    PAGE_INFO *Page = nullptr;
    if (!EFI_ERROR(Link->GetPageInfo(P, &Page)) && Page->HiiHandle == (UINT64)(UINTN)Handle && Page->FormId == FormId)
      return (int)P;
  }
  return -1;
}

CONTROL_INFO *SetupEngine::FindControl(EFI_HII_HANDLE Handle, EFI_QUESTION_ID Question) const {
  for (uint32_t P = 0; P < PageCount(); P++) {
    PAGE_INFO *Page = nullptr;
    if (EFI_ERROR(Link->GetPageInfo(P, &Page))) continue;
    for (uint32_t I = 0; I < Page->ControlCount; I++) {
      CONTROL_INFO *C = Link->GetPageControl(Page, I);
      if (C != nullptr && C->HiiHandle == (UINT64)(UINTN)Handle && C->QuestionId == Question) return C;
    }
  }
  return nullptr;
}

std::string SetupEngine::PageListing() const {
  return boardforms::FormatFormPages(*Link->SetupData, boardforms::StoredDynamicPageCount(),
                                     boardforms::HiiDatabaseStrings());
}

EFI_STATUS SetupEngine::ChangeValue(CONTROL_INFO *Control, const void *Value, uint64_t Width) const {
  if (Control == nullptr) return EFI_INVALID_PARAMETER;
  Link->VariableStore->CurrentPageIndex = Control->PageIndex;
  return Link->ScriptedValueChange(Control, Value, Width);
}

}  // namespace sim

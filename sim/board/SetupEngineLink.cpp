#include "board/SetupEngineLink.h"

#include "DriverModule.h"
#include "board/forms/FormPageListing.h"

namespace sim {
namespace {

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
  const DRIVER_LINK_TABLE *T = LoadedDriverLinks(Error);
  if (T == nullptr) return false;
  E->Link = T;
  return true;
}

void PlaySetupSession(const SetupEngine &E, std::function<EFI_STATUS()> Script) {
  SessionScript() = std::move(Script);
  E.Link->SetupSession->Script = SessionScript() ? PlayScript : nullptr;
  E.Link->SetupSession->Context = nullptr;
}

void ForgetSetupSession() { SessionScript() = nullptr; }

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

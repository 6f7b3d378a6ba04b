// The Config Access protocol's three entries for a simulated driver: each
// finds the driver behind This and calls its member of the same name, or
// answers EFI_INVALID_PARAMETER for an interface that is not one of its own.
//
//   Access = ConfigAccessThunks<BoardDriver, OwnerOf>::Protocol();
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/HiiConfigAccess.h"

namespace host {

template <class Driver, Driver *(*OwnerOf)(const EFI_HII_CONFIG_ACCESS_PROTOCOL *)>
struct ConfigAccessThunks {
  static EFI_STATUS EFIAPI Extract(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Request,
                                   EFI_STRING *Progress, EFI_STRING *Results) {
    Driver *D = OwnerOf(This);
    return D == nullptr ? EFI_INVALID_PARAMETER : D->Extract(Request, Progress, Results);
  }
  static EFI_STATUS EFIAPI Route(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Configuration,
                                 EFI_STRING *Progress) {
    Driver *D = OwnerOf(This);
    return D == nullptr ? EFI_INVALID_PARAMETER : D->Route(Configuration, Progress);
  }
  static EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action,
                                    EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                    EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
    Driver *D = OwnerOf(This);
    return D == nullptr ? EFI_INVALID_PARAMETER : D->Callback(Action, QuestionId, Type, Value, ActionRequest);
  }
  static EFI_HII_CONFIG_ACCESS_PROTOCOL Protocol() { return {Extract, Route, Callback}; }
};

}  // namespace host

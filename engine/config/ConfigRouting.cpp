// The engine's own calls into other drivers' configuration: the routed string
// of an ACTION question, the "changed" callback, and writing a block into the
// form browser's copy of a store.
#include "efi/protocols/FormBrowser2.h"
#include "efi/protocols/HiiConfigAccess.h"
#include "engine/config/ConfigStrings.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/config/QuestionValues.h"
#include "engine/forms/Questions.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {


// The placeholder header in front of a browser configuration, which
// BlockToConfig needs and the browser never sees.
const CHAR16 kPlaceholderHeader[] = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&";
const UINTN kPlaceholderChars = sizeof(kPlaceholderHeader) / sizeof(CHAR16) - 1;

// Removes every "&VALUE=..." field (up to the next '&') from S in place.
VOID StripValues(CHAR16 *S) {
  CHAR16 *Out = S;
  for (CHAR16 *In = S; *In != 0;) {
    if (CompareStringN(In, u"&VALUE=", 7) == 0) {
      In += 7;
      while (*In != 0 && *In != '&') In++;
      continue;
    }
    *Out++ = *In++;
  }
  *Out = 0;
}

}  // namespace

EFI_STATUS EFIAPI ProcessActionConfigString(CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL || Opcode[0] != EFI_IFR_ACTION_OP || IfrLength(Opcode) != sizeof(EFI_IFR_ACTION))
    return EFI_SUCCESS;
  UINT16 Id = IFR_FIELD(Opcode, EFI_IFR_ACTION, QuestionConfig);
  if (Id == 0) return EFI_SUCCESS;
  PoolPtr<CHAR16> Config(GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle, Id, NULL));
  if (!Config || Config.Get()[0] == 0) return EFI_SUCCESS;
  LocateHiiProtocols();
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = gHiiStrings.HiiConfigRouting;
  if (Routing == NULL) return EFI_NOT_READY;
  EFI_STRING Progress = NULL;
  return InsideConfigCall([&] { return Routing->RouteConfig(Routing, Config, &Progress); });
}

EFI_STATUS EFIAPI SendChangedCallback(EFI_HII_HANDLE Handle, UINT16 QuestionId, UINT64 Value) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = NULL;
  EFI_STATUS Status = GetHiiHandleConfigAccess(Handle, &Access);
  if (EFI_ERROR(Status)) return Status;
  EFI_IFR_TYPE_VALUE Typed;
  ZeroMem(&Typed, sizeof Typed);
  Typed.u64 = Value;
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  Status = InsideConfigCall([&] {
    return Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, QuestionId, EFI_IFR_TYPE_NUM_SIZE_64, &Typed, &Request);
  });
  EFI_STATUS Updates = gStoreExternals.ApplyPendingFormUpdates();
  return EFI_ERROR(Status) ? Status : Updates;
}

EFI_STATUS EFIAPI SetBrowserData(UINTN Size, const VOID *Block, const EFI_GUID *Guid, const CHAR16 *Name) {
  if (Block == NULL || Size == 0 || Bs() == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  EFI_GUID BrowserGuid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  EFI_FORM_BROWSER2_PROTOCOL *Browser = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&BrowserGuid, NULL, (VOID **)&Browser);
  if (EFI_ERROR(Status)) return Status;
  LocateHiiProtocols();
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = gHiiStrings.HiiConfigRouting;
  if (Routing == NULL) return EFI_NOT_READY;
  // 2. The browser's configuration of the store, behind the placeholder.
  UINTN ResultSize = 0;
  Status = Browser->BrowserCallback(Browser, &ResultSize, NULL, TRUE, Guid, Name);
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  if (ResultSize > 0x1000000) return EFI_BAD_BUFFER_SIZE;
  UINTN Bytes = ResultSize + 112 + sizeof(CHAR16);  // room for a terminator the browser may leave out
  PoolPtr<CHAR16> Config((CHAR16 *)AllocateZeroPool(Bytes));
  if (!Config) return EFI_OUT_OF_RESOURCES;
  CopyMem(Config, kPlaceholderHeader, kPlaceholderChars * sizeof(CHAR16));
  Status = Browser->BrowserCallback(Browser, &ResultSize, Config.Get() + kPlaceholderChars, TRUE, Guid, Name);
  if (EFI_ERROR(Status)) return Status;
  // 3. The configuration without its values is a request.
  StripValues(Config);
  // 4.
  EFI_STRING Response = NULL;
  EFI_STRING Progress = NULL;
  Status = Routing->BlockToConfig(Routing, Config, (const UINT8 *)Block, Size, &Response, &Progress);
  if (EFI_ERROR(Status)) return Status;
  PoolPtr<CHAR16> Owned(Response);
  // 5. The browser takes the body, without the placeholder header.
  CHAR16 *Body = Response;
  if (StrLen(Response) >= kPlaceholderChars && CompareStringN(Response, kPlaceholderHeader, kPlaceholderChars) == 0)
    Body = Response + kPlaceholderChars;
  UINTN BodySize = StrSize(Body);
  return Browser->BrowserCallback(Browser, &BodySize, Body, FALSE, Guid, Name);
}

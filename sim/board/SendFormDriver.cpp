/*
 * Builds the fan hub's formset, publishes it with a second package list of help texts, and shows
 * both through the Form Browser 2 protocol. Publish must run before ShowForms, since it obtains
 * the handles that ShowForms passes on. While the browser runs, callbacks arrive through the hook
 * set in the constructor; each is recorded as text, and a changed fan mode leads on to reading,
 * writing and rereading the browser's copy of the store. One mode-to-duty table serves the form's
 * default, the first-start variable and that write, so the three agree.
 */
#include "board/SendFormDriver.h"

#include <cstdio>

#include "StringPackage.h"
#include "FormsetKit.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "hii/HiiServices.h"

namespace sim {

const EFI_GUID kFanHubFormsetGuid = {0x3A41C8D2, 0x7E19, 0x4B60, {0x9F, 0x2D, 0x81, 0xC4, 0x5B, 0x07, 0xE3, 0x6A}};
const EFI_GUID kFanHubStoreGuid = {0xC5E2107B, 0x94AF, 0x4D38, {0xB1, 0x6E, 0x2F, 0x80, 0xDA, 0x49, 0x13, 0x75}};

namespace {

using namespace boardforms::kit;

const EFI_GUID kFanHubVendor = {0x81D7F4E0, 0x2C53, 0x4A9E, {0x86, 0x1B, 0xE0, 0x37, 0x4D, 0xA2, 0x5C, 0x98}};
const EFI_GUID kFanHubHelpList = {0x0B6E93A4, 0xD15C, 0x47F2, {0xA8, 0x0D, 0x6C, 0x3E, 0x91, 0xF5, 0x27, 0xB4}};
constexpr EFI_VARSTORE_ID kFanHubStore = 2;

// Questions address the four-byte store by offset: mode at 0, duty at 1, zero RPM at 2, while byte
// 3 has no question. The offsets must match the Data array in Publish and the OFFSET in
// SetDutyThroughBrowser.
boardforms::FormsetSpec FanHubFormset() {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kFanHubFormsetGuid, u"KVT Fan Hub", u"Settings of the fan hub.", 0);
  B.VarStore(kFanHubStoreGuid, kFanHubStore, kFanHubStoreSize, "FanHubSetup");
  B.Form(kFanHubForm, S(u"KVT Fan Hub"));
  OneOfU8(B, S,
          Question(S, u"Fan Mode", u"How the hub drives its fans.", kFanModeQuestion, kFanHubStore, 0,
                   EFI_IFR_FLAG_CALLBACK),
          {{u"Silent", kFanModeSilent}, {u"Standard", kFanModeStandard}, {u"Turbo", kFanModeTurbo}}, kFanModeStandard);
  // Read-only because the duty follows the mode; its default is looked up from the default mode,
  // which gives 50.
  B.Numeric(Question(S, u"Fan Duty", u"The duty the fan mode sets, in percent.", kFanDutyQuestion, kFanHubStore, 1,
                     EFI_IFR_FLAG_READ_ONLY),
            EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 100, 1, Scope::Open)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::U8(FanDutyOfMode(kFanModeStandard)))
      .End();
  B.Checkbox(Question(S, u"Zero RPM When Idle", u"Stops the fans while the system is cool.", kZeroRpmQuestion,
                      kFanHubStore, 2, EFI_IFR_FLAG_CALLBACK),
             0);
  // Closes the form, then the formset; both must be closed before the opcodes are taken below.
  B.End();
  B.End();

  boardforms::FormsetSpec F;
  F.Name = "fanhub";
  F.FormsetGuid = kFanHubFormsetGuid;
  F.VendorGuid = kFanHubVendor;
  F.Ifr = B.Ifr();
  // Taken after the last question, because building the questions adds their texts to S.
  F.Strings = S.All();
  F.Stores = {boardforms::StoreSpec::Buffer(kFanHubStoreGuid, kFanHubStoreName, kFanHubStoreSize)};
  F.KnownToBlob = false;
  return F;
}

// Returns nullptr for an action without a name here; Callback then records its number instead.
const char *ActionName(EFI_BROWSER_ACTION Action) {
  switch (Action) {
    case EFI_BROWSER_ACTION_CHANGING: return "changing";
    case EFI_BROWSER_ACTION_CHANGED: return "changed";
    case EFI_BROWSER_ACTION_RETRIEVE: return "retrieve";
    case EFI_BROWSER_ACTION_FORM_OPEN: return "open";
    case EFI_BROWSER_ACTION_FORM_CLOSE: return "close";
    default: return nullptr;
  }
}

// The -1 for a non-digit is what ends the digit run in ConfigValueBytes, for example at the next
// '&'.
int HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

EFI_FORM_BROWSER2_PROTOCOL *FormBrowser() {
  EFI_GUID Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  if (EFI_ERROR(host::Current().BootServices()->LocateProtocol(&Guid, nullptr, &Interface))) return nullptr;
  return (EFI_FORM_BROWSER2_PROTOCOL *)Interface;
}

// BrowserCallback's retrieve: the size asked first, then the text.
EFI_STATUS Retrieve(EFI_FORM_BROWSER2_PROTOCOL *Browser, const EFI_GUID *Guid, const char16_t *Name,
                    std::u16string *Out, EFI_STATUS *SizeStatus = nullptr) {
  UINTN Size = 0;
  EFI_STATUS Status = Browser->BrowserCallback(Browser, &Size, nullptr, TRUE, Guid, (const CHAR16 *)Name);
  if (SizeStatus != nullptr) *SizeStatus = Status;
  // Too small is the expected answer to a call without a buffer. Any other status, success
  // included, goes back to the caller with Out untouched.
  if (Status != EFI_BUFFER_TOO_SMALL || Size < sizeof(char16_t)) return Status;
  std::u16string Text(Size / sizeof(char16_t), u'\0');
  Status = Browser->BrowserCallback(Browser, &Size, (EFI_STRING)Text.data(), TRUE, Guid, (const CHAR16 *)Name);
  if (EFI_ERROR(Status)) return Status;
  // Cuts at the first NUL, so the terminator counted in Size does not become part of the string.
  Text.resize(Text.find(u'\0') == std::u16string::npos ? Text.size() : Text.find(u'\0'));
  *Out = Text;
  return EFI_SUCCESS;
}

}  // namespace

// The mode is the table index, so the order must follow the kFanMode constants. A mode outside the
// table gets full duty, 100.
uint8_t FanDutyOfMode(uint8_t Mode) {
  static const uint8_t kDuty[] = {30, 50, 90};
  return Mode < sizeof kDuty ? kDuty[Mode] : 100;
}

// Reads the first VALUE field only. VALUE=00003201 gives 01, 32, 00, 00 in hex: mode 1 (Standard)
// at byte 0 and duty 50 at byte 1. With an odd number of digits the leading one is dropped.
std::vector<uint8_t> ConfigValueBytes(const std::u16string &Config) {
  size_t At = Config.find(u"VALUE=");
  if (At == std::u16string::npos) return {};
  size_t Digits = At + 6, End = Digits;
  while (End < Config.size() && HexDigit(Config[End]) >= 0) End++;
  std::vector<uint8_t> Bytes;
  // From the last digit pair backwards: the first byte of the store.
  for (size_t I = End; I >= Digits + 2; I -= 2)
    Bytes.push_back((uint8_t)(HexDigit(Config[I - 2]) * 16 + HexDigit(Config[I - 1])));
  return Bytes;
}

// The hook captures this, so the object must stay at its address while callbacks can arrive; the
// deleted copy operations keep to that.
SendFormDriver::SendFormDriver() : Driver_(FanHubFormset()) {
  Driver_.Stores().OnCallback = [this](host::SimDriver &, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question,
                                       UINT8 Type, EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *Request) {
    return Callback(Action, Question, Type, Value, Request);
  };
}

EFI_STATUS SendFormDriver::Publish() {
  // A hub that was never set up starts from its standard settings, as the
  // driver writes them on its first start.
  EFI_RUNTIME_SERVICES *Rt = host::Current().RuntimeServices();
  std::u16string Name = kFanHubStoreName;
  EFI_GUID Guid = kFanHubStoreGuid;
  uint8_t Data[kFanHubStoreSize] = {kFanModeStandard, FanDutyOfMode(kFanModeStandard), 0, 0};
  UINTN Size = sizeof Data;
  // An existing variable overwrites the defaults in Data and is left as it is; only EFI_NOT_FOUND
  // leads to a write. Any other error, such as a variable larger than four bytes, ends Publish
  // before the forms appear.
  EFI_STATUS Status = Rt->GetVariable(Name.data(), &Guid, nullptr, &Size, Data);
  if (Status == EFI_NOT_FOUND)
    Status = Rt->SetVariable(Name.data(), &Guid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                             sizeof Data, Data);
  if (EFI_ERROR(Status)) return Status;
  // Must precede the help list, which is installed under this driver's handle.
  Status = Driver_.Publish();
  if (EFI_ERROR(Status)) return Status;
  hiitool::Bytes Help = hiitool::BuildStringPackageList(
      kFanHubHelpList, {{"en-US", 0, {{1, u"KVT Fan Hub firmware 1.2"}, {2, u"Fan headers: 6"}}}});
  Status = host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (const EFI_HII_PACKAGE_LIST_HEADER *)Help.data(),
                                               Driver_.Handle(), &Strings_);
  host::TraceLine("sendform", "fan hub published forms=%p help=%p status=0x%llx", (void *)Driver_.HiiHandle(),
                  (void *)Strings_, (unsigned long long)Status);
  return Status;
}

EFI_STATUS SendFormDriver::ShowForms(EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  EFI_FORM_BROWSER2_PROTOCOL *Browser = FormBrowser();
  if (Browser == nullptr) return EFI_NOT_FOUND;
  // The help texts first: the browser must skip a list without forms.
  EFI_HII_HANDLE Handles[] = {Strings_, Driver_.HiiHandle()};
  host::TraceLine("sendform", "fan hub calls SendForm with 2 handles");
  // The count must match the Handles array. No formset GUID or form id is given, so the choice of
  // the first form is left to the browser.
  EFI_STATUS Status = Browser->SendForm(Browser, Handles, 2, nullptr, 0, nullptr, ActionRequest);
  host::TraceLine("sendform", "fan hub SendForm returned 0x%llx", (unsigned long long)Status);
  return Status;
}

// Records an entry such as "changed 0x7101 2" for Turbo, or "open 0x7101" without a value for open
// and close. A null Value is recorded as 0.
EFI_STATUS SendFormDriver::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, UINT8 Type,
                                    EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *Request) {
  (void)Type;
  const char *Name = ActionName(Action);
  std::string Entry = Name != nullptr ? Name : "action" + std::to_string(Action);
  char Id[16];
  std::snprintf(Id, sizeof Id, " 0x%04x", Question);
  Entry += Id;
  uint8_t Byte = Value != nullptr ? Value->u8 : 0;
  if (Action != EFI_BROWSER_ACTION_FORM_OPEN && Action != EFI_BROWSER_ACTION_FORM_CLOSE)
    Entry += " " + std::to_string(Byte);
  // Recorded before the browser work below, so entries caused by that work come after this one.
  Callbacks_.push_back(Entry);
  host::TraceLine("sendform", "callback %s", Entry.c_str());
  // Waits for CHANGED, not CHANGING, because only then has the new mode been accepted.
  if (Action == EFI_BROWSER_ACTION_CHANGED && Question == kFanModeQuestion) {
    SetDutyThroughBrowser(Byte);
    if (Request != nullptr && ApplyOnChange) *Request = EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
  }
  return EFI_SUCCESS;
}

// Leaves Work_ as it was when there is no browser. Otherwise every step runs whatever the earlier
// ones returned, and each status is kept.
void SendFormDriver::SetDutyThroughBrowser(uint8_t Mode) {
  EFI_FORM_BROWSER2_PROTOCOL *Browser = FormBrowser();
  if (Browser == nullptr) return;
  BrowserWork W;
  W.Done = true;
  W.Retrieved = Retrieve(Browser, &kFanHubStoreGuid, kFanHubStoreName, &W.Before, &W.SizeStatus);
  W.BytesBefore = ConfigValueBytes(W.Before);
  char Block[40];
  // Names the duty byte alone, so mode and zero RPM are not rewritten. Turbo gives
  // OFFSET=1&WIDTH=1&VALUE=5A, as 90 is 5A in hex.
  std::snprintf(Block, sizeof Block, "OFFSET=1&WIDTH=1&VALUE=%02X", FanDutyOfMode(Mode));
  std::u16string Config(Block, Block + std::char_traits<char>::length(Block));
  // Bytes, not characters, with the terminator included: the 25 characters above make 52.
  UINTN Size = (Config.size() + 1) * sizeof(char16_t);
  W.Stored = Browser->BrowserCallback(Browser, &Size, (EFI_STRING)Config.data(), FALSE, &kFanHubStoreGuid,
                                      (const CHAR16 *)kFanHubStoreName);
  W.RetrievedAgain = Retrieve(Browser, nullptr, nullptr, &W.After);
  W.BytesAfter = ConfigValueBytes(W.After);
  // Showing the forms again from here is what a careless driver does.
  EFI_HII_HANDLE Handles[] = {Driver_.HiiHandle()};
  W.Nested = Browser->SendForm(Browser, Handles, 1, nullptr, 0, nullptr, nullptr);
  host::TraceLine("sendform", "fan hub browser work: retrieve 0x%llx store 0x%llx again 0x%llx nested SendForm 0x%llx",
                  (unsigned long long)W.Retrieved, (unsigned long long)W.Stored,
                  (unsigned long long)W.RetrievedAgain, (unsigned long long)W.Nested);
  // Stored only now, so Work() shows the previous results until the nested SendForm has returned.
  Work_ = W;
}

}  // namespace sim

// A board maker's driver that shows its own forms: the fan hub of the
// sample board, whose formset the firmware build never saw. It publishes its
// forms under its handle and its help texts in a second package list, and
// calls the Form Browser 2 protocol's SendForm with both HII handles, as a
// driver's configuration entry does.
//
// Its callback answers as such a driver does: it takes part in every action,
// and on CHANGED of the fan mode it sets the fan duty that goes with the
// mode through BrowserCallback (the browser's copy read, changed, read
// again), tries to show its forms once more from inside the callback (which
// the browser must refuse), and asks for FORM_APPLY. Every callback is
// recorded and written to the trace ("sendform" lines).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/forms/BoardDriver.h"
#include "efi/protocols/FormBrowser2.h"

namespace sim {

extern const EFI_GUID kFanHubFormsetGuid;
extern const EFI_GUID kFanHubStoreGuid;
constexpr const char16_t *kFanHubStoreName = u"FanHubSetup";
constexpr uint16_t kFanHubStoreSize = 4;
constexpr EFI_FORM_ID kFanHubForm = 0x7100;

// Its questions: the interactive fan mode (byte 0) and zero-RPM switch
// (byte 2), and the fan duty in percent (byte 1), which the driver sets.
constexpr EFI_QUESTION_ID kFanModeQuestion = 0x7101;
constexpr EFI_QUESTION_ID kFanDutyQuestion = 0x7102;
constexpr EFI_QUESTION_ID kZeroRpmQuestion = 0x7103;
constexpr uint8_t kFanModeSilent = 0, kFanModeStandard = 1, kFanModeTurbo = 2;
// The duty each mode sets.
uint8_t FanDutyOfMode(uint8_t Mode);

class SendFormDriver {
 public:
  SendFormDriver();
  SendFormDriver(const SendFormDriver &) = delete;
  SendFormDriver &operator=(const SendFormDriver &) = delete;

  // Installs the handle with its forms, then the help texts' package list.
  EFI_STATUS Publish();
  // SendForm of the platform's Form Browser 2 with the driver's two handles.
  EFI_STATUS ShowForms(EFI_BROWSER_ACTION_REQUEST *ActionRequest = nullptr);

  EFI_HANDLE Handle() const { return Driver_.Handle(); }
  EFI_HII_HANDLE FormsHandle() const { return Driver_.HiiHandle(); }
  EFI_HII_HANDLE StringsHandle() const { return Strings_; }

  // Whether CHANGED of the fan mode asks for FORM_APPLY (set before the call).
  bool ApplyOnChange = true;

  // Every callback: "open|close|retrieve|changing|changed|action<N> 0x<question> <value>",
  // the value being the low byte of the one the browser passed.
  const std::vector<std::string> &Callbacks() const { return Callbacks_; }

  // What the CHANGED of the fan mode did through the browser.
  struct BrowserWork {
    bool Done = false;
    EFI_STATUS SizeStatus = EFI_NOT_STARTED;   // RetrieveData with no room: EFI_BUFFER_TOO_SMALL
    EFI_STATUS Retrieved = EFI_NOT_STARTED;    // by the store's GUID and name
    EFI_STATUS Stored = EFI_NOT_STARTED;       // the duty byte alone
    EFI_STATUS RetrievedAgain = EFI_NOT_STARTED;  // the callback's own store (no GUID)
    std::u16string Before, After;              // the two configurations
    std::vector<uint8_t> BytesBefore, BytesAfter;  // their VALUE, as store bytes
    EFI_STATUS Nested = EFI_NOT_STARTED;       // SendForm from inside the callback
  };
  const BrowserWork &Work() const { return Work_; }

 private:
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                      EFI_BROWSER_ACTION_REQUEST *Request);
  void SetDutyThroughBrowser(uint8_t Mode);

  boardforms::BoardDriver Driver_;
  EFI_HII_HANDLE Strings_ = nullptr;
  std::vector<std::string> Callbacks_;
  BrowserWork Work_;
};

// The store bytes a block configuration's VALUE field carries (its hex
// digits are the bytes from the last to the first); empty without one.
std::vector<uint8_t> ConfigValueBytes(const std::u16string &Config);

}  // namespace sim

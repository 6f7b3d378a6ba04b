// A board driver on the simulated machine: a handle with a vendor device
// path and Config Access, and its package list in the HII database under
// that handle. ExtractConfig and RouteConfig serve the driver's stores from
// NVRAM (buffer and EFI stores are their UEFI variable; a name/value store
// keeps each value in a UEFI variable of the value's name), and every
// callback is recorded for the callback scenarios.
#pragma once
#include <memory>
#include <string>

#include "BoardForms.h"
#include "efi/protocols/HiiConfigAccess.h"
#include "hii/SimDriver.h"

namespace boardforms {

class BoardDriver {
 public:
  explicit BoardDriver(FormsetSpec Form);
  ~BoardDriver();
  BoardDriver(const BoardDriver &) = delete;
  BoardDriver &operator=(const BoardDriver &) = delete;

  // Installs the handle (once) and registers the package list.
  EFI_STATUS Publish();
  // Removes the package list and uninstalls the handle's protocols.
  void Unpublish();
  // Drops the firmware objects without touching them (the machine is gone).
  void Forget();

  const FormsetSpec &Form() const { return Spec_; }
  EFI_HANDLE Handle() const { return Handle_; }
  EFI_HII_HANDLE HiiHandle() const { return HiiHandle_; }
  const EFI_DEVICE_PATH_PROTOCOL *DevicePath() const { return Stores_.DevicePath(); }
  EFI_HII_CONFIG_ACCESS_PROTOCOL *ConfigAccess() { return &Access_; }

  // The store logic and its records: Calls (every callback), Extracts,
  // Routes, and the OnCallback / OnExtract / OnRoute hooks.
  host::SimDriver &Stores() { return Stores_; }

  // The configuration entry points behind the protocol.
  EFI_STATUS Extract(const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results);
  EFI_STATUS Route(const CHAR16 *Configuration, EFI_STRING *Progress);
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                      EFI_BROWSER_ACTION_REQUEST *ActionRequest);

 private:
  void LoadNameValues();
  EFI_STATUS SaveNameValues();

  FormsetSpec Spec_;
  host::SimDriver Stores_;
  EFI_HII_CONFIG_ACCESS_PROTOCOL Access_;
  EFI_HANDLE Handle_ = nullptr;
  EFI_HII_HANDLE HiiHandle_ = nullptr;
  uint64_t Generation_ = 0;
};

// Publishes one driver per formset of the variant on the current machine;
// the drivers installed before are unpublished first when they are on this
// machine, else forgotten. Returns the first failure (the drivers published
// before it stay).
EFI_STATUS InstallBoardFormDrivers(const BoardVariant &V = {});
// The drivers InstallBoardFormDrivers published, in order.
const std::vector<std::unique_ptr<BoardDriver>> &BoardFormDrivers();
BoardDriver *FindBoardFormDriver(const std::string &Name);
// Forgets the drivers without touching the firmware (for the end of a boot).
void ForgetBoardFormDrivers();

}  // namespace boardforms

// Component Name and Component Name 2 for simulated drivers: names of the
// driver and of its controllers and children, per language, installed on a
// driver's handle. Tests and the simulator's board use it.
#pragma once
#include <map>
#include <string>
#include <tuple>

#include "efi/Efi.h"
#include "efi/protocols/ComponentName.h"
#include "efi/protocols/ComponentName2.h"

namespace host {

class ComponentNameProvider {
 public:
  ComponentNameProvider();
  // Uninstalls what it installed when its machine still runs.
  ~ComponentNameProvider();
  ComponentNameProvider(const ComponentNameProvider &) = delete;
  ComponentNameProvider &operator=(const ComponentNameProvider &) = delete;

  // Names by language code as the caller passes it ("en-US" for Component
  // Name 2, "eng" for Component Name); codes compare exactly.
  void SetDriverName(const std::string &Language, const std::u16string &Name);
  // Child NULL names the controller itself.
  void SetControllerName(EFI_HANDLE Controller, EFI_HANDLE Child, const std::string &Language,
                         const std::u16string &Name);

  // Installs Component Name 2 with a ";"-separated list ("en-US;fr-FR"), or
  // Component Name with a run of three-letter codes ("engfra"), on Handle.
  // A language outside the list is refused with EFI_UNSUPPORTED.
  EFI_STATUS InstallComponentName2(EFI_HANDLE Handle, const std::string &SupportedLanguages);
  EFI_STATUS InstallComponentName(EFI_HANDLE Handle, const std::string &SupportedLanguages);
  // Removes both from their handle; nothing when they are not installed.
  void Uninstall();

  EFI_COMPONENT_NAME2_PROTOCOL *ComponentName2() { return &Name2_.Protocol; }
  EFI_COMPONENT_NAME_PROTOCOL *ComponentName() { return &Name1_.Protocol; }

  // How many GetControllerName calls either protocol took.
  unsigned ControllerNameCalls = 0;

  // The protocol first, so that This finds the provider.
  struct Name2Record {
    EFI_COMPONENT_NAME2_PROTOCOL Protocol;
    ComponentNameProvider *Owner;
  };
  struct Name1Record {
    EFI_COMPONENT_NAME_PROTOCOL Protocol;
    ComponentNameProvider *Owner;
  };

  EFI_STATUS DriverName(const std::string &List, bool Iso639, const CHAR8 *Language, CHAR16 **Name);
  EFI_STATUS ControllerName(const std::string &List, bool Iso639, EFI_HANDLE Controller, EFI_HANDLE Child,
                            const CHAR8 *Language, CHAR16 **Name);

 private:
  Name2Record Name2_{};
  Name1Record Name1_{};
  std::string Languages2_, Languages1_;
  EFI_HANDLE Handle2_ = nullptr, Handle1_ = nullptr;
  uint64_t MachineSerial_ = 0;
  std::map<std::string, std::u16string> DriverNames_;
  std::map<std::tuple<EFI_HANDLE, EFI_HANDLE, std::string>, std::u16string> ControllerNames_;
};

// Whether Language is one of the list's codes: ";"-separated tags, or
// three-letter codes one after another when Iso639 is set.
bool LanguageInList(const std::string &List, const std::string &Language, bool Iso639);

}  // namespace host

// The sample board's storage controller driver as Driver Health shows it:
// the simulator's demonstration provider (host::InstallDemoDriverHealth),
// whose first controller is in Repair Required and, once repaired, in
// Configuration Required with the driver's configuration form, and whose
// second controller is in Reboot Required; and that form, a formset the
// firmware build never saw, published by a board driver of its own.
#pragma once
#include <memory>

#include "board/forms/BoardDriver.h"
#include "core/DriverHealthProvider.h"

namespace sim {

extern const EFI_GUID kStorageConfigFormsetGuid;
constexpr EFI_FORM_ID kStorageConfigForm = 0x7200;
// The message both controllers report, a string of the form's package list.
constexpr const char16_t *kStorageHealthMessage = u"The RAID array was rebuilt; check its settings.";

struct BoardDriverHealth {
  std::unique_ptr<boardforms::BoardDriver> Forms;  // the configuration form
  host::DemoDriverHealth Health;
  EFI_STRING_ID MessageId = 0;
};

// Publishes the form and installs the health driver on the current machine.
// The first failure's status; what was installed before it stays in *Out.
EFI_STATUS InstallBoardDriverHealth(BoardDriverHealth *Out);

}  // namespace sim

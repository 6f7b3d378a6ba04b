// The setup engine of this boot's copy of the setup driver, as the graphical
// front end reaches it. The simulator's setup scenarios play a session in
// place of the graphical setup when they exercise the engine on its own, and
// call the routines the front end and its pages call (value changes, driver
// health lines, a widget's report). The driver is a shared object of its own;
// its routines and tables come from its link table.
//
//   sim::SetupEngine E;
//   if (!sim::BindSetupEngine(&E, &Error)) ...
//   sim::PlaySetupSession(E, [&] { return E.ChangeValue(Control, &New, 1); });
//   ... a driver's SendForm, or setup entered from the boot manager ...
//   sim::ForgetSetupSession();  // once the boot is over
#pragma once
#include <functional>
#include <string>

#include "driver/host/LinkTable.h"

namespace sim {

struct SetupEngine {
  const DRIVER_LINK_TABLE *Link = nullptr;

  // The number of pages of the current tables (0 without a page list).
  uint32_t PageCount() const;
  // The first page of the package list's formset with that form id, -1 when none.
  int FindPage(EFI_HII_HANDLE Handle, uint16_t FormId) const;
  // The control of the package list's question, nullptr when none.
  CONTROL_INFO *FindControl(EFI_HII_HANDLE Handle, EFI_QUESTION_ID Question) const;
  // The listing of the current tables (board/forms/FormPageListing.h).
  std::string PageListing() const;
  // A user's change of the control's value on its page: the page becomes
  // current, as the screen that shows it makes it, then ScriptedValueChange.
  EFI_STATUS ChangeValue(CONTROL_INFO *Control, const void *Value, uint64_t Width) const;
};

// Binds E to the setup driver loaded for this boot. False, with the reason
// in *Error, when the driver is not loaded or its link table does not fit.
bool BindSetupEngine(SetupEngine *E, std::string *Error);

// Makes setup, entered from the handshake or SendForm, a scripted session in
// place of the graphical setup: the entry of setup's data, Script (what a
// user would do between setup's start and its end), and the end of setup. An
// empty function puts the graphical setup back. The function is kept until
// it is replaced.
void PlaySetupSession(const SetupEngine &E, std::function<EFI_STATUS()> Script);
// Drops the kept script without touching the driver (once its boot is over).
void ForgetSetupSession();

}  // namespace sim

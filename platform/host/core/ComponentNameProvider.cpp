/*
 * Supplies driver and controller names through the old and the new component name protocols, both
 * backed by the same name maps. A call enters through a static entry, which finds the owning
 * provider from the interface pointer, checks the language against that interface's list and then
 * looks the name up. Names are set at any time, while installing and uninstalling are tracked
 * separately for each protocol. The machine's serial is kept so that handles of an earlier machine
 * are never touched.
 */
#include "core/ComponentNameProvider.h"

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"

namespace host {
namespace {

EFI_GUID gName2Guid = EFI_COMPONENT_NAME2_PROTOCOL_GUID;
EFI_GUID gName1Guid = EFI_COMPONENT_NAME_PROTOCOL_GUID;

// The entries of both protocols; Record is the instance that starts with the
// protocol, Iso639 whether the protocol speaks ISO 639-2 codes (the old one).
template <class Protocol, class Record, bool Iso639> struct NameEntries {
  static ComponentNameProvider *Owner(Protocol *This) {
    // The cast relies on the protocol being the first member of its record, so that both share one
    // address.
    return This == nullptr ? nullptr : ((Record *)This)->Owner;
  }
  static EFI_STATUS EFIAPI GetDriverName(Protocol *This, CHAR8 *Language, CHAR16 **DriverName) {
    ComponentNameProvider *P = Owner(This);
    if (P == nullptr) return EFI_INVALID_PARAMETER;
    // The list is read from the interface at each call. Null is replaced first, since a
    // std::string must not be built from it.
    return P->DriverName(This->SupportedLanguages ? This->SupportedLanguages : "", Iso639, Language, DriverName);
  }
  static EFI_STATUS EFIAPI GetControllerName(Protocol *This, EFI_HANDLE Controller, EFI_HANDLE Child,
                                             CHAR8 *Language, CHAR16 **ControllerName) {
    ComponentNameProvider *P = Owner(This);
    if (P == nullptr) return EFI_INVALID_PARAMETER;
    return P->ControllerName(This->SupportedLanguages ? This->SupportedLanguages : "", Iso639, Controller, Child,
                             Language, ControllerName);
  }
};
using Name2Entries = NameEntries<EFI_COMPONENT_NAME2_PROTOCOL, ComponentNameProvider::Name2Record, false>;
using Name1Entries = NameEntries<EFI_COMPONENT_NAME_PROTOCOL, ComponentNameProvider::Name1Record, true>;

// Serial 0 means nothing was installed yet. HaveMachine is asked before Current, which needs a
// machine.
bool SameMachine(uint64_t Serial) { return Serial != 0 && HaveMachine() && Current().Serial() == Serial; }

}  // namespace

bool LanguageInList(const std::string &List, const std::string &Language, bool Iso639) {
  // Without this test an empty language would match the empty entry in a list such as "en;;fr".
  if (Language.empty()) return false;
  if (Iso639) {
    if (Language.size() != 3) return false;
    // Steps by whole codes, so "engfra" holds "eng" and "fra" but not "gfr". One or two characters
    // left over at the end are ignored.
    for (size_t K = 0; K + 3 <= List.size(); K += 3)
      if (List.compare(K, 3, Language) == 0) return true;
    return false;
  }
  // Compares whole entries, with case: in "en;fr-FR" the entries span 0 to 2 and 3 to 8, and "fr"
  // matches neither. After the last entry Start becomes the size plus one, which ends the loop.
  for (size_t Start = 0; Start <= List.size();) {
    size_t End = List.find(';', Start);
    if (End == std::string::npos) End = List.size();
    if (List.compare(Start, End - Start, Language) == 0) return true;
    Start = End + 1;
  }
  return false;
}

// Both records store this, so the provider must stay at its address while either protocol is
// installed. The language lists stay null until an install sets them.
ComponentNameProvider::ComponentNameProvider() {
  Name2_.Protocol = {Name2Entries::GetDriverName, Name2Entries::GetControllerName, nullptr};
  Name2_.Owner = this;
  Name1_.Protocol = {Name1Entries::GetDriverName, Name1Entries::GetControllerName, nullptr};
  Name1_.Owner = this;
}

ComponentNameProvider::~ComponentNameProvider() { Uninstall(); }

void ComponentNameProvider::SetDriverName(const std::string &Language, const std::u16string &Name) {
  // Setting a language again replaces its name, after which a pointer handed out for the old one
  // must no longer be used.
  DriverNames_[Language] = Name;
}

void ComponentNameProvider::SetControllerName(EFI_HANDLE Controller, EFI_HANDLE Child, const std::string &Language,
                                              const std::u16string &Name) {
  // All three parts form the key, so a controller's own name, stored with a null Child, is
  // separate from the names of its children.
  ControllerNames_[{Controller, Child, Language}] = Name;
}

EFI_STATUS ComponentNameProvider::InstallComponentName2(EFI_HANDLE Handle, const std::string &SupportedLanguages) {
  // A handle that is set marks the protocol as installed; Uninstall must clear it before another
  // install.
  if (Handle2_ != nullptr) return EFI_ALREADY_STARTED;
  RegisterGuidName(gName2Guid, "ComponentName2");
  // The interface points into this member's buffer, so the list must be kept here and not changed
  // while the protocol is installed.
  Languages2_ = SupportedLanguages;
  Name2_.Protocol.SupportedLanguages = Languages2_.data();
  EFI_HANDLE H = Handle;
  EFI_STATUS Status =
      Current().BootServices()->InstallProtocolInterface(&H, &gName2Guid, EFI_NATIVE_INTERFACE, &Name2_.Protocol);
  // The handle is still null here, so a failed install can simply be tried again.
  if (EFI_ERROR(Status)) return Status;
  Handle2_ = H;
  MachineSerial_ = Current().Serial();
  return EFI_SUCCESS;
}

EFI_STATUS ComponentNameProvider::InstallComponentName(EFI_HANDLE Handle, const std::string &SupportedLanguages) {
  // Checked apart from the newer protocol, so both can be installed together, on one handle or on
  // two.
  if (Handle1_ != nullptr) return EFI_ALREADY_STARTED;
  RegisterGuidName(gName1Guid, "ComponentName");
  Languages1_ = SupportedLanguages;
  Name1_.Protocol.SupportedLanguages = Languages1_.data();
  EFI_HANDLE H = Handle;
  EFI_STATUS Status =
      Current().BootServices()->InstallProtocolInterface(&H, &gName1Guid, EFI_NATIVE_INTERFACE, &Name1_.Protocol);
  if (EFI_ERROR(Status)) return Status;
  Handle1_ = H;
  MachineSerial_ = Current().Serial();
  return EFI_SUCCESS;
}

void ComponentNameProvider::Uninstall() {
  // After a change of machine the old handles mean nothing, so they are only forgotten. On the
  // same machine each is still checked, as the handle may have gone in the meantime.
  if (SameMachine(MachineSerial_)) {
    if (Handle2_ != nullptr && IsValidHandle(Handle2_))
      Current().BootServices()->UninstallProtocolInterface(Handle2_, &gName2Guid, &Name2_.Protocol);
    if (Handle1_ != nullptr && IsValidHandle(Handle1_))
      Current().BootServices()->UninstallProtocolInterface(Handle1_, &gName1Guid, &Name1_.Protocol);
  }
  // Cleared whatever happened above, which makes a second call harmless and lets the provider be
  // installed again.
  Handle2_ = Handle1_ = nullptr;
}

EFI_STATUS ComponentNameProvider::DriverName(const std::string &List, bool Iso639, const CHAR8 *Language,
                                             CHAR16 **Name) {
  if (Language == nullptr || Name == nullptr) return EFI_INVALID_PARAMETER;
  std::string Code((const char *)Language);
  // A name is given only when the language is both in the interface's list and in the map; one
  // without the other is unsupported. *Name is written on success alone and points into the map,
  // so the caller must not free it.
  if (!LanguageInList(List, Code, Iso639)) return EFI_UNSUPPORTED;
  auto It = DriverNames_.find(Code);
  if (It == DriverNames_.end()) return EFI_UNSUPPORTED;
  *Name = (CHAR16 *)It->second.c_str();
  return EFI_SUCCESS;
}

EFI_STATUS ComponentNameProvider::ControllerName(const std::string &List, bool Iso639, EFI_HANDLE Controller,
                                                 EFI_HANDLE Child, const CHAR8 *Language, CHAR16 **Name) {
  // Counted before the checks, so refused calls count too.
  ControllerNameCalls++;
  if (Controller == nullptr || Language == nullptr || Name == nullptr) return EFI_INVALID_PARAMETER;
  std::string Code((const char *)Language);
  if (!LanguageInList(List, Code, Iso639)) return EFI_UNSUPPORTED;
  // Only an exact match will do: a child without a name of its own does not fall back to its
  // controller's.
  auto It = ControllerNames_.find({Controller, Child, Code});
  if (It == ControllerNames_.end()) return EFI_UNSUPPORTED;
  *Name = (CHAR16 *)It->second.c_str();
  return EFI_SUCCESS;
}

}  // namespace host

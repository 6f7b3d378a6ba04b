/*
 * Answers a POST-screen protocol with configured results and keeps a log of the calls it receives.
 * The members share one global state: they append their name and raw arguments through Record,
 * then return a status or value from the stored configuration. Installing fills the member table,
 * copies the configuration and publishes the table on a new handle. Whether an earlier
 * installation still counts is decided by asking the current machine's handle database, not by the
 * flag alone.
 */
#include "console/PostOverride.h"

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

EFI_GUID gPostOverrideGuid = POST_OVERRIDE_PROTOCOL_GUID;

// The address of Protocol is what gets published and later compared, so this state has to stay in
// one place while an override is installed. Installed can still be true after the machine it was
// installed in has gone.
struct OverrideState {
  bool Installed = false;
  EFI_HANDLE Handle = nullptr;
  POST_OVERRIDE_PROTOCOL Protocol{};
  PostOverrideConfig Config;
  std::vector<PostOverrideCall> Calls;
};

OverrideState gOverride;

// Widens a pointer to the integer form kept in Args. Just the address is logged, so what it
// pointed to may have changed or gone by the time a test reads the log.
uint64_t A(const void *P) { return (uint64_t)(uintptr_t)P; }

// Copies the text at once, so the log does not depend on the caller's buffer staying alive. Member
// has to be spelled as tests look it up, because PostOverrideCallsOf compares the whole name.
void Record(const char *Member, std::vector<uint64_t> Args, const CHAR16 *Text = nullptr) {
  PostOverrideCall Call{Member, std::move(Args), {}};
  if (Text != nullptr) Call.Text = (const char16_t *)Text;
  TraceLine("override", "%s", Member);
  gOverride.Calls.push_back(std::move(Call));
}

// Title is the text kept in the log; Message is recorded by address alone. Choice is written
// whatever BoxStatus is, so a configured error still comes with a choice.
EFI_STATUS EFIAPI MessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 BoxType, UINT8 *Choice) {
  Record("MessageBox", {A(Title), A(Message), BoxType, A(Choice)}, Title);
  if (Choice != nullptr) *Choice = gOverride.Config.Choice;
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI InitProgressBar(UINTN X, UINTN Y, UINTN Width, UINTN Height, UINTN Steps) {
  Record("InitProgressBar", {X, Y, Width, Height, Steps});
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI AdvanceProgressBar(VOID) {
  Record("AdvanceProgressBar", {});
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI TimedInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN Timeout, EFI_EVENT *Event) {
  Record("TimedInfoBox", {A(Title), A(Message), Timeout, A(Event)}, Title);
  return gOverride.Config.BoxStatus;
}

// The title and help arrive as numeric ids, so the logged call has an empty Text.
EFI_STATUS EFIAPI Menu(EFI_HII_HANDLE Hii, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items, UINTN Count,
                       UINT16 *Selected) {
  Record("Menu", {A(Hii), TitleId, HelpId, A(Items), Count, A(Selected)});
  if (Selected != nullptr) *Selected = gOverride.Config.Selected;
  return gOverride.Config.BoxStatus;
}

// Key is logged but not written, so after the call the caller finds its own earlier contents
// there.
EFI_STATUS EFIAPI OptionBox(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 ColourKind, UINT8 BoxType,
                            UINT16 *ButtonIds, UINTN ButtonCount, POST_HOT_KEY *HotKeys, UINTN HotKeyCount,
                            UINT8 *Choice, POST_HOT_KEY *Key) {
  Record("OptionBox",
         {A(Title), A(Message), A(Legend), ColourKind, BoxType, A(ButtonIds), ButtonCount, A(HotKeys), HotKeyCount,
          A(Choice), A(Key)},
         Title);
  if (Choice != nullptr) *Choice = gOverride.Config.Choice;
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI ProgressBox(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                              VOID **Box, POST_HOT_KEY *Key) {
  Record("ProgressBox", {Operation, A(Title), A(Message), A(Legend), Value, A(Box), A(Key)}, Title);
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI TextFieldsBox(EFI_HII_HANDLE Hii, UINT16 TitleId, POST_TEXT_FIELD *Fields, UINT16 Count,
                                POST_TEXT_FILTER Filter) {
  Record("TextFieldsBox", {A(Hii), TitleId, A(Fields), Count, A((const void *)Filter)});
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI PasswordInput(VOID *A1, VOID *A2, VOID *A3) {
  Record("PasswordInput", {A(A1), A(A2), A(A3)});
  return gOverride.Config.BoxStatus;
}
EFI_STATUS EFIAPI PasswordBox(VOID *A1, VOID *A2, VOID *A3) {
  Record("PasswordBox", {A(A1), A(A2), A(A3)});
  return gOverride.Config.BoxStatus;
}
EFI_STATUS EFIAPI PasswordBoxRemove(VOID *A1, VOID *A2, VOID *A3) {
  Record("PasswordBoxRemove", {A(A1), A(A2), A(A3)});
  return gOverride.Config.BoxStatus;
}

EFI_STATUS EFIAPI Initialise(EFI_HANDLE Image, EFI_SYSTEM_TABLE *Table) {
  Record("Initialise", {A(Image), A(Table)});
  return gOverride.Config.InitialiseStatus;
}

EFI_STATUS EFIAPI ShareData(UINTN Item, UINT8 Flag, VOID *First, VOID *Second) {
  Record("ShareData", {Item, Flag, A(First), A(Second)});
  // With FailShareItem 3, item 3 answers ShareItemFailure and item 4 falls through to
  // ShareDataStatus. The default of -1 matches no ordinary item number.
  if ((int64_t)Item == gOverride.Config.FailShareItem) return gOverride.Config.ShareItemFailure;
  return gOverride.Config.ShareDataStatus;
}

// Returns the configured access level itself, not a status, and leaves Attempts as the caller set
// it.
UINT32 EFIAPI CheckPassword(UINTN Stage, UINT32 *Attempts, VOID *Reserved) {
  Record("CheckPassword", {Stage, A(Attempts), A(Reserved)});
  return gOverride.Config.AccessLevel;
}

// Fills two slots of the member table; calls to it leave no trace in the log.
EFI_STATUS EFIAPI Unused(VOID) { return EFI_UNSUPPORTED; }

// The flag can outlive its machine, so the handle is checked first and then the interface found on
// it is compared with ours. A handle that now carries another override therefore does not count.
bool InstalledInCurrentMachine() {
  if (!gOverride.Installed || !HaveMachine() || !IsValidHandle(gOverride.Handle)) return false;
  VOID *Interface = nullptr;
  EFI_STATUS Status = Current().BootServices()->HandleProtocol(gOverride.Handle, &gPostOverrideGuid, &Interface);
  return !EFI_ERROR(Status) && Interface == &gOverride.Protocol;
}

// Config and Protocol keep their old contents; InstallPostOverride overwrites both.
void Forget() {
  gOverride.Installed = false;
  gOverride.Handle = nullptr;
  gOverride.Calls.clear();
}

}  // namespace

EFI_HANDLE InstallPostOverride(const PostOverrideConfig &Config) {
  if (InstalledInCurrentMachine() && EFI_ERROR(UninstallPostOverride())) return nullptr;
  Forget();
  RegisterGuidName(gPostOverrideGuid, "PostOverride");
  gOverride.Config = Config;
  // The initialisers are positional, so their order has to match the member order of the protocol
  // structure.
  gOverride.Protocol = {MessageBox,  InitProgressBar, AdvanceProgressBar, Unused,        TimedInfoBox,  Menu,
                        OptionBox,   ProgressBox,     TextFieldsBox,      PasswordInput, PasswordBox,   PasswordBoxRemove,
                        Initialise,  Unused,          ShareData,          CheckPassword};
  // Set before the protocol is published, so a callback run by its arrival already gets the
  // interface from PostOverrideInterface.
  gOverride.Installed = true;
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = Current().BootServices()->InstallMultipleProtocolInterfaces(&Handle, &gPostOverrideGuid,
                                                                                  &gOverride.Protocol, nullptr);
  if (EFI_ERROR(Status)) {
    Forget();
    return nullptr;
  }
  gOverride.Handle = Handle;
  return Handle;
}

// If the machine has gone there is nothing to remove from it and just the state is reset. If the
// firmware refuses the removal, the override stays installed with its log intact. Success empties
// the log, so read the calls first.
EFI_STATUS UninstallPostOverride() {
  if (!gOverride.Installed) return EFI_NOT_FOUND;
  if (InstalledInCurrentMachine()) {
    EFI_STATUS Status = Current().BootServices()->UninstallMultipleProtocolInterfaces(
        gOverride.Handle, &gPostOverrideGuid, &gOverride.Protocol, nullptr);
    if (EFI_ERROR(Status)) return Status;
  }
  Forget();
  return EFI_SUCCESS;
}

POST_OVERRIDE_PROTOCOL *PostOverrideInterface() { return gOverride.Installed ? &gOverride.Protocol : nullptr; }

// This is the live log: a further call may move its elements, and uninstalling empties it.
// PostOverrideCallsOf returns copies instead.
const std::vector<PostOverrideCall> &PostOverrideCalls() { return gOverride.Calls; }
void ClearPostOverrideCalls() { gOverride.Calls.clear(); }

std::vector<PostOverrideCall> PostOverrideCallsOf(const std::string &Member) {
  std::vector<PostOverrideCall> Out;
  for (const PostOverrideCall &C : gOverride.Calls)
    if (C.Member == Member) Out.push_back(C);
  return Out;
}

}  // namespace host

// The Boot page (the boot time-out is the UEFI global Timeout variable; the
// board's own boot settings an EFI variable of its own) and the Security page
// (the setup passwords and the secure-boot settings in a buffer store).
#include "FormsetKit.h"

namespace boardforms {

const EFI_GUID kBootFormsetGuid = {0x7DAB6E43, 0x9F5C, 0x403B, {0x88, 0xE4, 0xB3, 0xF2, 0xD5, 0xA9, 0x0A, 0x67}};
const EFI_GUID kSecurityFormsetGuid = {0x8EBC7F54, 0xA06D, 0x414C, {0x99, 0xF5, 0xC4, 0xA3, 0xE6, 0xBA, 0x1B, 0x78}};

namespace kit {
namespace {

const EFI_GUID kBootVendor = {0x3A61B0C7, 0x52D8, 0x4E0F, {0xB4, 0x19, 0x6C, 0x80, 0xD2, 0x47, 0xA5, 0x1E}};
const EFI_GUID kSecurityVendor = {0x4B72C1D8, 0x63E9, 0x4F10, {0xC5, 0x2A, 0x7D, 0x91, 0xE3, 0x58, 0xB6, 0x2F}};
const EFI_GUID kBootStore = {0xE412D5BA, 0x06C3, 0x4DA2, {0xBF, 0x5B, 0x2A, 0x09, 0x4C, 0x10, 0x71, 0xDE}};
const EFI_GUID kSecurityStore = {0xF523E6CB, 0x17D4, 0x4EB3, {0x80, 0x6C, 0x3B, 0x1A, 0x5D, 0x21, 0x82, 0xEF}};
const EFI_GUID kGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;
const EFI_GUID kPasswordVariable = {0xC811FA38, 0x42C8, 0x4579, {0xA9, 0xBB, 0x60, 0xE9, 0x4E, 0xDD, 0xFB, 0x34}};
constexpr EFI_VARSTORE_ID kPasswordStore = 5;
constexpr uint16_t kPasswordVariableSize = 81;

constexpr uint16_t kBootStoreSize = 16, kSecurityStoreSize = 96;
constexpr EFI_FORM_ID kBootForm = 0x3000, kCsmForm = 0x3001, kDeleteBootForm = 0x3002, kDeleteDriverForm = 0x3003;
// The deletion lists' choices: the setup variables at 9 and 25 (the engine
// acts on their changes); the driver keeps what a save routes to it.
const EFI_GUID kSetupSlotGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
constexpr EFI_VARSTORE_ID kBootDeletionStore = 5, kDriverDeletionStore = 6;
constexpr uint16_t kNoOptionChosen = 0xFFFF;
constexpr EFI_FORM_ID kSecurityForm = 0x4000, kSecureBootForm = 0x4001;
constexpr EFI_QUESTION_ID kLaunchCsm = 0x3101, kSecureBoot = 0x4101;

void BootForm(IfrBuilder &B, Strings &S) {
  B.Form(kBootForm, S(u"Boot"));
  B.Subtitle(S(u"Boot Configuration"), 0);
  B.Numeric(Question(S, u"Setup Prompt Timeout", u"Seconds to wait for the setup hot key (65535: wait for ever).",
                     0x3001, kGlobalStore, 0),
            EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 0, 65535, 1, Scope::Open)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::U16(5))
      .End();
  OneOfU8(B, S, Question(S, u"Bootup NumLock State", u"The NumLock state after start.", 0x3002, kOwnStore, 0),
          {{u"On", 1}, {u"Off", 0}}, 1);
  B.Checkbox(Question(S, u"Quiet Boot", u"Shows the board's logo instead of the POST messages.", 0x3003, kOwnStore, 1),
             EFI_IFR_CHECKBOX_DEFAULT);
  EnableDisable(B, S,
                Question(S, u"Fast Boot", u"Skips the devices that the boot does not need.", 0x3004, kOwnStore, 2,
                         EFI_IFR_FLAG_RESET_REQUIRED),
                0);
  B.Subtitle(S(u""), 0);
  B.OrderedList(Question(S, u"Boot Option Priorities", u"The order in which the boot devices are tried.", 0x3005,
                         kOwnStore, 4),
                4, EFI_IFR_UNIQUE_SET)
      .Option(S(u"UEFI OS"), 0, IfrValue::U8(1))
      .Option(S(u"USB Drive"), 0, IfrValue::U8(2))
      .Option(S(u"Network"), 0, IfrValue::U8(3))
      .Option(S(u"CD/DVD Drive"), 0, IfrValue::U8(4))
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::Buffer({1, 2, 3, 4}))
      .End();
  B.Ref(Question(S, u"CSM Configuration", u"The compatibility support module.", 0x3006), kCsmForm);
  B.Ref(Question(S, u"Delete Boot Option", u"Removes a boot option.", 0x3007), kDeleteBootForm);
  B.Ref(Question(S, u"Delete Driver Option", u"Removes a driver option.", 0x3008), kDeleteDriverForm);
  B.End();
}

struct OptionChoice {
  const char16_t *Name;
  uint16_t Number;
};

// A deletion list: its first entry chooses nothing, each other one names an
// option by its number. A board's boot driver lists the options it knows of;
// the sample board's lists are fixed: its own boot option and the USB stick,
// and the RAID card's driver.
void DeletionForm(IfrBuilder &B, Strings &S, EFI_FORM_ID Form, const char16_t *Title, EFI_QUESTION_ID Id,
                  EFI_VARSTORE_ID Store, std::initializer_list<OptionChoice> Options) {
  B.Form(Form, S(Title));
  B.OneOf(Question(S, Title, u"Choose the option to remove; the removal is kept when setup saves.", Id, Store, 0),
          EFI_IFR_NUMERIC_SIZE_2);
  B.Option(S(u"Select one to Delete"), EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG,
           IfrValue::U16(kNoOptionChosen));
  for (const OptionChoice &O : Options) B.Option(S(O.Name), 0, IfrValue::U16(O.Number));
  B.End();
  B.End();
}

void CsmForm(IfrBuilder &B, Strings &S) {
  B.Form(kCsmForm, S(u"CSM Configuration"));
  EnableDisable(B, S,
                Question(S, u"Launch CSM", u"Starts the compatibility support module for legacy operating systems.",
                         kLaunchCsm, kOwnStore, 8, EFI_IFR_FLAG_RESET_REQUIRED),
                0);
  B.SuppressIf().EqIdVal(kLaunchCsm, 0);
  OneOfU8(B, S, Question(S, u"Boot Device Control", u"Which boot devices the CSM starts.", 0x3102, kOwnStore, 9),
          {{u"UEFI and Legacy", 0}, {u"UEFI Only", 1}, {u"Legacy Only", 2}}, 0);
  B.End();
  B.End();
}

void SecurityForm(IfrBuilder &B, Strings &S) {
  B.Form(kSecurityForm, S(u"Security"));
  B.Subtitle(S(u"Password Description"), 0, 0, Scope::Open);
  B.Text(S(u"The administrator password guards setup; the user password guards the boot."), 0);
  B.Text(S(u"A password has 6 to 20 characters."), 0);
  B.End();
  // The passwords live in the firmware's password variable, which keeps
  // them only in their salted one-way form (user 0-39, administrator 40-79).
  B.Password(Question(S, u"Administrator Password", u"Sets the administrator password.", 0x4001, kPasswordStore, 40),
             6, 20);
  B.Password(Question(S, u"User Password", u"Sets the user password.", 0x4002, kPasswordStore, 0), 6, 20);
  B.Ref(Question(S, u"Secure Boot", u"Secure boot keys and mode.", 0x4003), kSecureBootForm);
  B.End();
}

void SecureBootForm(IfrBuilder &B, Strings &S) {
  B.Form(kSecureBootForm, S(u"Secure Boot"));
  B.Checkbox(Question(S, u"Secure Boot", u"Starts only images signed with an enrolled key.", kSecureBoot, kOwnStore,
                      80, EFI_IFR_FLAG_CALLBACK | EFI_IFR_FLAG_RESET_REQUIRED),
             0);
  B.GrayOutIf().EqIdVal(kSecureBoot, 0);
  OneOfU8(B, S, Question(S, u"Secure Boot Mode", u"Standard keys or keys of your own.", 0x4102, kOwnStore, 81),
          {{u"Standard", 0}, {u"Custom", 1}}, 0);
  B.Action(Question(S, u"Restore Factory Keys", u"Enrolls the keys the board shipped with.", 0x4103, 0, 0,
                    EFI_IFR_FLAG_CALLBACK));
  B.End();
  EnableDisable(B, S, Question(S, u"Firmware TPM", u"The TPM of the processor.", 0x4104, kOwnStore, 82), 1);
  B.End();
}

}  // namespace

FormsetSpec BootFormset() {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kBootFormsetGuid, u"Boot", u"Boot devices and their order.", 0x02);
  B.VarStoreEfi(kOwnStore, kBootStore, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, kBootStoreSize,
                "BootSetup");
  B.VarStoreEfi(kGlobalStore, kGlobalVariable,
                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, 2,
                "Timeout");
  B.VarStore(kSetupSlotGuid, kBootDeletionStore, 2, "SetupSlot9");
  B.VarStore(kSetupSlotGuid, kDriverDeletionStore, 2, "SetupSlot25");
  BootForm(B, S);
  CsmForm(B, S);
  DeletionForm(B, S, kDeleteBootForm, u"Delete Boot Option", 0x3201, kBootDeletionStore,
               {{u"UEFI OS", 0x0000}, {u"USB stick", 0x0002}});
  DeletionForm(B, S, kDeleteDriverForm, u"Delete Driver Option", 0x3301, kDriverDeletionStore,
               {{u"RAID Driver", 0x0001}});
  B.End();

  FormsetSpec F;
  F.Name = "boot";
  F.FormsetGuid = kBootFormsetGuid;
  F.VendorGuid = kBootVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {StoreSpec::Efi(kBootStore, u"BootSetup", kBootStoreSize), StoreSpec::Efi(kGlobalVariable, u"Timeout", 2, 7),
              StoreSpec::Buffer(kSetupSlotGuid, u"SetupSlot9", 2), StoreSpec::Buffer(kSetupSlotGuid, u"SetupSlot25", 2)};
  return F;
}

FormsetSpec SecurityFormset() {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kSecurityFormsetGuid, u"Security", u"Passwords and secure boot.", 0x03);
  B.VarStore(kSecurityStore, kOwnStore, kSecurityStoreSize, "SecuritySetup");
  B.VarStoreEfi(kPasswordStore, kPasswordVariable,
                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                kPasswordVariableSize, "ELBZOPSetup");
  SecurityForm(B, S);
  SecureBootForm(B, S);
  B.End();

  FormsetSpec F;
  F.Name = "security";
  F.FormsetGuid = kSecurityFormsetGuid;
  F.VendorGuid = kSecurityVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {StoreSpec::Buffer(kSecurityStore, u"SecuritySetup", kSecurityStoreSize)};
  return F;
}

}  // namespace kit
}  // namespace boardforms

// The Tool page (the flash utility and the setup profiles, whose slot and
// name live in a name/value store) and the add-in network card's page, a
// driver that the firmware build never saw.
#include "FormsetKit.h"

namespace boardforms {

const EFI_GUID kToolFormsetGuid = {0x9FCD8065, 0xB17E, 0x425D, {0xAA, 0x06, 0xD5, 0xB4, 0xF7, 0xCB, 0x2C, 0x89}};
const EFI_GUID kAddInFormsetGuid = {0xA0DE9176, 0xC28F, 0x436E, {0xBB, 0x17, 0xE6, 0xC5, 0x08, 0xDC, 0x3D, 0x9A}};

namespace kit {
namespace {

const EFI_GUID kToolVendor = {0x5C83D2E9, 0x74FA, 0x4021, {0xD6, 0x3B, 0x8E, 0xA2, 0xF4, 0x69, 0xC7, 0x30}};
const EFI_GUID kAddInVendor = {0x6D94E3FA, 0x850B, 0x4132, {0xE7, 0x4C, 0x9F, 0xB3, 0x05, 0x7A, 0xD8, 0x41}};
const EFI_GUID kProfileStore = {0x0634F7DC, 0x28E5, 0x4FC4, {0x91, 0x7D, 0x4C, 0x2B, 0x6E, 0x32, 0x93, 0xF0}};
const EFI_GUID kNicStore = {0x1745A8ED, 0x39F6, 0x40D5, {0xA2, 0x8E, 0x5D, 0x3C, 0x7F, 0x43, 0xA4, 0x01}};

constexpr EFI_FORM_ID kToolForm = 0x5000, kProfileForm = 0x5001, kNicForm = 0x6000;
constexpr uint8_t kProfileNameChars = 16;

void ToolForm(IfrBuilder &B, Strings &S, bool Changed) {
  B.Form(kToolForm, S(u"Tool"));
  B.Subtitle(S(u"Firmware Update"), 0);
  B.Action(Question(S, u"Flash Update Utility", u"Updates the firmware from a file on a USB drive.", 0x5001, 0, 0,
                    EFI_IFR_FLAG_CALLBACK));
  // A newer build of the driver tells which firmware the utility accepts.
  if (Changed)
    TextLine(B, S, u"Accepted Images", u"Images the flash utility accepts.", u"X900 1.07 and later");
  B.Subtitle(S(u""), 0);
  B.Ref(Question(S, u"Setup Profiles", u"Saves and loads sets of setup values.", 0x5002), kProfileForm);
  B.End();
}

void ProfileForm(IfrBuilder &B, Strings &S) {
  B.Form(kProfileForm, S(u"Setup Profiles"));
  OneOfU8(B, S,
          Question(S, u"Profile Slot", u"The slot that saving and loading use.", 0x5101, kNameValueStore,
                   S(u"ProfileSlot")),
          {{u"Profile 1", 0}, {u"Profile 2", 1}, {u"Profile 3", 2}}, 0);
  B.String(Question(S, u"Profile Name", u"A name for the profile, up to 16 characters.", 0x5102, kNameValueStore,
                    S(u"ProfileName")),
           0, kProfileNameChars);
  B.Action(Question(S, u"Save Profile", u"Saves the current setup values into the slot.", 0x5103, 0, 0,
                    EFI_IFR_FLAG_CALLBACK));
  B.Action(Question(S, u"Load Profile", u"Loads the setup values saved in the slot.", 0x5104, 0, 0,
                    EFI_IFR_FLAG_CALLBACK));
  B.End();
}

}  // namespace

FormsetSpec ToolFormset(bool Changed) {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kToolFormsetGuid, u"Tool", u"Firmware update and setup profiles.", 0x04);
  B.VarStoreNameValue(kNameValueStore, kProfileStore);
  ToolForm(B, S, Changed);
  ProfileForm(B, S);
  B.End();

  FormsetSpec F;
  F.Name = "tool";
  F.FormsetGuid = kToolFormsetGuid;
  F.VendorGuid = kToolVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {StoreSpec::NameValue(kProfileStore, {{u"ProfileSlot", 1}, {u"ProfileName", 2 * kProfileNameChars}})};
  return F;
}

FormsetSpec AddInFormset() {
  Strings S;
  IfrBuilder B;
  EFI_STRING_ID Title = S(u"KVT 2.5GbE Network Adapter");
  B.FormSet(kAddInFormsetGuid, Title, S(u"Settings of the network adapter."));
  B.VarStore(kNicStore, kOwnStore, 8, "NicSetup");
  B.Form(kNicForm, S(u"KVT 2.5GbE Network Adapter"));
  TextLine(B, S, u"MAC Address", u"The adapter's address.", u"00:1B:21:7A:4C:10");
  EnableDisable(B, S, Question(S, u"PXE Boot", u"Lets the adapter boot from the network.", 0x6001, kOwnStore, 0), 0);
  B.Checkbox(Question(S, u"Wake on LAN", u"Lets a network packet start the computer.", 0x6002, kOwnStore, 1), 0);
  B.End();
  B.End();

  FormsetSpec F;
  F.Name = "addin";
  F.FormsetGuid = kAddInFormsetGuid;
  F.VendorGuid = kAddInVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {StoreSpec::Buffer(kNicStore, u"NicSetup", 8)};
  F.KnownToBlob = false;
  return F;
}

}  // namespace kit
}  // namespace boardforms

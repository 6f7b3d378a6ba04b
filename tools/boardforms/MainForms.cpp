// The Main page: what the board is and runs, the clock, and the owner's
// asset information kept in an EFI variable.
#include "FormsetKit.h"

namespace boardforms {

const EFI_GUID kMainFormsetGuid = {0xB04535E3, 0x3004, 0x4946, {0x9E, 0xB7, 0x14, 0x94, 0x28, 0x98, 0x30, 0x53}};

namespace kit {
namespace {

const EFI_GUID kMainVendor = {0xB1EFA287, 0xD390, 0x4A7F, {0x8C, 0x28, 0xF7, 0xD6, 0x19, 0xED, 0x4E, 0xAB}};
const EFI_GUID kAssetStore = {0xC2F0B398, 0xE4A1, 0x4B80, {0x9D, 0x39, 0x08, 0xE7, 0x2A, 0xFE, 0x5F, 0xBC}};

constexpr EFI_FORM_ID kMainForm = 0x1000;

void SystemInformation(IfrBuilder &B, Strings &S) {
  B.Subtitle(S(u"System Information"), 0, 0, Scope::Open);
  TextLine(B, S, u"Board", u"The board this firmware runs on.", u"KVT X900M-CORE SERIES");
  TextLine(B, S, u"BIOS Version", u"The version of this firmware.", u"X900 1.07");
  TextLine(B, S, u"Build Date", u"When this firmware was built.", u"11/14/2026");
  TextLine(B, S, u"Processor", u"The installed processor.", u"Simulated 8-Core Processor");
  TextLine(B, S, u"Total Memory", u"The installed memory.", u"32768 MB (DDR4-3200)");
  B.End();
}

}  // namespace

FormsetSpec MainFormset() {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kMainFormsetGuid, u"Main", u"System overview, date and time.", 0x00);
  B.VarStoreEfi(kOwnStore, kAssetStore, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, 64, "AssetInfo");

  B.Form(kMainForm, S(u"Main"));
  SystemInformation(B, S);
  B.Subtitle(S(u""), 0);
  // The clock: time storage, so no varstore.
  B.Date(Question(S, u"System Date", u"Set the date. Use Tab to move between the fields.", 0x1001), QF_DATE_STORAGE_TIME);
  B.Time(Question(S, u"System Time", u"Set the time. Use Tab to move between the fields.", 0x1002), QF_TIME_STORAGE_TIME);
  B.Subtitle(S(u""), 0);
  B.String(Question(S, u"Asset Tag", u"A label of up to 20 characters that identifies this computer.", 0x1003,
                    kOwnStore, 0),
           0, 20);
  B.String(Question(S, u"System Owner", u"The name of the owner, up to 11 characters.", 0x1004, kOwnStore, 40), 0, 11);
  TextLine(B, S, u"Access Level", u"The rights the current user has in setup.", u"Administrator");
  B.End();  // FORM
  B.End();  // FORM_SET

  FormsetSpec F;
  F.Name = "main";
  F.FormsetGuid = kMainFormsetGuid;
  F.VendorGuid = kMainVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {StoreSpec::Efi(kAssetStore, u"AssetInfo", 64)};
  return F;
}

}  // namespace kit
}  // namespace boardforms

// The Advanced page and its CPU, chipset, storage and USB submenus, over the
// board's Setup variable and a name/value store of the USB controller's.
// Switches that change what else can be set (SVM, above-4G decoding, SATA
// mode) call back to the driver, and the settings they govern are hidden or
// greyed out while they are off.
#include "SetupGuids.h"
#include "FormsetKit.h"

namespace boardforms {

const EFI_GUID kAdvancedFormsetGuid = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
const EFI_GUID kSetupVariableGuid = SETUP_VARIABLE_GUID;

namespace kit {
namespace {

const EFI_GUID kAdvancedVendor = {0xB2F0B398, 0xE4A1, 0x4B80, {0x9D, 0x39, 0x08, 0xE7, 0x2A, 0xFE, 0x5F, 0xBC}};
const EFI_GUID kUsbStore = {0xD301C4A9, 0xF5B2, 0x4C91, {0xAE, 0x4A, 0x19, 0xF8, 0x3B, 0x0F, 0x60, 0xCD}};

constexpr uint16_t kSetupSize = 456;
constexpr EFI_FORM_ID kAdvancedForm = 0x2000, kCpuForm = 0x2001, kChipsetForm = 0x2002, kStorageForm = 0x2003,
                      kUsbForm = 0x2004;
constexpr EFI_QUESTION_ID kSvmMode = 0x2101, kAbove4G = 0x2202, kSataMode = 0x2301, kLegacyUsb = 0x2401,
                          kDriverPageCount = 0x2015;
constexpr EFI_VARSTORE_ID kPageCountStore = 5;
const EFI_GUID kDynamicPageCountGuid = DYNAMIC_PAGE_COUNT_GUID;

void CpuForm(IfrBuilder &B, Strings &S) {
  B.Form(kCpuForm, S(u"CPU Configuration"));
  B.Subtitle(S(u"CPU Configuration"), 0);
  TextLine(B, S, u"Processor", u"The installed processor.", u"Simulated 8-Core Processor");
  EnableDisable(B, S,
                Question(S, u"SVM Mode", u"Turns the processor's virtualization extensions on or off.", kSvmMode,
                         kSetupStore, 0, EFI_IFR_FLAG_CALLBACK | EFI_IFR_FLAG_RESET_REQUIRED),
                0);
  B.SuppressIf().EqIdVal(kSvmMode, 0);
  OneOfU8(B, S, Question(S, u"IOMMU", u"Remaps device memory accesses for virtual machines.", 0x2102, kSetupStore, 1),
          {{u"Auto", 0}, {u"Disabled", 1}, {u"Enabled", 2}}, 0);
  B.End();
  OneOfU8(B, S,
          Question(S, u"Core Performance Boost", u"Lets the cores run above their base clock.", 0x2103, kSetupStore,
                   2),
          {{u"Auto", 0}, {u"Disabled", 1}}, 0);
  B.Numeric(Question(S, u"Active Cores", u"How many cores to run (1 to 8).", 0x2104, kSetupStore, 3,
                     EFI_IFR_FLAG_RESET_REQUIRED),
            EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 1, 8, 1, Scope::Open)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::U8(8))
      .Default(EFI_HII_DEFAULT_CLASS_MANUFACTURING, IfrValue::U8(8))
      .InconsistentIf(S(u"At least one core must stay active.")).QuestionRef1(0x2104).Uint8(0).Equal().End()
      .End();
  B.Checkbox(Question(S, u"Global C-state Control", u"Lets idle cores enter their power-saving states.", 0x2105,
                      kSetupStore, 4),
             EFI_IFR_CHECKBOX_DEFAULT | EFI_IFR_CHECKBOX_DEFAULT_MFG);
  B.End();
}

void ChipsetForm(IfrBuilder &B, Strings &S) {
  B.Form(kChipsetForm, S(u"Chipset Configuration"));
  B.Subtitle(S(u"Chipset Configuration"), 0);
  OneOfU8(B, S,
          Question(S, u"PCIe Link Speed", u"The fastest link the graphics slot trains to.", 0x2201, kSetupStore, 16),
          {{u"Auto", 0}, {u"Gen1", 1}, {u"Gen2", 2}, {u"Gen3", 3}, {u"Gen4", 4}}, 0);
  EnableDisable(B, S,
                Question(S, u"Above 4G Decoding", u"Maps device memory above 4 GB.", kAbove4G, kSetupStore, 17,
                         EFI_IFR_FLAG_CALLBACK | EFI_IFR_FLAG_RESET_REQUIRED),
                1);
  B.SuppressIf().EqIdVal(kAbove4G, 0);
  B.Checkbox(Question(S, u"Re-Size BAR Support", u"Lets the graphics card map all of its memory at once.", 0x2203,
                      kSetupStore, 18),
             0);
  B.End();
  EnableDisable(B, S, Question(S, u"HD Audio", u"The onboard audio controller.", 0x2204, kSetupStore, 19), 1);
  OneOfU8(B, S,
          Question(S, u"Primary Video Adapter", u"The display the firmware shows its screens on.", 0x2205, kSetupStore,
                   20),
          {{u"PCIe Slot", 0}, {u"Onboard", 1}}, 0);
  B.Numeric(Question(S, u"UMA Frame Buffer Size", u"Memory set aside for the onboard graphics, in MB.", 0x2206,
                     kSetupStore, 22),
            EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 64, 2048, 64, Scope::Open)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::U16(512))
      .End();
  B.End();
}

void StorageForm(IfrBuilder &B, Strings &S) {
  B.Form(kStorageForm, S(u"Storage Configuration"));
  B.Subtitle(S(u"SATA Configuration"), 0);
  EnableDisable(B, S, Question(S, u"SATA Controller", u"The onboard SATA controller.", 0x2300, kSetupStore, 33), 1);
  OneOfU8(B, S,
          Question(S, u"SATA Mode", u"How the SATA controller presents its drives.", kSataMode, kSetupStore, 32,
                   EFI_IFR_FLAG_CALLBACK),
          {{u"AHCI", 0}, {u"RAID", 1}}, 0);
  TextLine(B, S, u"SATA Port 0", u"The drive on SATA port 0.", u"KVT SATA SSD 64GB");
  B.GrayOutIf().EqIdVal(kSataMode, 1);
  for (uint8_t Port = 0; Port < 2; Port++) {
    std::u16string Prompt = u"Port " + std::u16string(1, char16_t(u'0' + Port)) + u" Hot Plug";
    B.Checkbox(Question(S, Prompt.c_str(), u"Reports the port as a hot-plug port.", (EFI_QUESTION_ID)(0x2302 + Port),
                        kSetupStore, (uint16_t)(34 + Port)),
               0);
  }
  EnableDisable(B, S,
                Question(S, u"Aggressive Link Power Management", u"Lets idle SATA links sleep.", 0x2304, kSetupStore,
                         40),
                1);
  B.End();
  B.End();
}

void UsbForm(IfrBuilder &B, Strings &S) {
  B.Form(kUsbForm, S(u"USB Configuration"));
  B.Subtitle(S(u"USB Configuration"), 0);
  OneOfU8(B, S,
          Question(S, u"Legacy USB Support", u"USB keyboards and drives for programs that use the legacy BIOS.",
                   kLegacyUsb, kSetupStore, 48),
          {{u"Enabled", 0}, {u"Disabled", 1}, {u"Auto", 2}}, 0);
  EnableDisable(B, S,
                Question(S, u"XHCI Hand-off", u"Hands the USB controller to the operating system.", 0x2402,
                         kSetupStore, 49),
                1);
  // The controller's own timing values live in its name/value store.
  B.SuppressIf().EqIdVal(kLegacyUsb, 1);
  B.Numeric(Question(S, u"USB Transfer Time-out", u"Seconds to wait for a USB transfer.", 0x2403, kNameValueStore,
                     S(u"UsbTransferTimeout")),
            EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 1, 20, 1, Scope::Open)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, IfrValue::U16(20))
      .End();
  B.Numeric(Question(S, u"Device Power-up Delay", u"Seconds a device may take to report itself.", 0x2404,
                     kNameValueStore, S(u"UsbPowerUpDelay")),
            EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 40, 1);
  B.End();
  B.End();
}

}  // namespace

FormsetSpec AdvancedFormset() {
  Strings S;
  IfrBuilder B;
  OpenFormset(B, S, kAdvancedFormsetGuid, u"Advanced", u"Processor, chipset, storage and USB settings.", 0x01);
  B.VarStore(kSetupVariableGuid, kSetupStore, kSetupSize, "Setup");
  B.VarStoreNameValue(kNameValueStore, kUsbStore);
  B.VarStoreEfi(kPageCountStore, kDynamicPageCountGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 8, "DynamicPageCount");

  B.Form(kAdvancedForm, S(u"Advanced"));
  B.Subtitle(S(u"Advanced Settings"), 0);
  B.Ref(Question(S, u"CPU Configuration", u"Processor settings.", 0x2010), kCpuForm);
  B.Ref(Question(S, u"Chipset Configuration", u"Chipset and graphics settings.", 0x2011), kChipsetForm);
  B.Ref(Question(S, u"Storage Configuration", u"SATA settings.", 0x2012), kStorageForm);
  B.Ref(Question(S, u"USB Configuration", u"USB settings.", 0x2013), kUsbForm);
  // One link for each page of another driver's formset: the template stands
  // for every entry of the engine's list, which DynamicPageCount counts; the
  // question over that count is never shown.
  B.SuppressIf().True();
  B.Numeric(Question(S, u"Driver Pages", u"Formsets of other drivers.", kDriverPageCount, kPageCountStore, 0),
            EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 0, 0xFFFF);
  B.End();
  B.SuppressIf().EqIdVal(kDriverPageCount, 0xFFFF);
  B.Ref(Question(S, u" ", u"Settings of another driver.", 0x2014), kAdvancedForm);
  B.End();
  B.End();
  CpuForm(B, S);
  ChipsetForm(B, S);
  StorageForm(B, S);
  UsbForm(B, S);
  B.End();  // FORM_SET

  FormsetSpec F;
  F.Name = "advanced";
  F.FormsetGuid = kAdvancedFormsetGuid;
  F.VendorGuid = kAdvancedVendor;
  F.Ifr = B.Ifr();
  F.Strings = S.All();
  F.Stores = {StoreSpec::Buffer(kSetupVariableGuid, u"Setup", kSetupSize, 7),
              StoreSpec::NameValue(kUsbStore, {{u"UsbTransferTimeout", 2}, {u"UsbPowerUpDelay", 1}})};
  return F;
}

}  // namespace kit
}  // namespace boardforms

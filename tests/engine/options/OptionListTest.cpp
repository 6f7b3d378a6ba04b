// The generated option lists of the boot, driver, legacy-group and language
// questions: the option space, the options' flags, values and texts, the name
// caches, and what is left alone when a list cannot be built.
#include <cstring>
#include <string>
#include <vector>

#include "../StoreFixture.h"
#include "core/Pool.h"
#include "efi/HiiIfr.h"
#include "engine/options/OptionLists.h"
#include "hii/SimDriver.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace {

using storetest::Bytes;

const EFI_GUID kDriverGuid = {0x6A1B2C3D, 0x4E5F, 0x4061, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

struct Option {
  uint16_t StringId;
  uint8_t Flags;
  uint8_t Type;
  uint16_t Value;
};

// IFR of one question: SUPPRESS_IF TRUE { ONE_OF (u16) { options } END } END.
struct QuestionIfr {
  Bytes Bytes_;
  size_t Condition = 0;
  size_t Opcode = 0;
};

QuestionIfr OneOfQuestion(const std::vector<Bytes> &Options, uint8_t Op = EFI_IFR_ONE_OF_OP) {
  QuestionIfr Q;
  auto Add = [&](const Bytes &B) {
    size_t At = Q.Bytes_.size();
    Q.Bytes_.insert(Q.Bytes_.end(), B.begin(), B.end());
    return At;
  };
  Q.Condition = Add({EFI_IFR_SUPPRESS_IF_OP, 0x82});
  Add({EFI_IFR_TRUE_OP, 2});
  Bytes Tail = Op == EFI_IFR_ONE_OF_OP ? Bytes{EFI_IFR_NUMERIC_SIZE_2, 0, 0, 0xFF, 0xFF, 1, 0} : Bytes{};
  Q.Opcode = Add(storetest::QuestionOp(Op, 0x40, 0x10, 0, Tail, true));
  for (const Bytes &O : Options) Add(O);
  Add({EFI_IFR_END_OP, 2});
  Add({EFI_IFR_END_OP, 2});
  return Q;
}

Bytes OptionOp(uint16_t Text, uint8_t Flags, uint16_t Value) {
  return {EFI_IFR_ONE_OF_OPTION_OP, 8, (uint8_t)Text, (uint8_t)(Text >> 8), Flags, EFI_IFR_TYPE_NUM_SIZE_16,
          (uint8_t)Value, (uint8_t)(Value >> 8)};
}

class OptionListTest : public storetest::StoreTest {
 protected:
  OptionListTest() {
    ResetSpecialOptions();
    EXPECT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &gHiiStrings.SystemHiiHandle),
              EFI_SUCCESS);
    Put(u"PlatformLang", storetest::kGlobal, storetest::Ascii("en-US"), 7);
    host::SimDriverConfig C;
    C.VendorGuid = kDriverGuid;
    C.Strings = {{"en-US", {{1, u"Boot Option Priorities"}, {2, u"Sets the order"}}},
                 {"fr-FR", {{1, u"Priorités"}, {2, u"Fixe l'ordre"}}}};
    Driver = std::make_unique<host::SimDriver>(C);
    EXPECT_EQ(Driver->Publish(), EFI_SUCCESS);
    Ifr = OneOfQuestion({OptionOp(1, 0, 0)});
    Control.HiiHandle = (UINT64)(UINTN)Driver->HiiHandle();
    Control.HelpStringId = 0x77;
    Point(Ifr);
  }
  ~OptionListTest() override { ResetSpecialOptions(); }

  void Point(QuestionIfr &Q) {
    Control.Opcode = (UINT64)(UINTN)(Q.Bytes_.data() + Q.Opcode);
    Control.Condition = (UINT64)(UINTN)(Q.Bytes_.data() + Q.Condition);
  }

  void Names(std::vector<std::u16string> Names, BOOT_OPTION_LIST *List, std::vector<BOOT_OPTION_RECORD> *Records,
             uint16_t FirstNumber, uint16_t Marker) {
    Texts_.push_back(std::move(Names));
    Records->clear();
    for (size_t I = 0; I < Texts_.back().size(); I++) {
      BOOT_OPTION_RECORD R{};
      R.OptionNumber = (uint16_t)(FirstNumber + I);
      R.Description = (CHAR16 *)Texts_.back()[I].c_str();
      Records->push_back(R);
    }
    *List = {Records->data(), (UINT32)Records->size(), Marker};
  }
  void BootNames(std::vector<std::u16string> N) {
    Names(std::move(N), &BootList, &BootRecords, 1, 0xFFFF);
    HaveBootList = true;
  }

  // The options that follow the control's opcode, up to the END.
  static std::vector<Option> Options(const CONTROL_INFO &C, bool *Closed = nullptr) {
    const uint8_t *At = (const uint8_t *)(UINTN)C.Opcode;
    At += At[1] & 0x7F;
    std::vector<Option> Out;
    while (At[0] == EFI_IFR_ONE_OF_OPTION_OP && (At[1] & 0x7F) >= 8) {
      Out.push_back({(uint16_t)(At[2] | At[3] << 8), At[4], At[5], (uint16_t)(At[6] | At[7] << 8)});
      At += At[1] & 0x7F;
    }
    if (Closed != nullptr) *Closed = At[0] == EFI_IFR_END_OP && At[1] == 2;
    return Out;
  }
  static std::u16string Text(EFI_HII_HANDLE Handle, uint16_t Id, const char16_t *Language = nullptr) {
    CHAR16 *S = GetStringInCurrentLanguage(Handle, Id, (const CHAR16 *)Language);
    if (S == nullptr) return u"<none>";
    std::u16string T((const char16_t *)S);
    FreePool(S);
    return T;
  }
  EFI_HII_HANDLE DriverHii() const { return Driver->HiiHandle(); }

  std::unique_ptr<host::SimDriver> Driver;
  QuestionIfr Ifr;
  CONTROL_INFO Control{};
  std::vector<std::vector<std::u16string>> Texts_;
  std::vector<BOOT_OPTION_RECORD> DriverRecords;
};

TEST_F(OptionListTest, BootOptionsListInOrderWithTheSelectedOneFlaggedAndDisabledLast) {
  BootNames({u"Windows Boot Manager", u"UEFI: USB Stick", u"Network"});
  BootList.DisabledMarker = 0xFFFE;
  const Bytes Original = Ifr.Bytes_;
  ASSERT_EQ(BuildBootOrderOptions(&Control, 1), EFI_SUCCESS);

  bool Closed = false;
  std::vector<Option> O = Options(Control, &Closed);
  ASSERT_EQ(O.size(), 4u);
  EXPECT_TRUE(Closed);
  const uint8_t Flags[] = {0x01, 0x11, 0x01, 0x01};
  const uint16_t Values[] = {1, 2, 3, 0xFFFE};
  const char16_t *Texts[] = {u"Windows Boot Manager", u"UEFI: USB Stick", u"Network", u"Disabled"};
  for (size_t I = 0; I < 4; I++) {
    EXPECT_EQ(O[I].Flags, Flags[I]) << I;
    EXPECT_EQ(O[I].Value, Values[I]) << I;
    EXPECT_EQ(O[I].Type, EFI_IFR_TYPE_NUM_SIZE_16) << I;
    EXPECT_EQ(Text(DriverHii(), O[I].StringId), Texts[I]) << I;
  }
  // The names exist in every language of the package.
  EXPECT_EQ(Text(DriverHii(), O[0].StringId, u"fr-FR"), u"Windows Boot Manager");

  // The control now points into a space of its own: the condition copy, then
  // the opcode; the driver's IFR is untouched.
  const uint8_t *Condition = (const uint8_t *)(UINTN)Control.Condition;
  const uint8_t *Opcode = (const uint8_t *)(UINTN)Control.Opcode;
  EXPECT_EQ(Ifr.Bytes_, Original);
  EXPECT_EQ(Opcode, Condition + (Ifr.Opcode - Ifr.Condition));
  EXPECT_EQ(memcmp(Condition, Original.data() + Ifr.Condition, Ifr.Opcode - Ifr.Condition), 0);
  EXPECT_EQ(memcmp(Opcode, Original.data() + Ifr.Opcode, Original[Ifr.Opcode + 1] & 0x7F), 0);
  EXPECT_EQ(Control.HelpStringId, 2);  // the opcode's help
}

TEST_F(OptionListTest, RebuildingWithNothingChangedKeepsTheNameIds) {
  BootNames({u"Disk A", u"Disk B", u"Disk C"});
  ASSERT_EQ(BuildBootOrderOptions(&Control, 0), EFI_SUCCESS);
  std::vector<Option> First = Options(Control);
  uint64_t Before = LiveBlocks();
  ASSERT_EQ(BuildBootOrderOptions(&Control, 2), EFI_SUCCESS);
  std::vector<Option> Second = Options(Control);
  ASSERT_EQ(Second.size(), First.size());
  for (size_t I = 0; I < First.size(); I++) EXPECT_EQ(Second[I].StringId, First[I].StringId) << I;
  EXPECT_EQ(Second[2].Flags, 0x11);
  EXPECT_EQ(Second[0].Flags, 0x01);
  // The earlier space went with the rebuild.
  EXPECT_EQ(LiveBlocks(), Before);
  EXPECT_EQ(gSpecialOptions.SpaceCount, 1u);

  // A renamed option keeps its id with the new name.
  Texts_.back()[1] = u"Disk B (renamed)";
  BootRecords[1].Description = (CHAR16 *)Texts_.back()[1].c_str();
  ASSERT_EQ(BuildBootOrderOptions(&Control, 0), EFI_SUCCESS);
  std::vector<Option> Renamed = Options(Control);
  EXPECT_EQ(Renamed[1].StringId, First[1].StringId);
  EXPECT_EQ(Text(DriverHii(), Renamed[1].StringId), u"Disk B (renamed)");

  // Once a value changed, the names are added anew.
  gVariableStore.SetupValueChanged = TRUE;
  ASSERT_EQ(BuildBootOrderOptions(&Control, 0), EFI_SUCCESS);
  std::vector<Option> Fresh = Options(Control);
  EXPECT_NE(Fresh[0].StringId, First[0].StringId);
  EXPECT_EQ(Text(DriverHii(), Fresh[0].StringId), u"Disk A");
  EXPECT_EQ(Fresh[3].StringId, First[3].StringId);  // "Disabled" is added once per package
}

TEST_F(OptionListTest, NameIdsForAnotherPackageAreNotCached) {
  BootNames({u"Disk A", u"Disk B"});
  ASSERT_EQ(BuildBootOrderOptions(&Control, 0), EFI_SUCCESS);
  uint16_t Cached = GetBootOptionNameId(DriverHii(), 1);
  EXPECT_EQ(Cached, Options(Control)[1].StringId);
  // Another package gets a string of its own, and the cache stays with the first.
  uint16_t Own = GetBootOptionNameId(HII_HANDLE_SYSTEM, 1);
  EXPECT_NE(Own, HII_STRING_ID_NONE);
  EXPECT_EQ(Text(HII_HANDLE_SYSTEM, Own), u"Disk B");
  EXPECT_EQ(GetBootOptionNameId(DriverHii(), 1), Cached);
  // Past the list, or without a package, there is no name.
  EXPECT_EQ(GetBootOptionNameId(DriverHii(), 2), HII_STRING_ID_NONE);
  EXPECT_EQ(GetBootOptionNameId(nullptr, 0), HII_STRING_ID_NONE);
}

TEST_F(OptionListTest, DriverOptionsUseTheDriverListAndItsMarker) {
  Names({u"RAID driver"}, &DriverList, &DriverRecords, 0x20, 0x7777);
  HaveDriverList = true;
  BootNames({u"Disk A"});
  ASSERT_EQ(BuildDriverOrderOptions(&Control, 5), EFI_SUCCESS);
  std::vector<Option> O = Options(Control);
  ASSERT_EQ(O.size(), 2u);
  EXPECT_EQ(O[0].Value, 0x20);
  EXPECT_EQ(O[0].Flags, 0x01);  // nothing at position 5
  EXPECT_EQ(Text(DriverHii(), O[0].StringId), u"RAID driver");
  EXPECT_EQ(O[1].Value, 0x7777);
  EXPECT_EQ(GetDriverOptionNameId(DriverHii(), 0), O[0].StringId);
}

TEST_F(OptionListTest, ListsThatCannotBeBuiltLeaveTheControlAsItWas) {
  CONTROL_INFO Before = Control;
  EXPECT_EQ(BuildBootOrderOptions(&Control, 0), EFI_NOT_READY);  // no boot list
  EXPECT_EQ(BuildLegacyGroupOptions(&Control, 0), EFI_NOT_READY);  // no legacy group
  BootNames({u"Disk A", u"Disk B"});
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(BuildBootOrderOptions(&Control, 0), EFI_OUT_OF_RESOURCES);
  host::PoolClearFailures();
  EXPECT_EQ(memcmp(&Control, &Before, sizeof Control), 0);
  CONTROL_INFO NoOpcode{};
  EXPECT_EQ(BuildBootOrderOptions(&NoOpcode, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(MakeOptionSpace(3, &NoOpcode), nullptr);
  EXPECT_EQ(BuildBootOrderOptions(nullptr, 0), EFI_INVALID_PARAMETER);
}

TEST_F(OptionListTest, TheTemplateIsTheQuestionsFirstOptionOrAStandIn) {
  BootNames({u"Disk A"});
  struct Case {
    const char *Name;
    std::vector<Bytes> Options;
    uint8_t Length, Type;
  } Cases[] = {
      {"no options", {}, 8, EFI_IFR_TYPE_NUM_SIZE_16},
      {"8-bit value, 7 bytes", {{EFI_IFR_ONE_OF_OPTION_OP, 7, 1, 0, 0, EFI_IFR_TYPE_NUM_SIZE_8, 4}}, 8,
       EFI_IFR_TYPE_NUM_SIZE_8},
      {"a buffer value longer than a slot, with a scope",
       {[] {
          Bytes B(40, 0);
          B[0] = EFI_IFR_ONE_OF_OPTION_OP, B[1] = 0x80 | 40, B[5] = EFI_IFR_TYPE_BUFFER;
          return B;
        }(),
        {EFI_IFR_END_OP, 2}},
       OPTION_SLOT_SIZE, EFI_IFR_TYPE_BUFFER},
  };
  for (const Case &C : Cases) {
    QuestionIfr Q = OneOfQuestion(C.Options);
    Point(Q);
    ASSERT_EQ(BuildBootOrderOptions(&Control, 0), EFI_SUCCESS) << C.Name;
    const uint8_t *First = (const uint8_t *)(UINTN)Control.Opcode + (Q.Bytes_[Q.Opcode + 1] & 0x7F);
    EXPECT_EQ(First[0], EFI_IFR_ONE_OF_OPTION_OP) << C.Name;
    EXPECT_EQ(First[1], C.Length) << C.Name;  // never a scope of its own
    EXPECT_EQ(First[5], C.Type) << C.Name;
    const uint8_t *Second = First + C.Length;
    EXPECT_EQ(Second[4], 0x01) << C.Name;
    const uint8_t *End = Second + C.Length;
    EXPECT_EQ(End[0], EFI_IFR_END_OP) << C.Name;
    FreeOptionSpaces();
  }
}

TEST_F(OptionListTest, LegacyGroupListsItsDevicesAndMovesTheOneOfIntoTheGroup) {
  static LEGACY_DEVICE_ENTRY Devices[2];
  memset(Devices, 0, sizeof Devices);
  Devices[0].BbsIndex = 4;
  Devices[1].BbsIndex = 9;
  const std::u16string A = u"SATA0: Disk", B(51, u'x');  // the second fills its field without a terminator
  memcpy(Devices[0].Name, A.c_str(), (A.size() + 1) * 2);
  memcpy(Devices[1].Name, B.data(), sizeof Devices[1].Name);
  static BOOT_OPTION_RECORD Group;
  Group = BOOT_OPTION_RECORD{};
  Group.LegacyGroupOffset = 0x20;
  Group.LegacyDeviceCount = 2;
  Group.LegacyDevices = Devices;
  gStoreExternals.CurrentLegacyGroup = [](VOID) EFIAPI -> BOOT_OPTION_RECORD * { return &Group; };
  BootNames({u"Disk A"});
  BootList.DisabledMarker = 0xFF00;

  ASSERT_EQ(BuildLegacyGroupOptions(&Control, 1), EFI_SUCCESS);
  const uint8_t *Opcode = (const uint8_t *)(UINTN)Control.Opcode;
  EXPECT_EQ(Opcode[10] | Opcode[11] << 8, 0x10 + 0x20 + 6);
  std::vector<Option> O = Options(Control);
  ASSERT_EQ(O.size(), 3u);
  EXPECT_EQ(O[0].Value, 4);
  EXPECT_EQ(O[0].Flags, 0x01);
  EXPECT_EQ(O[1].Value, 9);
  EXPECT_EQ(O[1].Flags, 0x11);
  EXPECT_EQ(O[2].Value, 0xFF00);
  EXPECT_EQ(Text(DriverHii(), O[0].StringId), A);
  EXPECT_EQ(Text(DriverHii(), O[1].StringId), B);
  EXPECT_EQ(Text(DriverHii(), O[2].StringId), u"Disabled");

  // An offset that would not fit its field refuses the list.
  Group.LegacyGroupOffset = 0xFFF0;
  CONTROL_INFO Before = Control;
  EXPECT_EQ(BuildLegacyGroupOptions(&Control, 0), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(memcmp(&Control, &Before, sizeof Control), 0);
  // Any other question keeps its offset.
  QuestionIfr List = OneOfQuestion({OptionOp(1, 0, 0)}, EFI_IFR_ORDERED_LIST_OP);
  Point(List);
  ASSERT_EQ(BuildLegacyGroupOptions(&Control, 0), EFI_SUCCESS);
  Opcode = (const uint8_t *)(UINTN)Control.Opcode;
  EXPECT_EQ(Opcode[10] | Opcode[11] << 8, 0x10);
}

TEST_F(OptionListTest, LanguagesAreNamedInTheOwnPackageWhichTheQuestionJoins) {
  ASSERT_EQ(BuildLanguageOptions(&Control), EFI_SUCCESS);
  std::vector<Option> O = Options(Control);
  ASSERT_EQ(O.size(), 3u);
  const char16_t *Names[] = {u"English", u"Français", u"Deutsch"};
  for (size_t I = 0; I < 3; I++) {
    EXPECT_EQ(O[I].Value, I);
    EXPECT_EQ(O[I].Flags, 0x01);
    EXPECT_EQ(Text(HII_HANDLE_SYSTEM, O[I].StringId), Names[I]) << I;
    EXPECT_EQ(Text(HII_HANDLE_SYSTEM, O[I].StringId, u"de-DE"), Names[I]) << I;
  }
  EXPECT_EQ(Control.HiiHandle, (UINT64)(UINTN)HII_HANDLE_SYSTEM);
  const uint8_t *Opcode = (const uint8_t *)(UINTN)Control.Opcode;
  uint16_t Prompt = Opcode[2] | Opcode[3] << 8, Help = Opcode[4] | Opcode[5] << 8;
  EXPECT_EQ(Text(HII_HANDLE_SYSTEM, Prompt), u"Boot Option Priorities");
  EXPECT_EQ(Text(HII_HANDLE_SYSTEM, Help), u"Sets the order");
  EXPECT_EQ(Control.PromptStringId, Prompt);
  EXPECT_EQ(Control.HelpStringId, Help);

  // Again: the language names keep their ids, and the question stays in the own package.
  ASSERT_EQ(BuildLanguageOptions(&Control), EFI_SUCCESS);
  std::vector<Option> Again = Options(Control);
  for (size_t I = 0; I < 3; I++) EXPECT_EQ(Again[I].StringId, O[I].StringId);
  Opcode = (const uint8_t *)(UINTN)Control.Opcode;
  EXPECT_EQ(Opcode[2] | Opcode[3] << 8, Prompt);
}

TEST_F(OptionListTest, FindSpecialConditionGivesNothingForAPlainControl) {
  UINT32 Index = 99;
  EXPECT_EQ(FindSpecialCondition(&Control, &Index), nullptr);
  EXPECT_EQ(Index, 0u);
  EXPECT_EQ(FindSpecialCondition(nullptr, &Index), nullptr);
}

}  // namespace

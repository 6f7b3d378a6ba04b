// The legacy device order: the rebuild with BootOrder, the names and
// disabled tests, the editing of the current group and the BBS priorities.
#include "boot/LegacyOrder.h"

#include <string>
#include <vector>

#include "LegacyFixture.h"
#include "boot/Launch.h"
#include "core/Machine.h"
#include "engine/core/Support.h"

namespace {

using namespace legacytest;

// BBS entries: three hard disks, a CD drive and a network boot entry.
enum : uint16_t { kDiskA, kDiskB, kDiskC, kCd, kNet, kDevices };

class LegacyOrderTest : public LegacyTest {
 protected:
  LegacyOrderTest() {
    Paths_.reserve(4);  // the handles keep pointers to the paths
    std::vector<host::LegacyDevice> Devices(kDevices);
    const uint16_t Types[] = {BBS_HARDDISK, BBS_HARDDISK, BBS_HARDDISK, BBS_CDROM, BBS_EMBED_NETWORK};
    for (uint16_t I = 0; I < kDevices; I++) {
      Devices[I].DeviceType = Types[I];
      Devices[I].Description = "dev" + std::to_string(I);
    }
    Devices[kDiskB].Handle = PathHandle(0x42);
    Devices[kNet].Handle = PathHandle(0x43);
    EXPECT_NE(host::InstallLegacyBios(Devices), nullptr);
    Set(u"Boot0000", LoadOptionOf(1, u"UEFI", FilePath(u"\\a.efi")));
    Set(u"Boot0001", LoadOptionOf(1, u"Hard disks", BbsPath(BBS_HARDDISK)));
    Set(u"Boot0002", LoadOptionOf(1, u"CD drives", BbsPath(BBS_CDROM)));
    Set(u"Boot0003", LoadOptionOf(1, u"Network", BbsPath(BBS_EMBED_NETWORK)));
  }
  // A handle whose device path is one vendor node of Tag.
  EFI_HANDLE PathHandle(uint8_t Tag) {
    Paths_.push_back({HARDWARE_DEVICE_PATH,
                      4,
                      20,
                      0,
                      Tag,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      END_DEVICE_PATH_TYPE,
                      END_ENTIRE_DEVICE_PATH_SUBTYPE,
                      4,
                      0});
    EFI_HANDLE H = nullptr;
    EFI_GUID Guid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    EXPECT_EQ(Bs->InstallProtocolInterface(&H, &Guid, EFI_NATIVE_INTERFACE, Paths_.back().data()), EFI_SUCCESS);
    return H;
  }
  std::vector<uint8_t> PathOf(size_t N) { return std::vector<uint8_t>(Paths_[N].begin(), Paths_[N].end()); }
  std::vector<uint16_t> Priorities() {
    std::vector<uint16_t> P;
    for (const BBS_TABLE &E : host::LegacyBbsTable()) {
      uint16_t Priority = E.BootPriority;  // a packed field: copied out, not referred to
      P.push_back(Priority);
    }
    return P;
  }
  uint16_t LegacyDev() {
    std::vector<uint8_t> B = Read(u"LegacyDev", &kLegacyGuid);
    return B.size() == 2 ? (uint16_t)(B[0] | (B[1] << 8)) : 0xBAD;
  }
  std::vector<std::vector<uint8_t>> Paths_;
  static constexpr uint16_t M = 0xFFFF;  // the disabled marker of these lists
};

TEST_F(LegacyOrderTest, TheRebuildKeepsOneGroupPerLegacyOptionOfBootOrder) {
  const uint16_t Off = 0xFF00;
  struct Case {
    const char *What;
    std::vector<uint8_t> Stored;
    std::vector<uint16_t> BootOrder;
    std::vector<uint8_t> DisabledDevs;
    std::vector<uint8_t> Rebuilt;
    std::vector<uint16_t> NewBootOrder;
    uint16_t Groups;
  } Cases[] = {
      {"the CD group of an option BootOrder leaves out is dropped",
       Joined({Group(BBS_HARDDISK, {kDiskA, kDiskC}), Group(BBS_CDROM, {kCd})}),
       {1, 0},
       {},
       Group(BBS_HARDDISK, {kDiskA, kDiskC}),
       {1, 0},
       1},
      {"an option without a group of its type leaves BootOrder",
       Group(BBS_HARDDISK, {kDiskA}),
       {3, 1, 0},
       {},
       Group(BBS_HARDDISK, {kDiskA}),
       {1, 0},
       1},
      {"the groups follow BootOrder's order",
       Joined({Group(BBS_HARDDISK, {kDiskA}), Group(BBS_CDROM, {kCd})}),
       {2, 1},
       {},
       Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, {kDiskA})}),
       {2, 1},
       2},
      {"a disabled disk the user did not disable is enabled again",
       Group(BBS_HARDDISK, {kDiskA, (uint16_t)(Off | kDiskB)}),
       {1},
       {},
       Group(BBS_HARDDISK, {kDiskA, kDiskB}),
       {1},
       1},
      {"a disabled disk in DisabledDevs stays disabled and goes last",
       Group(BBS_HARDDISK, {(uint16_t)(Off | kDiskB), kDiskA}),
       {1},
       {} /* set below */,
       Group(BBS_HARDDISK, {kDiskA, (uint16_t)(Off | kDiskB)}),
       {1},
       1},
      {"a disabled device without a handle counts as disabled by the user",
       Group(BBS_HARDDISK, {(uint16_t)(Off | kDiskC), kDiskA, (uint16_t)(Off | kDiskB), kDiskB}),
       {1},
       {},
       Group(BBS_HARDDISK, {kDiskA, kDiskB, kDiskB, (uint16_t)(Off | kDiskC)}),
       {1},
       1},
      {"a disabled network device is always enabled again",
       Group(BBS_EMBED_NETWORK, {(uint16_t)(Off | kNet)}),
       {3},
       {} /* set below */,
       Group(BBS_EMBED_NETWORK, {kNet}),
       {3},
       1},
      {"a DisabledDevs path whose node runs past the variable lists nothing",
       Group(BBS_HARDDISK, {kDiskA, (uint16_t)(Off | kDiskB)}),
       {1},
       {} /* set below */,
       Group(BBS_HARDDISK, {kDiskA, kDiskB}),
       {1},
       1},
      {"a group without devices fits no option",
       Joined({Group(BBS_HARDDISK, {}), Group(BBS_HARDDISK, {kDiskC})}),
       {1},
       {},
       Group(BBS_HARDDISK, {kDiskC}),
       {1},
       1},
  };
  Cases[4].DisabledDevs = PathOf(0);
  Cases[6].DisabledDevs = PathOf(1);
  Cases[7].DisabledDevs = PathOf(0);
  Cases[7].DisabledDevs[2] = 28;  // the vendor node claims the end node and 4 bytes more
  for (const Case &C : Cases) {
    SetLegacyOrder(C.Stored);
    Enumerate();
    Set(u"DisabledDevs", C.DisabledDevs, &kBootManagerGuid);
    SetOrder(C.BootOrder);
    SetLegacyOrder(C.Stored);
    ASSERT_EQ(BuildLegacyGroups(), EFI_SUCCESS) << C.What;
    EXPECT_EQ(Read(u"LegacyDevOrder", &kLegacyGuid), C.Rebuilt) << C.What;
    EXPECT_EQ(Order(), C.NewBootOrder) << C.What;
    EXPECT_EQ(LegacyDev(), C.Groups) << C.What;
    FreeBootOptions();
  }
}

TEST_F(LegacyOrderTest, TheRebuildGivesEachLegacyOptionItsGroupsDevices) {
  SetOrder({1, 0, 2});
  SetLegacyOrder(Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, {kDiskC, kDiskA})}));
  Enumerate();
  const BOOT_OPTION_RECORD *Disks = FindBootOption(1);
  ASSERT_NE(Disks, nullptr);
  EXPECT_EQ(Disks->LegacyGroupOffset, 0u);
  ASSERT_EQ(Disks->LegacyDeviceCount, 2);
  EXPECT_EQ(Disks->LegacyDevices[0].BbsIndex, kDiskC);
  EXPECT_EQ(Disks->LegacyDevices[1].BbsIndex, kDiskA);
  // No device path and no strings: the name's two parts are unknown.
  EXPECT_EQ(std::u16string((const char16_t *)Disks->LegacyDevices[0].Name), u"Unknown Unknown");
  EXPECT_EQ(FindBootOption(2)->LegacyGroupOffset, 10u);
  EXPECT_EQ(FindBootOption(3)->LegacyDeviceCount, 0);  // no network group
  // One boot-list entry per device; the network option has none.
  EXPECT_EQ(GetBootListEntryCount(), 1 + 2 + 1);
  EXPECT_EQ(Order(), (std::vector<uint16_t>{1, 0, 2}));
}

TEST_F(LegacyOrderTest, ADamagedStoredOrderIsNeitherRebuiltNorLost) {
  const std::vector<uint8_t> Good = Joined({Group(BBS_HARDDISK, {kDiskA}), Group(BBS_CDROM, {kCd})});
  struct Case {
    const char *What;
    size_t LengthAt;
    uint16_t Length;
  } Cases[] = {
      {"a second group running one byte past the end", 12, 5},
      {"a second group of length 0", 12, 0},
      {"a first group as long as the variable", 4, (uint16_t)Good.size()},
  };
  for (const Case &C : Cases) {
    std::vector<uint8_t> Damaged = Good;
    Damaged[C.LengthAt] = (uint8_t)C.Length;
    Damaged[C.LengthAt + 1] = (uint8_t)(C.Length >> 8);
    SetLegacyOrder(Damaged);
    Enumerate();
    SetOrder({1, 2});
    EXPECT_EQ(BuildLegacyGroups(), EFI_VOLUME_CORRUPTED) << C.What;
    EXPECT_EQ(Read(u"LegacyDevOrder", &kLegacyGuid), Damaged) << C.What;
    EXPECT_EQ(Order(), (std::vector<uint16_t>{1, 2})) << C.What;
    EXPECT_EQ(FindBootOption(1)->LegacyDeviceCount, 0) << C.What;
    EXPECT_EQ(GetBootListEntryCount(), 1) << C.What;  // the UEFI option alone
    FreeBootOptions();
  }
  // The exact fit of the last group still reads.
  SetLegacyOrder(Good);
  Enumerate();
  SetOrder({1, 2});
  EXPECT_EQ(BuildLegacyGroups(), EFI_SUCCESS);
  EXPECT_EQ(Read(u"LegacyDevOrder", &kLegacyGuid), Good);
}

TEST(LegacyGroupRecord, ARecordMustLieWholeInsideTheOrder) {
  const std::vector<uint8_t> Order = Joined({Group(2, {1, 2}), Group(3, {})});  // 10 + 6 bytes
  EXPECT_EQ(LegacyGroupRecordSize(Order.data(), Order.size(), 0), 10u);
  EXPECT_EQ(LegacyGroupRecordSize(Order.data(), Order.size(), 10), 6u);  // the exact fit
  EXPECT_EQ(LegacyGroupRecordSize(Order.data(), Order.size() - 1, 10), 0u);
  EXPECT_EQ(LegacyGroupRecordSize(Order.data(), Order.size(), 11), 0u);
  EXPECT_EQ(LegacyGroupRecordSize(Order.data(), Order.size(), 17), 0u);
  // A length field that lies past the order's size is not read: here the
  // bytes past it would make a record of no entries.
  std::vector<uint8_t> Cut = Joined({Group(2, {1, 2}), Group(3, {})});
  Cut[14] = 1;
  EXPECT_EQ(LegacyGroupRecordSize(Cut.data(), 15, 10), 0u);
  EXPECT_EQ(LegacyGroupRecordSize(Cut.data(), 16, 10), 5u);
  EXPECT_EQ(LegacyGroupEntryCount(10), 2u);
  EXPECT_EQ(LegacyGroupEntryCount(6), 0u);
}

TEST_F(LegacyOrderTest, EditingTheCurrentGroupKeepsTheMarkersLast) {
  struct Case {
    const char *What;
    std::vector<uint16_t> Group;
    uint16_t Position;
    uint16_t Value;
    std::vector<uint16_t> After;
    EFI_STATUS Status;
  } Cases[] = {
      {"disabling B", {kDiskA, kDiskB, kDiskC, M}, 1, M, {kDiskA, kDiskC, M, M}, EFI_SUCCESS},
      {"enabling A in the disabled slot",
       {kDiskA, kDiskB, kDiskC, M},
       3,
       kDiskA,
       {kDiskB, kDiskC, kDiskA, M},
       EFI_SUCCESS},
      {"a device of another group in the disabled slot", {kDiskA, M, M}, 2, kCd, {kDiskA, kCd, M}, EFI_SUCCESS},
      {"two devices trade places", {kDiskA, kDiskB, kDiskC}, 0, kDiskC, {kDiskC, kDiskB, kDiskA}, EFI_SUCCESS},
      {"the same value", {kDiskA, kDiskB}, 1, kDiskB, {kDiskA, kDiskB}, EFI_SUCCESS},
      {"a device outside the group over a device", {kDiskA, kDiskB}, 0, kCd, {kDiskA, kDiskB}, EFI_INVALID_PARAMETER},
      {"a position past the group", {kDiskA, kDiskB}, 2, kDiskA, {kDiskA, kDiskB}, EFI_INVALID_PARAMETER},
  };
  for (const Case &C : Cases) {
    std::vector<uint16_t> Stored;
    for (uint16_t E : C.Group) Stored.push_back(E == M ? (uint16_t)(0xFF00 | kDiskC) : E);
    SetOrder({2, 1});
    SetLegacyOrder(Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, Stored)}));
    Enumerate();
    ASSERT_EQ(SelectLegacyBootGroup(0), C.Group.size()) << C.What;  // the hard disks, the first legacy record
    UINT64 Size = 0;
    VOID *Buffer = nullptr;
    UINT16 Value = C.Value;
    UINT64 Offset = 8 + LEGACY_GROUP_HEAD + 2 * (UINT64)C.Position;
    EXPECT_EQ(SetBbsOrderEntry(&Value, Offset, &Size, &Buffer), C.Status) << C.What;
    if (C.Status == EFI_SUCCESS) {
      ASSERT_NE(Buffer, nullptr);
      std::vector<uint8_t> Whole((uint8_t *)Buffer, (uint8_t *)Buffer + Size);
      EXPECT_EQ(Whole, Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, C.After)})) << C.What;
      FreePool(Buffer);
    } else {
      EXPECT_EQ(Buffer, nullptr) << C.What;
    }
    FreeBootOptions();
  }
  // Without a current group nothing can be edited.
  Enumerate();
  UINT64 Size = 0;
  VOID *Buffer = nullptr;
  UINT16 Value = kDiskA;
  EXPECT_EQ(SetBbsOrderEntry(&Value, 6, &Size, &Buffer), EFI_NOT_READY);
}

TEST_F(LegacyOrderTest, StepValuesWalkTheEnabledEntries) {
  SetOrder({1});
  SetLegacyOrder(Group(BBS_HARDDISK, {kDiskA, kDiskB, (uint16_t)(0xFF00 | kDiskC)}));
  Enumerate();
  SelectLegacyBootGroup(0);
  // A ONE_OF whose varstore offset names the entry.
  std::vector<uint8_t> OneOf(17, 0);
  OneOf[0] = EFI_IFR_ONE_OF_OP;
  OneOf[1] = 17;
  CONTROL_INFO Control{};
  Control.Opcode = (UINT64)(UINTN)OneOf.data();
  struct Case {
    uint16_t Position;
    BOOLEAN Previous;
    EFI_STATUS Status;
    uint16_t Value;
  } Cases[] = {{0, TRUE, EFI_SUCCESS, kDiskA}, {0, FALSE, EFI_SUCCESS, kDiskB}, {1, TRUE, EFI_SUCCESS, kDiskA},
               {1, FALSE, EFI_NOT_FOUND, 0},   {2, TRUE, EFI_NOT_FOUND, 0},     {3, TRUE, EFI_INVALID_PARAMETER, 0}};
  for (const Case &C : Cases) {
    uint16_t Offset = (uint16_t)(LEGACY_GROUP_HEAD + 2 * C.Position);
    OneOf[10] = (uint8_t)Offset;
    UINT16 Value = 0;
    EXPECT_EQ(GetBbsOrderStepValue(&Control, C.Previous, &Value), C.Status) << C.Position << " " << (int)C.Previous;
    if (C.Status == EFI_SUCCESS) EXPECT_EQ(Value, C.Value) << C.Position;
  }
}

TEST_F(LegacyOrderTest, NamesAndDisabledTestsReadTheCachedGroup) {
  SetOrder({1, 0});
  SetLegacyOrder(Group(BBS_HARDDISK, {kDiskB, kDiskA, (uint16_t)(0xFF00 | kDiskC)}));
  Enumerate();
  BOOT_OPTION_RECORD *Disks = FindBootOption(1);
  ASSERT_EQ(Disks->LegacyDeviceCount, 3);
  // The cache holds the disabled entry as the marker.
  EXPECT_EQ(Cached(VAR_INDEX_LEGACY_DEV_ORDER), Group(BBS_HARDDISK, {kDiskB, kDiskA, M}));
  EXPECT_EQ(GetBootOptionName(Disks), Disks->LegacyDevices[0].Name);
  const struct {
    uint16_t Device;
    BOOLEAN FromCache;
    BOOLEAN Disabled;
  } Cases[] = {{0, FALSE, FALSE}, {1, FALSE, FALSE}, {2, FALSE, TRUE}, {0, TRUE, FALSE},
               {2, TRUE, TRUE},   {3, FALSE, TRUE},  {3, TRUE, TRUE}};
  for (const auto &C : Cases)
    EXPECT_EQ(IsLegacyDeviceDisabled(Disks, C.Device, C.FromCache), C.Disabled) << C.Device << " " << (int)C.FromCache;
  // Boot-list entries 1 to 3 are the disks; the third is disabled.
  EXPECT_FALSE(IsBootListEntryDisabled(1, 1, FALSE, FALSE));
  EXPECT_TRUE(IsBootListEntryDisabled(3, 1, FALSE, FALSE));
  EXPECT_FALSE(IsBootListEntryDisabled(4, 1, FALSE, FALSE));  // past the end
  // A first entry that is the marker names the group as disabled.
  std::vector<uint8_t> AllOff = Group(BBS_HARDDISK, {M, M, M});
  ASSERT_EQ(
      ReplaceCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER, AllocateCopyPool(AllOff.size(), AllOff.data()), AllOff.size()),
      EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)GetLegacyGroupName(Disks)), u"Disabled in BBS Order");
  EXPECT_TRUE(IsLegacyDeviceDisabled(Disks, 0, FALSE));
  // An inactive option's devices are all disabled.
  Disks->Attributes &= ~BOOT_OPTION_ACTIVE;
  EXPECT_TRUE(IsLegacyDeviceDisabled(FindBootOption(1), 0, FALSE));
}

TEST_F(LegacyOrderTest, BootingADeviceGivesItTheFirstPriorityAndNumbersTheOthers) {
  SetOrder({2, 1, 0});
  SetLegacyOrder(Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, {kDiskA, kDiskB, kDiskC})}));
  Enumerate();
  const BOOT_OPTION_RECORD *Disks = FindBootOption(1);
  // Device C of the disks first, then the groups in BootOrder's order.
  ASSERT_EQ(MoveLegacyDeviceFirst(Disks, 2), EFI_SUCCESS);
  EXPECT_EQ(Priorities(), (std::vector<uint16_t>{2, 3, 0, 1, BBS_UNPRIORITIZED_ENTRY}));
  EXPECT_EQ(MoveLegacyDeviceFirst(Disks, 3), EFI_INVALID_PARAMETER);
  // By number with the order: group after group from 0.
  const uint16_t Order[] = {2, 1, 0};
  ASSERT_EQ(PrepareLegacyBootPriorities(Disks, Order, 3), EFI_SUCCESS);
  EXPECT_EQ(Priorities(), (std::vector<uint16_t>{1, 2, 3, 0, BBS_UNPRIORITIZED_ENTRY}));
  // The rest of an order that starts at its second entry: the CD is not in it.
  ASSERT_EQ(PrepareLegacyBootPriorities(Disks, Order + 1, 2), EFI_SUCCESS);
  EXPECT_EQ(Priorities(), (std::vector<uint16_t>{0, 1, 2, BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY}));
  // Without an order only the option's own group.
  ASSERT_EQ(PrepareLegacyBootPriorities(FindBootOption(2), nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(Priorities(), (std::vector<uint16_t>{BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY,
                                                 BBS_UNPRIORITIZED_ENTRY, 0, BBS_UNPRIORITIZED_ENTRY}));
}

TEST_F(LegacyOrderTest, ADeviceDisabledInTheStoredGroupIsNotBootedFrom) {
  SetOrder({1});
  SetLegacyOrder(Group(BBS_HARDDISK, {kDiskA, kDiskC, (uint16_t)(0xFF00 | kDiskB)}));
  Set(u"DisabledDevs", PathOf(0), &kBootManagerGuid);
  Enumerate();
  ASSERT_EQ(FindBootOption(1)->LegacyDeviceCount, 3);
  ASSERT_EQ(PrepareLegacyBootPriorities(FindBootOption(1), nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(Priorities(),
            (std::vector<uint16_t>{0, BBS_DO_NOT_BOOT_FROM, 1, BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY}));
}

TEST_F(LegacyOrderTest, EntriesPastTheBbsTableAreNeitherReadNorRanked) {
  // Index 9 names no BBS entry: the group's first, and a disabled one.
  SetOrder({1});
  SetLegacyOrder(Group(BBS_HARDDISK, {9, kDiskA, 0xFF09}));
  Enumerate();
  const BOOT_OPTION_RECORD *Disks = FindBootOption(1);
  ASSERT_EQ(Disks->LegacyDeviceCount, 3);
  EXPECT_EQ(Disks->LegacyDevices[0].BbsIndex, 9);
  EXPECT_EQ(Disks->LegacyDevices[0].Name[0], 0);  // nothing to name it by
  EFI_HANDLE Handle = nullptr;
  EXPECT_EQ(BbsDeviceHandle(9, &Handle), EFI_NOT_FOUND);
  EXPECT_EQ(BbsDeviceHandle(kDevices, &Handle), EFI_NOT_FOUND);
  EXPECT_EQ(BbsDeviceHandle(kDevices - 1, &Handle), EFI_SUCCESS);
  ASSERT_EQ(PrepareLegacyBootPriorities(Disks, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(Priorities(), (std::vector<uint16_t>{0, BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY,
                                                 BBS_UNPRIORITIZED_ENTRY, BBS_UNPRIORITIZED_ENTRY}));
  EXPECT_EQ(MoveLegacyDeviceFirst(Disks, 0), EFI_SUCCESS);
  EXPECT_EQ(Priorities()[kDiskA], 1);
}

TEST_F(LegacyOrderTest, TheDefaultsOrderFollowsTheLegacyOptionsOfBootOrder) {
  SetOrder({2, 1});
  SetLegacyOrder(Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, {kDiskB, kDiskA})}));
  Enumerate();
  // Defaults: the disks first in another order, and a CD group.
  const std::vector<uint8_t> Defaults = Joined({Group(BBS_HARDDISK, {kDiskA, kDiskB}), Group(BBS_CDROM, {kCd})});
  VOID *Built = nullptr;
  UINT64 Size = 0;
  ASSERT_EQ(BuildLegacyDevOrderFromBootOrder(&Built, &Size, Defaults.data(), Defaults.size()), EFI_SUCCESS);
  ASSERT_EQ(Size, Defaults.size());
  EXPECT_EQ(std::vector<uint8_t>((uint8_t *)Built, (uint8_t *)Built + Size),
            Joined({Group(BBS_CDROM, {kCd}), Group(BBS_HARDDISK, {kDiskA, kDiskB})}));
  EXPECT_EQ(FindBootOption(1)->LegacyGroupOffset, 8u);
  FreePool(Built);
  // A damaged defaults image builds nothing.
  std::vector<uint8_t> Damaged = Defaults;
  Damaged[14] = 0x40;
  Built = nullptr;
  EXPECT_EQ(BuildLegacyDevOrderFromBootOrder(&Built, &Size, Damaged.data(), Damaged.size()), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(Built, nullptr);
}

}  // namespace

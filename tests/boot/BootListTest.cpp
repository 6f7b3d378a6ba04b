// The boot list in the cached boot order, its disabled entries, hidden
// options, and deleting options from setup.
#include <string>
#include <vector>

#include "LegacyFixture.h"
#include "boot/OptionDeletion.h"
#include "console/PostOverride.h"
#include "console/TextConsole.h"
#include "engine/store/SaveActions.h"

namespace {

using namespace legacytest;

class BootListTest : public LegacyTest {
 protected:
  ~BootListTest() override {
    FreeDeletedOptions();
    host::UninstallPostOverride();
  }
  // Options A, B, C, D as Boot0000 to Boot0003; Attributes per option.
  void Options(const std::vector<uint32_t> &Attributes) {
    for (size_t I = 0; I < Attributes.size(); I++) {
      char16_t Var[9] = u"Boot0000";
      Var[7] = (char16_t)(u'0' + I);
      Set(Var, LoadOptionOf(Attributes[I], std::u16string(1, (char16_t)(u'A' + I)), FilePath(u"\\x.efi")));
    }
  }
  void CacheOrder(const std::vector<uint16_t> &Order) {
    std::vector<uint8_t> B;
    for (uint16_t V : Order) Put16(B, V);
    ASSERT_EQ(ReplaceCachedVariable(VAR_INDEX_BOOT_ORDER, AllocateCopyPool(B.size(), B.data()), B.size()), EFI_SUCCESS);
  }
  std::u16string Names(BOOLEAN InBootOrder) {
    std::u16string All;
    for (UINT16 N = 0; N < 6; N++) {
      const CHAR16 *Name = GetBootListEntryName(N, 1, InBootOrder);
      All += Name != nullptr ? (const char16_t *)Name : u"-";
    }
    return All;
  }
  std::u16string Disabled(BOOLEAN InBootOrder, BOOLEAN FromCache) {
    std::u16string All;
    for (UINT16 N = 0; N < 5; N++) All += IsBootListEntryDisabled(N, 1, InBootOrder, FromCache) ? u'x' : u'.';
    return All;
  }
};

TEST_F(BootListTest, TheBootOrderWalkPutsTheOptionsItLeavesOutAtItsDisabledMarker) {
  Options({1, 1, 1, 0});
  SetOrder({2, 0, 1, 3});
  Enumerate();
  const UINT16 M = gBootOptions.Boot.DisabledMarker;
  struct Case {
    const char *What;
    std::vector<uint16_t> Cached;
    std::u16string Names;
    std::u16string Disabled;  // from the cache
  } Cases[] = {
      {"the whole order", {2, 0, 1, 3}, u"CABD--", u"....."},
      {"options left out follow from the marker", {2, M, M, M}, u"CABD--", u"xx.x."},
      // The options left out are written over what follows the marker.
      {"a marker first", {M, 1}, u"ACD---", u"x.xx."},
      {"no marker: the walk ends where the order does", {1}, u"B-----", u"x.xx."},
      {"a number without a record ends the walk", {0, 9, 1}, u"A-----", u"..xx."},
      {"the walk takes no more numbers than there are options", {0, 1, 2, 3, 0}, u"ABCD--", u"....."},
  };
  for (const Case &C : Cases) {
    CacheOrder(C.Cached);
    EXPECT_EQ(Names(TRUE), C.Names) << C.What;
    EXPECT_EQ(Disabled(FALSE, TRUE), C.Disabled) << C.What;
  }
  // In list order; disabled by the active attribute (D is inactive).
  EXPECT_EQ(Names(FALSE), u"ABCD--");
  EXPECT_EQ(Disabled(FALSE, FALSE), u"...x.");
  // An unreadable cached order: no names in its order, every entry disabled.
  ASSERT_EQ(ReplaceCachedVariable(VAR_INDEX_BOOT_ORDER, nullptr, 0), EFI_SUCCESS);
  FreeVariableReadCopies();
  Set(u"BootOrder", {});
  EXPECT_EQ(Names(TRUE), u"------");
  EXPECT_EQ(Disabled(TRUE, FALSE), u"xxxxx");
}

TEST_F(BootListTest, HiddenOptionsGoBackAndLoseTheirNamesWhileTheyAreHidden) {
  Options({1, 1 | BOOT_OPTION_HIDDEN, 1, 1});
  SetOrder({1, 0, 2, 3});
  Enumerate();
  EXPECT_EQ(Order(), (std::vector<uint16_t>{1, 0, 2, 3}));  // off by default
  EXPECT_EQ(Names(FALSE), u"ABCD--");
  gBootOptions.HideHiddenBootOptions = 1;
  Enumerate();
  // The hidden option trades places until it is behind every shown one.
  EXPECT_EQ(Order(), (std::vector<uint16_t>{0, 2, 3, 1}));
  EXPECT_EQ(Names(FALSE), u"A-CD--");
  std::vector<UINT16> Swapped = {2, 1, 0, 3};
  MoveHiddenOptionsBack(Swapped.data(), Swapped.size());
  EXPECT_EQ(Swapped, (std::vector<UINT16>{2, 0, 3, 1}));
}

TEST_F(BootListTest, DeletingAnOptionTakesItOutOfTheListAndTheCachedOrder) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  InstallPostServices();
  host::PostOverrideConfig Config;
  ASSERT_NE(host::InstallPostOverride(Config), nullptr);
  gPostServices.PostState = POST_STATE_HANDSHAKE;
  Options({1, 1, 1});
  Set(u"Boot0003", LoadOptionOf(1, u"Disks", BbsPath(BBS_HARDDISK)));
  SetOrder({1, 0, 2, 3});
  Enumerate();
  ASSERT_EQ(DeleteBootOption(0), EFI_SUCCESS);
  EXPECT_EQ(gBootOptions.Boot.Count, 3u);
  EXPECT_EQ(FindBootOption(0), nullptr);
  EXPECT_EQ(Cached(VAR_INDEX_BOOT_ORDER), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
  EXPECT_EQ(Cached(11), (std::vector<uint8_t>{3, 0}));
  EXPECT_EQ(Cached(12), (std::vector<uint8_t>{2, 0}));  // the legacy group has no devices
  std::vector<host::PostOverrideCall> Boxes = host::PostOverrideCallsOf("MessageBox");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, u"SUCCESS");
  // A legacy group and an unknown number stay; the list is as it was.
  EXPECT_EQ(DeleteBootOption(3), EFI_UNSUPPORTED);
  EXPECT_EQ(DeleteBootOption(7), EFI_NOT_FOUND);
  EXPECT_EQ(gBootOptions.Boot.Count, 3u);
  // The save writes the order and deletes the option's variable.
  ASSERT_EQ(SaveAllVariables(), EFI_SUCCESS);
  EXPECT_EQ(Read(u"Boot0000"), std::vector<uint8_t>());
  EXPECT_FALSE(Read(u"Boot0001").empty());
  EXPECT_EQ(Order(), (std::vector<uint16_t>{1, 2, 3}));
  // The other UEFI options go too; the legacy group stays alone.
  ASSERT_EQ(DeleteBootOption(1), EFI_SUCCESS);
  ASSERT_EQ(DeleteBootOption(2), EFI_SUCCESS);
  EXPECT_EQ(Cached(VAR_INDEX_BOOT_ORDER), (std::vector<uint8_t>{3, 0}));
  EXPECT_EQ(gBootOptions.Boot.Count, 1u);
  EXPECT_EQ(DeletedBootOptionList()->Count, 3u);
}

TEST_F(BootListTest, DeletingTheOnlyOptionLeavesAnEmptyListAndOrder) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  InstallPostServices();
  ASSERT_NE(host::InstallPostOverride(host::PostOverrideConfig()), nullptr);
  gPostServices.PostState = POST_STATE_HANDSHAKE;
  Options({1});
  SetOrder({0});
  Enumerate();
  ASSERT_EQ(DeleteBootOption(0), EFI_SUCCESS);
  EXPECT_EQ(gBootOptions.Boot.Count, 0u);
  EXPECT_EQ(Cached(VAR_INDEX_BOOT_ORDER), std::vector<uint8_t>());
  EXPECT_EQ(Cached(11), (std::vector<uint8_t>{0, 0}));
}

TEST_F(BootListTest, DeletingNeedsThePostServices) {
  Options({1});
  Enumerate();
  EXPECT_EQ(DeleteBootOption(0), EFI_NOT_FOUND);  // no POST services protocol
  EXPECT_EQ(gBootOptions.Boot.Count, 1u);
  EXPECT_EQ(DeleteDriverOption(0), EFI_NOT_FOUND);
}

}  // namespace

// The boot menu popup's list: the names of the entries it can boot, and the
// boot-list entry behind each listed name, over a boot list of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine/EngineFixture.h"
#include "StandAlone.h"
#include "engine/core/Support.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeTexts.h"
#include "frontend/pages/BootMenuPopup.h"

namespace {

// One entry of the fake boot list: its name (nullptr: none, as for a hidden
// option while hidden options are hidden) and whether it is disabled.
struct FakeEntry {
  const char16_t *Name;
  bool Disabled;
};
std::vector<FakeEntry> gEntries;

UINT16 EFIAPI FakeCount(VOID) { return (UINT16)gEntries.size(); }
CHAR16 *EFIAPI FakeName(UINT16 Entry) {
  const char16_t *Name = Entry < gEntries.size() ? gEntries[Entry].Name : nullptr;
  if (Name == nullptr) return NULL;
  return (CHAR16 *)AllocateCopyPool(StrSize((const CHAR16 *)Name), Name);
}
BOOLEAN EFIAPI FakeDisabled(UINT16 Entry, UINTN, BOOLEAN, BOOLEAN) {
  return Entry < gEntries.size() && gEntries[Entry].Disabled ? TRUE : FALSE;
}

class BootMenuPopupTest : public EngineTest {
 protected:
  BootMenuPopupTest() {
    UseStandAloneSlots();
    gBootMenuPopupLinks.GetBootListEntryCount = FakeCount;
    gBootMenuPopupLinks.GetBootListEntryName = FakeName;
    gFrontEndLinks.IsBootListEntryDisabled = FakeDisabled;
    Item.Kind = GUI_ITEM_GUI;
    Item.Data = &List;
  }
  ~BootMenuPopupTest() override {
    for (UINT16 I = 0; I < List.Count; I++) FreePool(List.Texts[I]);
    FreePool(List.Texts);
    FreePool(gBootMenuPopup.Disabled);
    gBootMenuPopup = BootMenuPopupState{};
    gEntries.clear();
    UseStandAloneSlots();
  }

  std::vector<std::u16string> Fill() {
    OnBootMenuListEvent(&Item, -1);
    std::vector<std::u16string> Names;
    for (UINT16 I = 0; I < List.Count; I++) Names.push_back((const char16_t *)List.Texts[I]);
    return Names;
  }

  GuiListData List{};
  GuiItem Item{};
};

TEST_F(BootMenuPopupTest, TheListShowsTheNamedEnabledEntriesAndEachNameBootsItsOwnEntry) {
  struct Case {
    const char *What;
    std::vector<FakeEntry> Entries;
    std::vector<std::u16string> Listed;
    std::vector<UINT16> Booted;  // the entry behind each listed name
  };
  const Case Cases[] = {
      {"entries 0 and 2 disabled", {{u"A", true}, {u"B", false}, {u"C", true}, {u"D", false}}, {u"B", u"D"}, {1, 3}},
      {"none disabled", {{u"A", false}, {u"B", false}}, {u"A", u"B"}, {0, 1}},
      {"every entry disabled", {{u"A", true}, {u"B", true}}, {}, {}},
      {"an entry without a name",
       {{u"A", false}, {nullptr, false}, {u"C", false}, {u"D", true}, {u"E", false}},
       {u"A", u"C", u"E"},
       {0, 2, 4}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    gEntries = C.Entries;
    EXPECT_EQ(Fill(), C.Listed);
    for (UINT16 L = 0; L < C.Booted.size(); L++) EXPECT_EQ(BootListIndexOfListed(L), C.Booted[L]) << "listed " << L;
  }
}

// Sixty entries of which only entry 55 is disabled: the first name is entry 0
// and the names from the 56th on are one entry further on.
TEST_F(BootMenuPopupTest, ADisabledEntry55MovesOnlyTheNamesAfterIt) {
  static std::vector<std::u16string> Names;
  Names.clear();
  for (int I = 0; I < 60; I++) Names.push_back(u"Entry " + std::u16string(1, char16_t(u'A' + I % 26)));
  for (int I = 0; I < 60; I++) gEntries.push_back({Names[I].c_str(), I == 55});
  ASSERT_EQ(Fill().size(), 59u);
  EXPECT_EQ(BootListIndexOfListed(0), 0);
  EXPECT_EQ(BootListIndexOfListed(54), 54);
  EXPECT_EQ(BootListIndexOfListed(55), 56);
  EXPECT_EQ(BootListIndexOfListed(58), 59);
}

}  // namespace

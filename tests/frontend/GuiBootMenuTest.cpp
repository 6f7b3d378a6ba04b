// The POST-time GUI boot menu's answer: what each way of leaving the list
// popup does to the boot selection, the enter-setup flag and the default-boot
// hook, over a list popup of the test's own.
#include <gtest/gtest.h>

#include "../engine/EngineFixture.h"
#include "HookIds.h"
#include "StandAlone.h"
#include "engine/hooks/Hooks.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"

namespace {

EFI_STATUS gAnswer = EFI_SUCCESS;
UINT16 gChoice = 0, gOffered = 0;
EFI_STATUS EFIAPI FakeListPopup(EFI_HII_HANDLE, UINT16, UINT16, POST_MENU_ITEM *, UINTN Count, UINT16 *Chosen) {
  gOffered = (UINT16)Count;
  if (!EFI_ERROR(gAnswer)) *Chosen = gChoice;
  return gAnswer;
}

int gDefaultBoots = 0;
VOID EFIAPI CountDefaultBoot(VOID) { gDefaultBoots++; }
const HOOK_HANDLER kDefaultBoot[] = {{.Void = CountDefaultBoot}};
const HOOK_GROUP kHooks[] = {
    {HOOK_DEFAULT_BOOT, HookShapeVoid, {.Void = nullptr}, kDefaultBoot, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

class GuiBootMenuTest : public EngineTest {
 protected:
  GuiBootMenuTest() {
    UseStandAloneSlots();
    Old_ = SelectHookTable(kHooks);
    gFrontEndLinks.ShowListPopup = FakeListPopup;
    gFrontEndLinks.BootSelection = &Selection;
    gFrontEndLinks.EnterSetup = &EnterSetup;
    gFrontEndLinks.HideHiddenOptions = &Hide;
    gDefaultBoots = 0;
  }
  ~GuiBootMenuTest() override {
    SelectHookTable(Old_);
    UseStandAloneSlots();
  }
  const HOOK_GROUP *Old_ = nullptr;
  UINT16 Selection = 7;
  UINT8 EnterSetup = 0, Hide = 0;
};

TEST_F(GuiBootMenuTest, EachWayOfLeavingThePopupSetsTheBootAsTheMenuPromises) {
  struct Case {
    const char *What;
    EFI_STATUS Answer;
    UINT16 Choice;
    int DefaultBoots;
  } Cases[] = {
      // The popup answers a close without a choice (Esc) with Unsupported:
      // "ESC to boot using defaults" must still reach the default-boot hook.
      {"closed without a choice", EFI_UNSUPPORTED, 0, 1},
      {"aborted", EFI_ABORTED, 0, 1},
      {"no memory", EFI_OUT_OF_RESOURCES, 0, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    gDefaultBoots = 0;
    EnterSetup = 0;
    Selection = 7;
    gAnswer = C.Answer;
    gChoice = C.Choice;
    EXPECT_EQ(ShowGuiBootMenu(), C.Answer);
    EXPECT_EQ(gDefaultBoots, C.DefaultBoots);
    EXPECT_EQ(Selection, 0);
    EXPECT_EQ(EnterSetup, 0);
  }
}

TEST_F(GuiBootMenuTest, TheLastEntryEntersSetup) {
  // No boot-list entries here: the one entry offered is "Enter Setup".
  gAnswer = EFI_SUCCESS;
  gChoice = 0;
  EXPECT_EQ(ShowGuiBootMenu(), EFI_SUCCESS);
  EXPECT_EQ(gOffered, 1);
  EXPECT_EQ(EnterSetup, 1);
  EXPECT_EQ(Selection, 0);
  EXPECT_EQ(gDefaultBoots, 0);
}

}  // namespace

// The POST key query protocol as another driver calls it, and the boot from
// the graphical boot menu.
#include <vector>

#include "BootFixture.h"
#include "PostKeyQueryProtocol.h"
#include "boot/BoardHooks.h"
#include "boot/Handshake.h"
#include "boot/HotKeys.h"
#include "console/Keyboard.h"
#include "core/BoardProtocols.h"
#include "core/Variables.h"
#include "textui/Console.h"

namespace {

unsigned gMenuBoots = 0;
VOID EFIAPI CountMenuBoot(VOID) { gMenuBoots++; }

class PostKeyQueryTest : public BootTest {
 protected:
  PostKeyQueryTest() {
    gMenuBoots = 0;
    gBoardHookLinks.BootChosenEntryThenOthers = CountMenuBoot;
  }
  ~PostKeyQueryTest() override { ResetBoardHookLinks(); }
  POST_KEY_QUERY_PROTOCOL *Protocol() {
    EFI_GUID Guid = POST_KEY_QUERY_PROTOCOL_GUID;
    POST_KEY_QUERY_PROTOCOL *P = nullptr;
    EXPECT_EQ(Bs->LocateProtocol(&Guid, nullptr, (VOID **)&P), EFI_SUCCESS);
    return P;
  }
};

TEST_F(PostKeyQueryTest, TheQueryPollsOnceAndReportsTheRequests) {
  InstallPostKeyQueryProtocol();
  POST_KEY_QUERY_PROTOCOL *P = Protocol();
  ASSERT_NE(P, nullptr);
  host::KeyboardConfig Config;
  ASSERT_NE(host::InstallKeyboard(Config), nullptr);
  UINT8 Setup = 0xEE;
  UINT32 Flow = 0xEEEEEEEE;
  EXPECT_EQ(P->QueryPostHotKeys(&Setup, &Flow), EFI_NOT_READY);
  EXPECT_EQ(Setup, 0);
  EXPECT_EQ(Flow, 0u);
  host::PushKey(HOT_KEY_SCAN_DELETE, 0, 0x80000000U);
  EXPECT_EQ(P->QueryPostHotKeys(&Setup, &Flow), EFI_SUCCESS);
  EXPECT_EQ(Setup, 1);
  EXPECT_EQ(Flow, 0u);
  ResetHandshakeState();
  host::PushKey(HOT_KEY_SCAN_F8, 0, 0x80000000U);
  EXPECT_EQ(P->QueryPostHotKeys(&Setup, &Flow), EFI_SUCCESS);
  EXPECT_EQ(Setup, 0);
  EXPECT_EQ(Flow, 6u);
}

TEST_F(PostKeyQueryTest, ClosingTheKeyTimerTwiceIsHarmless) {
  InstallPostKeyQueryProtocol();
  ASSERT_EQ(StartPostTimer(), EFI_SUCCESS);
  ASSERT_NE(gTextScreen.PostTimerEvent, nullptr);
  Protocol()->ClosePostKeyTimer();
  EXPECT_EQ(gTextScreen.PostTimerEvent, nullptr);
  Protocol()->ClosePostKeyTimer();
  EXPECT_EQ(gTextScreen.PostTimerEvent, nullptr);
}

TEST_F(PostKeyQueryTest, FreeingTheStateTakesTheProtocolAway) {
  InstallPostKeyQueryProtocol();
  ASSERT_NE(Protocol(), nullptr);
  FreePostKeyQueryState();
  EFI_GUID Guid = POST_KEY_QUERY_PROTOCOL_GUID;
  VOID *P = nullptr;
  EXPECT_EQ(Bs->LocateProtocol(&Guid, nullptr, &P), EFI_NOT_FOUND);
}

TEST_F(PostKeyQueryTest, ABootFromTheBootMenuLeavesItsMarker) {
  BootFromBootMenuHook();
  std::vector<uint8_t> Marker;
  UINT32 Attributes = 0;
  ASSERT_TRUE(host::HostGetVariable(u"BbsPopupCalled", BBS_POPUP_CALLED_VARIABLE_GUID, &Marker, &Attributes));
  EXPECT_EQ(Marker, (std::vector<uint8_t>{0xAA, 0x55, 0xAA, 0x55}));
  EXPECT_EQ(Attributes, (UINT32)EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_EQ(gMenuBoots, 1u);
}

}  // namespace

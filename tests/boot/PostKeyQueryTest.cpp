// The POST key query protocol as another driver calls it, the decision
// whether the boot password is asked, and the boot from the graphical boot
// menu.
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

unsigned gPasswordChecks = 0, gMenuBoots = 0;
UINT8 EFIAPI CountPasswordCheck(VOID) {
  gPasswordChecks++;
  return 1;
}
VOID EFIAPI CountMenuBoot(VOID) { gMenuBoots++; }

class PostKeyQueryTest : public BootTest {
 protected:
  PostKeyQueryTest() {
    gPasswordChecks = gMenuBoots = 0;
    gBoardHookLinks.CheckPasswordAtBoot = CountPasswordCheck;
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

TEST_F(PostKeyQueryTest, TheBootPasswordIsAskedUnlessThePolicyWaivesIt) {
  struct Case {
    const char *What;
    int Enabled, AskPassword;  // the policy record's bytes 0 and 69; -1: no record
    int CheckUserPsw;          // -1: absent
    bool Asked;
  } Cases[] = {
      {"no policy record", -1, 0, -1, true},
      {"policy off (byte 0 is 0)", 0, 0, -1, true},
      {"policy asks (byte 69 is 1)", 1, 1, -1, true},
      {"policy waives it", 1, 0, -1, false},
      {"policy waives it, byte 69 not 1", 1, 2, -1, false},
      {"waived, but CheckUserPSW asks", 1, 0, 1, true},
      {"waived, CheckUserPSW 0", 1, 0, 0, false},
  };
  for (const Case &C : Cases) {
    gPasswordChecks = 0;
    host::HostDeleteVariable(u"CheckUserPSW", CHECK_USER_PSW_VARIABLE_GUID);
    if (C.CheckUserPsw >= 0)
      host::HostSetVariable(u"CheckUserPSW", CHECK_USER_PSW_VARIABLE_GUID, 3, {(uint8_t)C.CheckUserPsw});
    if (C.Enabled >= 0) host::InstallBootTimePolicy((uint8_t)C.Enabled, (uint8_t)C.AskPassword);
    InstallPostKeyQueryProtocol();  // the record is located at driver start
    EXPECT_EQ(CheckUserPasswordHook(), C.Asked ? 1 : 0) << C.What;
    EXPECT_EQ(gPasswordChecks, C.Asked ? 1u : 0u) << C.What;
    FreePostKeyQueryState();
  }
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

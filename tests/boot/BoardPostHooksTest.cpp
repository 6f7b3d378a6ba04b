// The board's handlers while POST shows its screen: the board-ready event
// group once console input exists, and the board platform's calls.
#include <string>

#include "BootFixture.h"
#include "boot/BoardHooks.h"
#include "console/Keyboard.h"
#include "core/BoardProtocols.h"
#include "core/Trace.h"

namespace {

unsigned gReady = 0;
VOID EFIAPI CountReady(EFI_EVENT, VOID *) { gReady++; }

class BoardPostHooksTest : public BootTest {
 protected:
  BoardPostHooksTest() {
    gReady = 0;
    EFI_GUID Group = BOARD_READY_EVENT_GROUP_GUID;
    EXPECT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountReady, nullptr, &Group, &Listener), EFI_SUCCESS);
  }
  ~BoardPostHooksTest() override { Bs->CloseEvent(Listener); }
  static int TraceCount(const std::string &Text) {
    int N = 0;
    for (const std::string &L : host::TraceLinesOfKind("board")) N += L.find(Text) != std::string::npos;
    return N;
  }
  EFI_EVENT Listener = nullptr;
};

TEST_F(BoardPostHooksTest, TheBoardReadyGroupIsSignalledWhenConsoleInputExists) {
  ASSERT_EQ(M.SystemTable()->ConIn, nullptr);
  SignalBoardReadyEvent();
  SignalBoardReadyEvent();  // still waiting: one wait, no second one
  EXPECT_EQ(gReady, 0u);
  ASSERT_NE(host::InstallKeyboard(), nullptr);
  EXPECT_EQ(gReady, 1u);
  EXPECT_EQ(gBoardHooks.ConInEvent, nullptr);
  // From now on every call signals at once.
  SignalBoardReadyEvent();
  EXPECT_EQ(gReady, 2u);
}

TEST_F(BoardPostHooksTest, WithConsoleInputTheGroupIsSignalledAtOnce) {
  ASSERT_NE(host::InstallKeyboard(), nullptr);
  SignalBoardReadyEvent();
  EXPECT_EQ(gReady, 1u);
  EXPECT_EQ(gBoardHooks.ConInEvent, nullptr);
}

TEST_F(BoardPostHooksTest, ThePlatformsCallsReachItsProtocolsAndNothingHappensWithoutThem) {
  // Without the protocols nothing is called and nothing fails.
  SetupEntryPlatformHook();
  PostKeyPollPlatformHook(nullptr, nullptr);
  BeforeEfiBootPlatformHook();
  AfterEfiBootPlatformHook();
  host::InstallBoardSetupPlatform();
  host::InstallBoardKeyPoll();
  host::InstallBoardEfiBoot();
  SetupEntryPlatformHook();
  EXPECT_EQ(host::SetupEntryCalls(), 1u);
  PostKeyPollPlatformHook(nullptr, nullptr);
  PostKeyPollPlatformHook(nullptr, nullptr);
  EXPECT_EQ(host::BoardKeyPollCalls(), 2u);
  EXPECT_EQ(TraceCount("key poll: first call (its interface, 0)"), 1);
  BeforeEfiBootPlatformHook();
  EXPECT_EQ(TraceCount("EFI boot: before"), 1);
  EXPECT_EQ(TraceCount("EFI boot: after"), 0);
  AfterEfiBootPlatformHook();
  EXPECT_EQ(TraceCount("EFI boot: after"), 1);
}

}  // namespace

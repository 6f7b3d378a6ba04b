/*
 * Drives the simulated console control protocol through its own function table and compares the
 * answers with the host's view of the same state. The fixture builds a machine first and installs
 * the protocol on it; a display is added only by the tests that need graphics. One call both locks
 * and unlocks the keyboard, depending on whether a lock is held, so the order of the Lock calls in
 * a test matters. The last test runs outside the fixture because it needs two machines in a row.
 */
#include <string>

#include "ConsoleFixture.h"
#include "core/Trace.h"

namespace {

class ConsoleControlTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    // The machine has to exist before the protocol can be installed on it.
    ConsoleFixture::SetUp();
    ASSERT_NE(host::InstallConsoleControl(), nullptr);
    Control = host::ConsoleControlProtocol();
  }
  // The protocol takes a non-const text, hence the cast on the literals.
  EFI_STATUS Lock(const char16_t *Password) { return Control->LockStdIn(Control, const_cast<CHAR16 *>(Password)); }

  EFI_CONSOLE_CONTROL_PROTOCOL *Control = nullptr;
};

TEST_F(ConsoleControlTest, IsFoundThroughTheDatabase) {
  EFI_GUID Guid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  ASSERT_EQ(Bs->LocateProtocol(&Guid, nullptr, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Interface, Control);
}

TEST_F(ConsoleControlTest, GetModeReportsModeGraphicsAndLock) {
  // The outputs start at the opposite of what is expected, so a value GetMode failed to write
  // would fail the test.
  EFI_CONSOLE_CONTROL_SCREEN_MODE Mode = EfiConsoleControlScreenGraphics;
  BOOLEAN Gop = TRUE, Locked = TRUE;
  ASSERT_EQ(Control->GetMode(Control, &Mode, &Gop, &Locked), EFI_SUCCESS);
  EXPECT_EQ(Mode, EfiConsoleControlScreenText);
  EXPECT_FALSE(Gop);
  EXPECT_FALSE(Locked);
  ASSERT_NE(InstallGop(), nullptr);
  // The lock output may be left out, while the mode output, as the last call shows, may not.
  ASSERT_EQ(Control->GetMode(Control, &Mode, &Gop, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Gop);
  EXPECT_EQ(Control->GetMode(Control, nullptr, &Gop, &Locked), EFI_INVALID_PARAMETER);
}

TEST_F(ConsoleControlTest, SetModeRecordsTextOrGraphics) {
  EXPECT_EQ(Control->SetMode(Control, EfiConsoleControlScreenGraphics), EFI_UNSUPPORTED);  // no display yet
  ASSERT_NE(InstallGop(), nullptr);
  ASSERT_EQ(Control->SetMode(Control, EfiConsoleControlScreenGraphics), EFI_SUCCESS);
  EXPECT_EQ(host::ConsoleScreenMode(), EfiConsoleControlScreenGraphics);
  EFI_CONSOLE_CONTROL_SCREEN_MODE Mode = EfiConsoleControlScreenText;
  Control->GetMode(Control, &Mode, nullptr, nullptr);
  EXPECT_EQ(Mode, EfiConsoleControlScreenGraphics);
  // The enum's end marker is not a mode. The refusal must leave the recorded mode alone, so
  // graphics is still expected afterwards.
  EXPECT_EQ(Control->SetMode(Control, EfiConsoleControlScreenMaxValue), EFI_INVALID_PARAMETER);
  EXPECT_EQ(host::ConsoleScreenMode(), EfiConsoleControlScreenGraphics);
  ASSERT_EQ(Control->SetMode(Control, EfiConsoleControlScreenText), EFI_SUCCESS);
  EXPECT_EQ(host::ConsoleScreenMode(), EfiConsoleControlScreenText);
}

TEST_F(ConsoleControlTest, LockThenUnlockWithTheSamePassword) {
  EXPECT_FALSE(host::StdInLocked());
  ASSERT_EQ(Lock(u"flash-42"), EFI_SUCCESS);
  EXPECT_TRUE(host::StdInLocked());
  BOOLEAN Locked = FALSE;
  EFI_CONSOLE_CONTROL_SCREEN_MODE Mode;
  Control->GetMode(Control, &Mode, nullptr, &Locked);
  EXPECT_TRUE(Locked);
  EXPECT_EQ(Lock(u"flash-43"), EFI_ACCESS_DENIED);
  // A shortened password and an empty one are refused as well, so the whole text including its
  // length has to match.
  EXPECT_EQ(Lock(u"flash-4"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Lock(u""), EFI_ACCESS_DENIED);
  EXPECT_TRUE(host::StdInLocked());
  ASSERT_EQ(Lock(u"flash-42"), EFI_SUCCESS);
  EXPECT_FALSE(host::StdInLocked());
  // The next lock may use another password.
  ASSERT_EQ(Lock(u"other"), EFI_SUCCESS);
  // Unlocking forgot the first password; while this lock is held only the new one opens it.
  EXPECT_EQ(Lock(u"flash-42"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Lock(u"other"), EFI_SUCCESS);
  EXPECT_EQ(Control->LockStdIn(Control, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ConsoleControlTest, ThePasswordNeverReachesTheTrace) {
  // The three calls take the three paths in turn: lock, refused unlock, unlock.
  Lock(u"s3cr3t-pw");
  Lock(u"wrong");
  Lock(u"s3cr3t-pw");
  // Without this check an empty trace would pass, as the loop would have nothing to look at.
  bool SawLock = false;
  for (const std::string &Line : host::TraceLines()) {
    EXPECT_EQ(Line.find("s3cr3t"), std::string::npos) << Line;
    EXPECT_EQ(Line.find("wrong"), std::string::npos) << Line;
    SawLock |= Line.find("input locked") != std::string::npos;
  }
  EXPECT_TRUE(SawLock);
}

TEST_F(ConsoleControlTest, UninstallReleasesTheLock) {
  ASSERT_EQ(Lock(u"pw"), EFI_SUCCESS);
  // No password is needed here. Afterwards the fixture's Control pointer must not be used, and
  // TearDown will call the uninstall a second time.
  ASSERT_EQ(host::UninstallConsoleControl(), EFI_SUCCESS);
  EXPECT_FALSE(host::StdInLocked());
  EXPECT_EQ(host::ConsoleControlProtocol(), nullptr);
}

// A lock held when its machine ended does not hold the next machine's keyboard.
TEST(ConsoleControlLifetime, ALockDoesNotOutliveItsMachine) {
  {
    // The machine ends with the lock held and no uninstall, so its end alone has to clear the
    // host's lock state.
    host::Machine First(host::MachineConfig{});
    ASSERT_NE(host::InstallConsoleControl(), nullptr);
    EFI_CONSOLE_CONTROL_PROTOCOL *C = host::ConsoleControlProtocol();
    ASSERT_EQ(C->LockStdIn(C, const_cast<CHAR16 *>(u"pw")), EFI_SUCCESS);
    EXPECT_TRUE(host::StdInLocked());
  }
  host::Machine Second(host::MachineConfig{});
  EXPECT_FALSE(host::StdInLocked());
  ASSERT_NE(host::InstallConsoleControl(), nullptr);
  // Asked again because installing the protocol on the new machine must not bring the old lock
  // back.
  EXPECT_FALSE(host::StdInLocked());
  // There is no fixture to do this, and it has to happen while the second machine still exists.
  host::UninstallConsoleControl();
}

}  // namespace

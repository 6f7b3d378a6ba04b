// A driver shows its own forms while x900sim boots: the board's fan hub
// calls SendForm once the devices are connected, and a scripted session in
// place of the graphical setup changes the fan mode as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "SimRun.h"
#include "Simulator.h"
#include "board/SendFormDriver.h"
#include "board/SetupEngineLink.h"
#include "board/forms/BoardDriver.h"
#include "core/Machine.h"
#include "core/Variables.h"

namespace {

using sim::SendFormDriver;

// What one run saw, inside the session and after SendForm returned.
struct SendFormRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  std::string NvramFile;
  std::string BindError;
  EFI_STATUS Status = EFI_NOT_STARTED;
  EFI_STATUS StringsOnly = EFI_NOT_STARTED;  // SendForm with the help texts' handle alone
  std::string Listing;                       // the pages as the session saw them
  EFI_STATUS Change = EFI_NOT_STARTED;
  UINT8 SetupActiveInside = 0;
  UINT8 SetupActiveAfter = 1;
  std::vector<uint8_t> StoreBeforeChange;  // the cache, as the session began
  std::vector<uint8_t> Nvram;              // FanHubSetup once SendForm returned
  std::vector<std::string> Callbacks;
  SendFormDriver::BrowserWork Work;
  size_t OtherDriverCalls = 0;  // callbacks the board's own drivers got
};

std::vector<uint8_t> ReadNvram() {
  std::vector<uint8_t> Data;
  host::HostGetVariable(sim::kFanHubStoreName, sim::kFanHubStoreGuid, &Data);
  return Data;
}

// The session: the listing, then the fan mode set to Turbo on its page.
EFI_STATUS PlaySession(const sim::SetupEngine &E, const SendFormDriver &D, SendFormRun *R) {
  R->SetupActiveInside = E.Link->Handshake->SetupActive;
  R->Listing = E.PageListing();
  CONTROL_INFO *Mode = E.FindControl(D.FormsHandle(), sim::kFanModeQuestion);
  if (Mode == nullptr) return EFI_NOT_FOUND;
  for (uint16_t Offset = 0; Offset < sim::kFanHubStoreSize; Offset++) {
    uint8_t Byte = 0xEE;
    E.Link->GetVariableValue(Mode->VariableIndex, Offset, 1, &Byte, FALSE);
    R->StoreBeforeChange.push_back(Byte);
  }
  uint8_t Turbo = sim::kFanModeTurbo;
  R->Change = E.ChangeValue(Mode, &Turbo, 1);
  return EFI_SUCCESS;
}

SendFormRun RunSendForm(const std::string &Name, bool Apply) {
  auto Dir = simtest::TempFolder("sendform-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  // The nested SendForm's refusal is a box on the screen; Enter closes it.
  O.ScriptPath = (Dir / "script.txt").string();
  std::ofstream(O.ScriptPath) << "at 1000\nkey ENTER\n";
  SendFormRun R;
  std::unique_ptr<SendFormDriver> D;
  O.AfterConnect = [&](unsigned) {
    sim::SetupEngine E;
    if (!sim::BindSetupEngine(&E, &R.BindError)) return;
    D = std::make_unique<SendFormDriver>();
    D->ApplyOnChange = Apply;
    if (EFI_ERROR(D->Publish())) return;
    EFI_FORM_BROWSER2_PROTOCOL *Browser = nullptr;
    EFI_GUID Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
    host::Current().BootServices()->LocateProtocol(&Guid, nullptr, (VOID **)&Browser);
    EFI_HII_HANDLE Help = D->StringsHandle();
    R.StringsOnly = Browser->SendForm(Browser, &Help, 1, nullptr, 0, nullptr, nullptr);
    sim::PlaySetupSession(E, [&] { return PlaySession(E, *D, &R); });
    R.Status = D->ShowForms();
    sim::PlaySetupSession(E, {});
    R.SetupActiveAfter = E.Link->Handshake->SetupActive;
    R.Nvram = ReadNvram();
    R.Callbacks = D->Callbacks();
    R.Work = D->Work();
    for (const auto &Other : boardforms::BoardFormDrivers()) R.OtherDriverCalls += Other->Stores().Calls.size();
  };
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::TraceLines(O.TracePath);
  R.NvramFile = simtest::ReadFile(O.NvramPath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::FindLine;

std::vector<std::string> PageLines(const std::string &Listing) {
  std::vector<std::string> Pages;
  std::istringstream In(Listing);
  for (std::string L; std::getline(In, L);)
    if (L.rfind("page ", 0) == 0) Pages.push_back(L);
  return Pages;
}

class SendFormScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Applied = new SendFormRun(RunSendForm("apply", true));
    NotApplied = new SendFormRun(RunSendForm("noapply", false));
  }
  static void TearDownTestSuite() {
    delete Applied;
    delete NotApplied;
  }
  static SendFormRun *Applied;
  static SendFormRun *NotApplied;
};
SendFormRun *SendFormScenario::Applied = nullptr;
SendFormRun *SendFormScenario::NotApplied = nullptr;

TEST_F(SendFormScenario, TheDriversFormsRunAsSetupAndTheBootGoesOn) {
  const SendFormRun &R = *Applied;
  ASSERT_EQ(R.BindError, "");
  EXPECT_EQ(R.Status, EFI_SUCCESS);
  EXPECT_EQ(R.Change, EFI_SUCCESS);
  EXPECT_EQ(R.SetupActiveInside, 1);
  EXPECT_EQ(R.SetupActiveAfter, 0);
  // After the driver's setup the boot manager boots as always.
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine);
  EXPECT_EQ(R.Result.Boots, 1u);
}

TEST_F(SendFormScenario, OnlyTheDriversHandleWithFormsIsParsed) {
  const SendFormRun &R = *Applied;
  // The help texts alone have no forms to show.
  EXPECT_EQ(R.StringsOnly, EFI_NOT_FOUND);
  EXPECT_GE(FindLine(R, "SendForm: 0 of 1 handles have forms"), 0);
  EXPECT_GE(FindLine(R, "SendForm: 1 of 2 handles have forms"), 0);
  // The board's pages stay as the blob has them, without a formset; the one
  // page with a handle is the fan hub's.
  std::vector<std::string> WithHandle;
  for (const std::string &P : PageLines(R.Listing))
    if (P.find(" no-handle ") == std::string::npos) WithHandle.push_back(P);
  ASSERT_EQ(WithHandle.size(), 1u) << R.Listing;
  EXPECT_NE(WithHandle[0].find("form 0x7100 title \"KVT Fan Hub\""), std::string::npos) << WithHandle[0];
  EXPECT_NE(R.Listing.find("prompt \"Fan Mode\""), std::string::npos) << R.Listing;
  EXPECT_EQ(R.Listing.find("prompt \"Core Performance Boost\""), std::string::npos) << R.Listing;
  // Nor did the board's drivers hear any callback.
  EXPECT_EQ(R.OtherDriverCalls, 0u);
}

TEST_F(SendFormScenario, OpenRetrieveThenTheScriptedChangeGivesChangingAndChanged) {
  const SendFormRun &R = *Applied;
  // The browser's copy starts as the driver keeps its store.
  ASSERT_EQ(R.StoreBeforeChange.size(), 4u);
  EXPECT_EQ(R.StoreBeforeChange[0], sim::kFanModeStandard);
  EXPECT_EQ(R.StoreBeforeChange[1], sim::FanDutyOfMode(sim::kFanModeStandard));
  const std::vector<std::string> Expected = {
      "open 0x7101",       "open 0x7103",        "retrieve 0x7101 1", "retrieve 0x7103 0",
      "changing 0x7101 2", "changed 0x7101 2",   "close 0x7101",      "close 0x7103",
  };
  EXPECT_EQ(R.Callbacks, Expected);
  // The trace shows them in the same order.
  int At = FindLine(R, "fan hub calls SendForm with 2 handles");
  ASSERT_GE(At, 0);
  for (const std::string &C : Expected) {
    int Next = FindLine(R, "sendform callback " + C, At + 1);
    EXPECT_GT(Next, At) << C;
    At = Next;
  }
}

TEST_F(SendFormScenario, BrowserCallbackInsideTheCallbackRoundTripsTheDuty) {
  const SendFormDriver::BrowserWork &W = Applied->Work;
  ASSERT_TRUE(W.Done);
  EXPECT_EQ(W.SizeStatus, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(W.Retrieved, EFI_SUCCESS);
  EXPECT_EQ(W.Stored, EFI_SUCCESS);
  EXPECT_EQ(W.RetrievedAgain, EFI_SUCCESS);
  EXPECT_EQ(W.Before.rfind(u"OFFSET=0&WIDTH=", 0), 0u);
  // The browser's copy holds the new mode and the old duty; after the store
  // it holds the duty of the new mode, and nothing else changed.
  std::vector<uint8_t> Before = {sim::kFanModeTurbo, sim::FanDutyOfMode(sim::kFanModeStandard), 0, 0};
  std::vector<uint8_t> After = {sim::kFanModeTurbo, sim::FanDutyOfMode(sim::kFanModeTurbo), 0, 0};
  EXPECT_EQ(W.BytesBefore, Before);
  EXPECT_EQ(W.BytesAfter, After);
}

TEST_F(SendFormScenario, ANestedSendFormIsRefusedWithItsBox) {
  const SendFormRun &R = *Applied;
  EXPECT_EQ(R.Work.Nested, EFI_UNSUPPORTED);
  int Box = FindLine(R, "[SendForm Unsupported] SendForm Not suppored Nestedly or from Valid Setup Context!");
  int Changed = FindLine(R, "sendform callback changed 0x7101");
  ASSERT_GE(Box, 0);
  EXPECT_GT(Box, Changed);
  EXPECT_NE(R.Trace[Box].find("POST message box"), std::string::npos) << R.Trace[Box];
  // The refused call parsed nothing: one SendForm only looked at handles.
  int Looked = 0;
  for (const std::string &L : R.Trace) Looked += L.find("handles have forms") != std::string::npos;
  EXPECT_EQ(Looked, 2);
}

TEST_F(SendFormScenario, FormApplyFromTheChangedCallbackWritesNvram) {
  const SendFormRun &R = *Applied;
  std::vector<uint8_t> Written = {sim::kFanModeTurbo, sim::FanDutyOfMode(sim::kFanModeTurbo), 0, 0};
  EXPECT_EQ(R.Nvram, Written);
  // The run's NVRAM file keeps it for the next boot.
  std::istringstream In(R.NvramFile);
  std::string Line, Found;
  for (; std::getline(In, Line);)
    if (Line.find(" FanHubSetup ") != std::string::npos) Found = Line;
  ASSERT_NE(Found, "") << R.NvramFile;
  EXPECT_NE(Found.find("025A0000"), std::string::npos) << Found;
}

TEST_F(SendFormScenario, WithoutFormApplyTheChangeStaysInTheBrowser) {
  const SendFormRun &R = *NotApplied;
  EXPECT_EQ(R.Status, EFI_SUCCESS);
  EXPECT_EQ(R.Work.BytesAfter[1], sim::FanDutyOfMode(sim::kFanModeTurbo));
  // Setup ended without a save: the store is as the driver first wrote it.
  std::vector<uint8_t> First = {sim::kFanModeStandard, sim::FanDutyOfMode(sim::kFanModeStandard), 0, 0};
  EXPECT_EQ(R.Nvram, First);
  EXPECT_EQ(R.NvramFile.find("025A0000"), std::string::npos);
}

}  // namespace

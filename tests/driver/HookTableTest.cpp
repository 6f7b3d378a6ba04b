#include "driver/HookTable.h"

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../engine/EngineFixture.h"
#include "SourceTree.h"
#include "boot/BoardHooks.h"
#include "boot/DriveSecurity.h"
#include "boot/PasswordPrompt.h"
#include "driver/StandIns.h"
#include "textui/UiControls.h"
#include "engine/passwords/Passwords.h"
#include "engine/core/Support.h"

namespace {

// The firmware's own table.
class HookTableTest : public EngineTest {};

TEST_F(HookTableTest, EveryIdIsPresentOnceInAscendingOrder) {
  UINT32 Expected = HOOK_ID_FIRST;
  const HOOK_GROUP *G = SetupHookTable;
  for (; G->Id != HOOK_ID_END; G++, Expected++) {
    EXPECT_EQ(G->Id, Expected);
    EXPECT_EQ(G->HandlerCount == 0, G->Handlers == nullptr) << std::hex << G->Id;
    EXPECT_NE(G->Entry.Void, nullptr);
    EXPECT_EQ(FindHookGroup(G->Id), G);
  }
  EXPECT_EQ(Expected, HOOK_ID_LAST + 1);
}

TEST_F(HookTableTest, GroupsHoldTheirShapesAndHandlersInOrder) {
  struct Want {
    UINT32 Id;
    HOOK_SHAPE Shape;
    std::vector<HOOK_VOID_FN> Handlers;  // compared as addresses
  };
  auto V = [](auto F) { return (HOOK_VOID_FN)(VOID *)F; };
  const Want Rows[] = {
      {HOOK_LOGO,
       HookShapeVoid,
       {V(ShowBootLogoAndPrompt), V(HandlePendingResetRequest), V(ShowHighResBootLogo), V(SignalBoardReadyEvent),
        V(BlankHighResBootLogo)}},
      {HOOK_POST_PASSWORD, HookShapePassword, {V(CheckUserPasswordHook), V(RegisterHddSecurityNotify)}},
      {HOOK_DEFAULT_BOOT, HookShapeVoid, {V(HookNoOperation)}},
      {HOOK_KEY_TO_ACTION, HookShapeKey, {V(MapKeyToAction)}},
      {HOOK_POST_KEY_POLL, HookShapeArgs, {V(PollPostHotKeys), V(PostKeyPollPlatformHook)}},
      {HOOK_BEFORE_EFI_BOOT,
       HookShapeVoid,
       {V(SelectGopModeFromEdid), V(ExitFlagHook), V(BeforeEfiBootPlatformHook), V(FindWindowsBootManager)}},
      {HOOK_RESERVED_12, HookShapeArg, {V(ReturnZero)}},
      {HOOK_PASSWORD_ENCODE, HookShapeArgs, {V(EncodePasswordDefault)}},
      {HOOK_TEXT_COLORS, HookShapeColors, {V(GetTextUiColors)}},
      {HOOK_LOAD_DEFAULTS_ACTION, HookShapeArgs, {V(LoadDefaultsHook)}},
      {HOOK_POINTER_TO_ACTION, HookShapePointer, {V(MapClickToAction)}},
      {HOOK_SETUP_DATA_LOADED, HookShapeVoid, {V(ApplyBoardItemTables), V(InstallDateTimeHandlers)}},
      {HOOK_RESERVED_24, HookShapeArgs, {V(HookNoOperationArgs)}},
      {HOOK_SETUP_DATA_LOADED_LATE, HookShapeVoid, {V(CsmPolicyHook), V(InstallSetupVariableProtocol)}},
      {HOOK_RESERVED_27, HookShapeVoid, {}},
  };
  for (const Want &W : Rows) {
    const HOOK_GROUP *G = FindHookGroup(W.Id);
    ASSERT_NE(G, nullptr) << std::hex << W.Id;
    EXPECT_EQ(G->Shape, W.Shape) << std::hex << W.Id;
    ASSERT_EQ(G->HandlerCount, W.Handlers.size()) << std::hex << W.Id;
    for (size_t I = 0; I < W.Handlers.size(); I++) EXPECT_EQ(G->Handlers[I].Void, W.Handlers[I]) << std::hex << W.Id;
  }
}

TEST_F(HookTableTest, TheKeyPollEntryWorksAsATimerNotifyFunction) {
  const HOOK_GROUP *G = FindHookGroup(HOOK_POST_KEY_POLL);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ((VOID *)G->Entry.Args, (VOID *)PostKeyPollHookEntry);
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PostKeyPollHookEntry, nullptr, &Event),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->SignalEvent(Event), EFI_SUCCESS);
  Bs->CloseEvent(Event);
  // Every entry function runs through its own group without failing.
  InvokeHook(HOOK_LOGO, ShowBootLogoAndPrompt);
  EXPECT_EQ(InvokePostPasswordHook(), 0);
  UI_KEY_RECORD Key{};
  EXPECT_EQ(InvokeKeyToActionHook(&Key), 0u);
  EXPECT_EQ(InvokeHookWithArg(HOOK_RESERVED_10, ReturnZero, &Key), 0u);
}

// Every hook id is invoked by a module that is built, or is on the list of
// what is not built yet with the module that will, or is one the table
// leaves to nobody; an id on the list is not invoked yet.
TEST(HookDispatchTest, EveryIdIsInvokedOrListedAsNotBuilt) {
  std::map<std::string, UINT32> Ids;
  std::string Header = sourcetree::ReadFile(sourcetree::kRoot / "include" / "HookIds.h");
  std::regex Define(R"(#define (HOOK_[A-Z0-9_]+) (0xFFFF00[0-9A-F]{2})U)");
  for (std::sregex_iterator M(Header.begin(), Header.end(), Define), End; M != End; ++M)
    if ((*M)[1] != "HOOK_ID_BASE" && (*M)[1] != "HOOK_ID_FIRST" && (*M)[1] != "HOOK_ID_LAST")
      Ids[(*M)[1]] = (UINT32)std::stoul((*M)[2], nullptr, 16);
  ASSERT_EQ(Ids.size(), (size_t)(HOOK_ID_LAST - HOOK_ID_FIRST + 1));
  // The ids whose dispatch shape names the id itself.
  const std::map<std::string, std::string> Wrappers = {
      {"HOOK_POST_PASSWORD", "InvokePostPasswordHook"},    {"HOOK_KEY_TO_ACTION", "InvokeKeyToActionHook"},
      {"HOOK_TEXT_COLORS", "InvokeTextColorsHook"},        {"HOOK_POINTER_TO_ACTION", "InvokePointerToActionHook"},
      {"HOOK_POST_KEY_POLL", "PostKeyPollHookEntry"},
  };
  const std::set<std::string> Nobody = {"HOOK_RESERVED_10", "HOOK_RESERVED_11", "HOOK_RESERVED_12", "HOOK_RESERVED_13",
                                        "HOOK_BBS_MENU",    "HOOK_RESERVED_24", "HOOK_RESERVED_27"};
  // The product's sources, less the dispatcher and the table that name every id.
  std::string Product;
  for (const auto &File : sourcetree::Sources({"engine", "textui", "boot", "toolkit", "frontend", "driver"}))
    if (File.parent_path().filename() != "hooks" && File.filename() != "HookTable.cpp" &&
        File.filename() != "StandIns.cpp")
      Product += sourcetree::ReadFile(File);
  std::set<UINT32> Listed;
  for (UINTN I = 0; I < kNotBuiltYetCount; I++)
    if (kNotBuiltYet[I].HookId != 0 && kNotBuiltYet[I].StandIn == nullptr) Listed.insert(kNotBuiltYet[I].HookId);
  for (const auto &[Name, Id] : Ids) {
    auto Named = [&](const std::string &Word) { return std::regex_search(Product, std::regex("\\b" + Word + "\\b")); };
    bool Invoked = Named(Name) || (Wrappers.count(Name) && Named(Wrappers.at(Name)));
    if (Nobody.count(Name)) {
      EXPECT_FALSE(Listed.count(Id)) << Name << " is invoked by nobody";
      continue;
    }
    EXPECT_NE(Invoked, Listed.count(Id) != 0) << Name << (Invoked ? " is invoked and still listed" : " is invoked by nobody and not listed");
  }
}

}  // namespace

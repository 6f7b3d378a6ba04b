#include "engine/hooks/Hooks.h"

#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "core/StatusCode.h"
#include "engine/core/Support.h"

namespace {

// What the handlers of the test tables did, in order.
std::vector<std::string> gCalls;
VOID *gFirst, *gSecond;

VOID EFIAPI VoidA(VOID) { gCalls.push_back("A"); }
VOID EFIAPI VoidB(VOID) { gCalls.push_back("B"); }
VOID EFIAPI VoidDefault(VOID) { gCalls.push_back("default"); }
UINTN EFIAPI ArgTimes2(VOID *A) { return gCalls.push_back("x2"), (UINTN)A * 2; }
UINTN EFIAPI ArgPlus1(VOID *A) { return gCalls.push_back("+1"), (UINTN)A + 1; }
UINTN EFIAPI ArgDefault(VOID *A) { return gCalls.push_back("default"), (UINTN)A + 100; }
VOID EFIAPI ArgsRecord(VOID *A, VOID *B) { gCalls.push_back("args"), gFirst = A, gSecond = B; }
VOID EFIAPI ArgsDefault(VOID *, VOID *) { gCalls.push_back("default"); }
UINT8 EFIAPI Byte01(VOID) { return gCalls.push_back("01"), 0x01; }
UINT8 EFIAPI Byte80(VOID) { return gCalls.push_back("80"), 0x80; }
UINT8 EFIAPI ByteDefault(VOID) { return gCalls.push_back("default"), 0x42; }
// Changes the key it got; the next handler must not see that.
UINT32 EFIAPI KeyScribble(UI_KEY_RECORD *Key) {
  gCalls.push_back("scan=" + std::to_string(Key->ScanCode));
  Key->ScanCode = 0x99;
  Key->Rest[10] = 0x77;
  return 5;
}
UINT32 EFIAPI KeyDefault(UI_KEY_RECORD *Key) {
  gCalls.push_back("default scan=" + std::to_string(Key->ScanCode));
  Key->ScanCode = 0x55;
  return 9;
}
EFI_STATUS EFIAPI ColorsFill(UINT8 *C1, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *,
                             UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *C15) {
  gCalls.push_back("colors");
  if (C1) *C1 = 0x1F;
  if (C15) *C15 = 0x4E;
  return EFI_WARN_STALE_DATA;
}
EFI_STATUS EFIAPI ColorsDefault(UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *,
                                UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *, UINT8 *) {
  return gCalls.push_back("default"), EFI_UNSUPPORTED;
}
UINT32 EFIAPI PointerFirst(VOID *Event) { return gCalls.push_back("first"), *(UINT32 *)Event; }
UINT32 EFIAPI PointerSecond(VOID *Event) { return gCalls.push_back("second"), *(UINT32 *)Event + 1; }
UINT32 EFIAPI PointerDefault(VOID *) { return gCalls.push_back("default"), 77; }

const HOOK_HANDLER kVoidAB[] = {{.Void = VoidA}, {.Void = VoidB}, {.Void = VoidA}};
const HOOK_HANDLER kArgs[] = {{.Arg = ArgTimes2}, {.Arg = ArgPlus1}};
const HOOK_HANDLER kTwo[] = {{.Args = ArgsRecord}};
const HOOK_HANDLER kBytes[] = {{.Byte = Byte01}, {.Byte = Byte80}};
const HOOK_HANDLER kKeys[] = {{.Key = KeyScribble}, {.Key = KeyScribble}};
const HOOK_HANDLER kColors[] = {{.Colors = ColorsFill}};
const HOOK_HANDLER kPointers[] = {{.Pointer = PointerFirst}, {.Pointer = PointerSecond}};

// Ids of the test table; 0xFFFF0006 and 0xFFFF0009 are present with no handlers.
const HOOK_GROUP kTable[] = {
    {0xFFFF0001, HookShapeVoid, {.Void = VoidDefault}, kVoidAB, 3},
    {0xFFFF0002, HookShapePassword, {.Void = VoidDefault}, kBytes, 2},
    {0xFFFF0003, HookShapeArg, {.Void = VoidDefault}, kArgs, 2},
    {0xFFFF0004, HookShapeArgs, {.Void = VoidDefault}, kTwo, 1},
    {0xFFFF0006, HookShapeVoid, {.Void = VoidDefault}, nullptr, 0},
    {0xFFFF0007, HookShapeKey, {.Void = VoidDefault}, kKeys, 2},
    {0xFFFF0009, HookShapeArg, {.Void = VoidDefault}, nullptr, 0},
    {0xFFFF000A, HookShapePassword, {.Void = VoidDefault}, nullptr, 0},
    {0xFFFF000B, HookShapeKey, {.Void = VoidDefault}, nullptr, 0},
    {0xFFFF000C, HookShapePointer, {.Void = VoidDefault}, nullptr, 0},
    {0xFFFF0015, HookShapeColors, {.Void = VoidDefault}, kColors, 1},
    {0xFFFF001F, HookShapePointer, {.Void = VoidDefault}, kPointers, 2},
    {HOOK_ID_END, HookShapeVoid, {.Void = VoidDefault}, nullptr, 0},
};

class HooksTest : public EngineTest {
 protected:
  HooksTest() {
    gCalls.clear();
    SelectHookTable(kTable);
  }
  using Calls = std::vector<std::string>;
};

TEST_F(HooksTest, VoidHandlersRunInTableOrderAndTheDefaultOnlyForAMissingId) {
  InvokeHook(0xFFFF0001, VoidDefault);
  EXPECT_EQ(gCalls, (Calls{"A", "B", "A"}));
  gCalls.clear();
  InvokeHook(0xFFFF0006, VoidDefault);  // present, empty
  EXPECT_TRUE(gCalls.empty());
  InvokeHook(0xFFFF0005, VoidDefault);  // absent
  EXPECT_EQ(gCalls, (Calls{"default"}));
  InvokeHook(0xFFFF0005, nullptr);
}

TEST_F(HooksTest, IdsOutsideTheRangeAlwaysRunTheDefault) {
  for (UINT32 Id : {0u, 0xFFFF0000u, 0xFFFF0028u, 0x12345678u, 0xFFFE0001u}) {
    gCalls.clear();
    InvokeHook(Id, VoidDefault);
    EXPECT_EQ(gCalls, (Calls{"default"})) << std::hex << Id;
    EXPECT_EQ(FindHookGroup(Id), nullptr);
  }
}

TEST_F(HooksTest, WithArgGivesTheLastResult) {
  EXPECT_EQ(InvokeHookWithArg(0xFFFF0003, ArgDefault, (VOID *)10), 11u);
  EXPECT_EQ(gCalls, (Calls{"x2", "+1"}));  // each handler gets the argument itself
  gCalls.clear();
  EXPECT_EQ(InvokeHookWithArg(0xFFFF0009, ArgDefault, (VOID *)10), 0u);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(InvokeHookWithArg(0xFFFF0008, ArgDefault, (VOID *)10), 110u);
  EXPECT_EQ(gCalls, (Calls{"default"}));
}

TEST_F(HooksTest, WithArgsPassesBothInOrder) {
  int X, Y;
  InvokeHookWithArgs(0xFFFF0004, ArgsDefault, &X, &Y);
  EXPECT_EQ(gCalls, (Calls{"args"}));
  EXPECT_EQ(gFirst, &X);
  EXPECT_EQ(gSecond, &Y);
  gCalls.clear();
  InvokeHookWithArgs(0xFFFF0014, ArgsDefault, &X, &Y);
  EXPECT_EQ(gCalls, (Calls{"default"}));
}

TEST_F(HooksTest, PasswordShapeOrsTheHandlersBytes) {
  EXPECT_EQ(InvokeByteOrHook(0xFFFF0002, ByteDefault), 0x81);
  EXPECT_EQ(gCalls, (Calls{"01", "80"}));
  EXPECT_EQ(InvokePostPasswordHook(), 0x81);  // the fixed id reads the same group
  gCalls.clear();
  EXPECT_EQ(InvokeByteOrHook(0xFFFF000A, ByteDefault), 0);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(InvokeByteOrHook(0xFFFF0005, ByteDefault), 0x42);
}

TEST_F(HooksTest, EveryKeyHandlerGetsAFreshCopyOfTheRecord) {
  UI_KEY_RECORD Key{};
  Key.ScanCode = SCAN_F2;
  EXPECT_EQ(InvokeKeyToActionHook(&Key), 5u);
  EXPECT_EQ(gCalls, (Calls{"scan=12", "scan=12"}));
  EXPECT_EQ(Key.ScanCode, SCAN_F2);  // the caller's record is untouched
  EXPECT_EQ(Key.Rest[10], 0);
  gCalls.clear();
  EXPECT_EQ(InvokeKeyHook(0xFFFF000B, KeyDefault, &Key), 0u);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(InvokeKeyHook(0xFFFF0005, KeyDefault, &Key), 9u);
  EXPECT_EQ(gCalls, (Calls{"default scan=12"}));
  EXPECT_EQ(Key.ScanCode, SCAN_F2);  // the default gets a copy too
}

TEST_F(HooksTest, TextColorsHandlersGetTheCallersPointers) {
  UINT8 C[15] = {};
  EXPECT_EQ(InvokeTextColorsHook(&C[0], &C[1], &C[2], &C[3], &C[4], &C[5], &C[6], &C[7], &C[8], &C[9], &C[10], &C[11],
                                 &C[12], &C[13], &C[14]),
            EFI_WARN_STALE_DATA);
  EXPECT_EQ(C[0], 0x1F);
  EXPECT_EQ(C[14], 0x4E);
  UINT8 *None[15] = {};
  EXPECT_EQ(InvokeColorsHook(0xFFFF0015, ColorsDefault, None), EFI_WARN_STALE_DATA);
  EXPECT_EQ(InvokeColorsHook(0xFFFF0016, ColorsDefault, None), EFI_UNSUPPORTED);
}

TEST_F(HooksTest, PointerShapeGivesTheLastActionCode) {
  UINT32 Event = 40;
  EXPECT_EQ(InvokePointerToActionHook(&Event), 41u);
  EXPECT_EQ(gCalls, (Calls{"first", "second"}));
  gCalls.clear();
  EXPECT_EQ(InvokePointerHook(0xFFFF000C, PointerDefault, &Event), 0u);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(InvokePointerHook(0xFFFF0020, PointerDefault, &Event), 77u);
}

TEST_F(HooksTest, AGroupOfAnotherShapeRunsNothingAndIsLogged) {
  host::InstallStatusCodeProtocol();
  size_t Base = host::StatusCodes().size();
  EXPECT_EQ(InvokeHookWithArg(0xFFFF0001, ArgDefault, nullptr), 0u);
  InvokeHook(0xFFFF0003, VoidDefault);
  EXPECT_TRUE(gCalls.empty());
  ASSERT_EQ(host::StatusCodes().size(), Base + 2);
  EXPECT_NE(host::StatusCodes()[Base].Text.find("FFFF0001"), std::string::npos);
}

}  // namespace

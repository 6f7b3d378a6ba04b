// A machine with the driver library on it and the text screen's state put
// back to its start, with helpers to install the simulated display and text
// console and to read the live buffer and the console's call log.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StandAlone.h"
#include "console/ConsoleControl.h"
#include "console/Display.h"
#include "console/TextConsole.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "driver/ModuleStates.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "textui/Bgrt.h"
#include "textui/Externals.h"
#include "textui/PostMessage.h"
#include "textui/ScreenBuffer.h"

// Console text modes of the simulated console.
constexpr UINTN kMode80x25 = 0;
constexpr UINTN kMode80x50 = 1;
constexpr UINTN kMode100x31 = 2;

class TextUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine = std::make_unique<host::Machine>(host::MachineConfig{});
    Bs = Machine->BootServices();
    ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), Machine->SystemTable()), EFI_SUCCESS);
    ForgetModuleStates();
    ResetTextUiExternals();
  }
  void TearDown() override {
    FreeModuleStates();
    ResetTextUiExternals();
    host::PoolClearFailures();
    host::UninstallConsoleControl();
    host::UninstallTextConsole();
    host::UninstallDisplay();
    Machine.reset();
  }
  // The text screens' own state back to its start within a test.
  static void ResetState() {
    ReleaseTextScreen();
    ForgetBgrt();
    ResetTextUiExternals();
    ResetPostMessageArea();
  }

  // The display (800 x 600 unless given) and the text console in a mode.
  void InstallConsole(UINTN Mode = kMode100x31, const host::DisplayConfig &Display = host::DisplayConfig()) {
    ASSERT_NE(host::InstallDisplay(Display), nullptr);
    ASSERT_NE(host::InstallTextConsole({static_cast<uint32_t>(Mode)}), nullptr);
    Out = Machine->SystemTable()->ConOut;
    host::ClearTextCallLog();
  }
  // The console alone, without a display (every mode available).
  void InstallConsoleOnly(UINTN Mode = kMode100x31) {
    ASSERT_NE(host::InstallTextConsole({static_cast<uint32_t>(Mode)}), nullptr);
    Out = Machine->SystemTable()->ConOut;
    host::ClearTextCallLog();
  }
  void AllocateBuffers() { ASSERT_EQ(AllocateScreenBuffers(EFI_LIGHTGRAY), EFI_SUCCESS); }

  // One row of the live buffer as UTF-8, every cell (second halves of wide glyphs included).
  static std::string LiveRow(UINTN Row) {
    std::u16string Text;
    for (UINTN C = 0; C < gTextScreen.ScreenColumns; C++)
      Text.push_back(gTextScreen.Live->Cell[Row * gTextScreen.ScreenColumns + C]);
    return host::Utf16ToUtf8(Text);
  }
  // The first N cells of a live row.
  static std::string LiveText(UINTN Row, UINTN Column, UINTN N) {
    std::u16string Text;
    for (UINTN C = 0; C < N; C++) Text.push_back(gTextScreen.Live->Cell[Row * gTextScreen.ScreenColumns + Column + C]);
    return host::Utf16ToUtf8(Text);
  }
  static UINT8 LiveAttr(UINTN Row, UINTN Column) {
    return gTextScreen.Live->Attribute[Row * gTextScreen.ScreenColumns + Column];
  }
  static std::string Pad(std::string Text, size_t Width) {
    Text.resize(Width, ' ');
    return Text;
  }

  // The console's calls of one kind since the log was cleared.
  static std::vector<host::TextCall> Calls(host::TextCallKind Kind) {
    std::vector<host::TextCall> Out;
    for (const host::TextCall &C : host::TextCallLog())
      if (C.Kind == Kind) Out.push_back(C);
    return Out;
  }
  static std::vector<std::string> Strings() {
    std::vector<std::string> Out;
    for (const host::TextCall &C : Calls(host::TextCallKind::OutputString)) Out.push_back(host::Utf16ToUtf8(C.Text));
    return Out;
  }
  static size_t CharactersWritten() {
    size_t N = 0;
    for (const host::TextCall &C : Calls(host::TextCallKind::OutputString)) N += C.Text.size();
    return N;
  }

  std::unique_ptr<host::Machine> Machine;
  EFI_BOOT_SERVICES *Bs = nullptr;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = nullptr;
};

// A hook table of tests: the ids listed run a recorder that appends the id's
// name to Log().
struct HookRecorder {
  static std::vector<std::string> &Log() {
    static std::vector<std::string> L;
    return L;
  }
  static VOID EFIAPI Logo() { Log().push_back("logo"); }
  static UINT8 EFIAPI Password() {
    Log().push_back("password");
    return 0;
  }
  static VOID EFIAPI ConsoleReady() { Log().push_back("console-ready"); }
  static VOID EFIAPI ScreenShown() { Log().push_back("screen-shown"); }
  static VOID EFIAPI KeyPoll(VOID *, VOID *) { Log().push_back("key-poll"); }

  static const HOOK_GROUP *Table() {
    static const HOOK_HANDLER LogoH[] = {{.Void = Logo}};
    static const HOOK_HANDLER PasswordH[] = {{.Byte = Password}};
    static const HOOK_HANDLER ReadyH[] = {{.Void = ConsoleReady}};
    static const HOOK_HANDLER ShownH[] = {{.Void = ScreenShown}};
    static const HOOK_HANDLER PollH[] = {{.Args = KeyPoll}};
    static const HOOK_GROUP T[] = {
        {HOOK_LOGO, HookShapeVoid, {.Void = nullptr}, LogoH, 1},
        {HOOK_POST_PASSWORD, HookShapePassword, {.Void = nullptr}, PasswordH, 1},
        {HOOK_CONSOLE_READY, HookShapeVoid, {.Void = nullptr}, ReadyH, 1},
        {HOOK_POST_SCREEN_SHOWN, HookShapeVoid, {.Void = nullptr}, ShownH, 1},
        {HOOK_POST_KEY_POLL, HookShapeArgs, {.Void = nullptr}, PollH, 1},
        {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
    };
    Log().clear();
    return T;
  }
};

// A machine for the popups: the text console in 100 x 31, the keyboard, the
// HII services with the driver's own strings, the engine's hooks, and keys
// that arrive one at a time on the virtual clock while a popup waits.
#pragma once
#include <gtest/gtest.h>

#include "DriverStrings.h"
#include "StandAlone.h"

#include <memory>
#include <string>
#include <vector>

#include "console/Keyboard.h"
#include "console/TextConsole.h"
#include "core/Clock.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "efi/protocols/HiiDatabase.h"
#include "engine/core/DriverLib.h"
#include "boot/BoardHooks.h"
#include "engine/hooks/Hooks.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"
#include "driver/ModuleStates.h"
#include "textui/Bgrt.h"
#include "textui/Externals.h"
#include "textui/PostBoxes.h"
#include "textui/PostMessage.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"

namespace popuptest {

constexpr uint16_t kScanUp = 0x01, kScanDown = 0x02, kScanRight = 0x03, kScanLeft = 0x04, kScanHome = 0x05,
                   kScanEnd = 0x06, kScanPageUp = 0x09, kScanPageDown = 0x0A, kScanF1 = 0x0B, kScanF5 = 0x0F,
                   kScanEsc = 0x17;
constexpr char16_t kEnter = u'\r', kBackspace = 0x08, kTab = u'\t';

// One key of a sequence: a scan code or a character, with its shift state.
struct Key {
  uint16_t Scan = 0;
  char16_t Char = 0;
  uint32_t Shift = 0;
};
inline Key Scan(uint16_t S) { return {S, 0, 0}; }
inline Key Char(char16_t C) { return {0, C, 0}; }

// A hook table of the real key map and colours whose PasswordKeyErrorHook
// counts its calls.
struct KeyErrors {
  static int &Count() {
    static int N = 0;
    return N;
  }
  static VOID EFIAPI Record() { Count()++; }
  static const HOOK_GROUP *Table();
};

// While on, every pool block freed is searched for the secrets first.
struct FreeSpy {
  static std::vector<std::u16string> &Secrets() {
    static std::vector<std::u16string> S;
    return S;
  }
  static int &Found() {
    static int N = 0;
    return N;
  }
  static EFI_FREE_POOL &Real() {
    static EFI_FREE_POOL R = nullptr;
    return R;
  }
  static void Start(EFI_BOOT_SERVICES *Bs) {
    Found() = 0;
    Real() = Bs->FreePool;
    Bs->FreePool = Free;
  }
  static void Stop(EFI_BOOT_SERVICES *Bs) { Bs->FreePool = Real(); }
  static EFI_STATUS EFIAPI Free(VOID *Buffer) {
    uint64_t Size = 0;
    if (Buffer != nullptr && host::IsLivePoolBlock(Buffer, &Size)) {
      std::u16string Bytes((const char16_t *)Buffer, Size / 2);
      for (const std::u16string &Secret : Secrets())
        if (Bytes.find(Secret) != std::u16string::npos) Found()++;
    }
    return Real()(Buffer);
  }
};

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::MachineConfig Config;
    Config.MaxVirtualMs = 600000;  // a popup that never ends fails its test
    Machine = std::make_unique<host::Machine>(Config);
    ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), Machine->SystemTable()), EFI_SUCCESS);
    ForgetModuleStates();
    ResetState();
    ASSERT_NE(host::InstallTextConsole({2}), nullptr);  // 100 x 31
    ASSERT_NE(host::InstallKeyboard(), nullptr);
    InstallDriverStrings(*Machine);
    ASSERT_EQ(AllocateScreenBuffers(EFI_LIGHTGRAY), EFI_SUCCESS);
    gTextUiExternals.GetStringWidth = GetStringWidth;
    KeyErrors::Count() = 0;
    SelectHookTable(KeyErrors::Table());
  }
  void TearDown() override {
    ResetState();
    SelectHookTable(nullptr);
    FreeModuleStates();
    host::PoolClearFailures();
    host::UninstallTextConsole();
    DriverLibDestructor();
    Machine.reset();
  }
  static void ResetState() {
    ReleaseTextScreen();
    ForgetBgrt();
    ResetTextUiExternals();
    ResetPostMessageArea();
    ResetPostBoxState();
  }

  // The caches the string routines fill on first use, filled, so that pool
  // counts before and after a box compare.
  static void WarmCaches() {
    PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, 56, NULL));
    GetStringWidth(u"x");
    UI_BOX_RECORD Record = {};
    SetBoxStrings(&Record, u"warm", u"up");
  }

  // The keys arrive 100 ms apart from now on, so that each one finds the
  // popup waiting for it.
  static void Press(const std::vector<Key> &Keys, uint64_t FirstAfterMs = 100) {
    uint64_t At = host::Now100ns() + FirstAfterMs * 10000;
    for (const Key &K : Keys) {
      host::PushKey(K.Scan, K.Char, K.Shift, 0, At);
      At += 1000000;
    }
  }
  static void Type(const std::u16string &Text) {
    std::vector<Key> Keys;
    for (char16_t C : Text) Keys.push_back(Char(C));
    Press(Keys);
  }

  // A string of the system's own package (en-US).
  static UINT16 AddString(const std::u16string &Text) {
    EFI_STRING_ID Id = 0;
    EXPECT_EQ(host::HiiString()->NewString(host::HiiString(), gHiiStrings.SystemHiiHandle, &Id, "en-US", nullptr,
                                           (EFI_STRING)Text.c_str(), nullptr),
              EFI_SUCCESS);
    return Id;
  }

  // A row of the live buffer as UTF-8, and a part of it.
  static std::string Row(UINTN R) { return Cells(R, 0, gTextScreen.ScreenColumns); }
  static std::string Cells(UINTN R, UINTN Column, UINTN N) {
    std::u16string Text;
    for (UINTN C = Column; C < Column + N && C < gTextScreen.ScreenColumns; C++)
      Text.push_back(gTextScreen.Live->Cell[R * gTextScreen.ScreenColumns + C]);
    return host::Utf16ToUtf8(Text);
  }
  static UINT8 Attr(UINTN R, UINTN Column) { return gTextScreen.Live->Attribute[R * gTextScreen.ScreenColumns + Column]; }
  // The first row that holds Text, or -1.
  static int FindRow(const std::string &Text) {
    for (UINTN R = 0; R < gTextScreen.ScreenRows; R++)
      if (Row(R).find(Text) != std::string::npos) return (int)R;
    return -1;
  }
  static std::string Pad(std::string Text, size_t Width) {
    Text.resize(Width, ' ');
    return Text;
  }
  // Every row as one text, for failure messages.
  static std::string Screen() {
    std::string S;
    for (UINTN R = 0; R < gTextScreen.ScreenRows; R++) S += Row(R) + "\n";
    return S;
  }
  // What the console shows now (the text console's own grid).
  static std::string ConsoleRow(UINTN R) { return host::TextRowUtf8((uint32_t)R); }

  std::unique_ptr<host::Machine> Machine;
};

inline const HOOK_GROUP *KeyErrors::Table() {
  static const HOOK_HANDLER KeyH[] = {{.Key = MapKeyToAction}};
  static const HOOK_HANDLER ColorsH[] = {{.Colors = GetTextUiColors}};
  static const HOOK_HANDLER PointerH[] = {{.Pointer = MapClickToAction}};
  static const HOOK_HANDLER ErrorH[] = {{.Void = Record}};
  static const HOOK_GROUP T[] = {
      {HOOK_KEY_TO_ACTION, HookShapeKey, {.Void = nullptr}, KeyH, 1},
      {HOOK_TEXT_COLORS, HookShapeColors, {.Void = nullptr}, ColorsH, 1},
      {HOOK_POINTER_TO_ACTION, HookShapePointer, {.Void = nullptr}, PointerH, 1},
      {HOOK_PASSWORD_KEY_ERROR, HookShapeVoid, {.Void = nullptr}, ErrorH, 1},
      {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
  };
  return T;
}

}  // namespace popuptest

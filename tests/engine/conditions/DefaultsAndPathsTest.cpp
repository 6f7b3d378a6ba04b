// Default expressions, reset-button defaults, and a package list's device
// path and its text.
#include <cstring>

#include "ConditionsFixture.h"
#include "core/DevicePathToTextProtocol.h"
#include "core/Strings.h"
#include "engine/store/Defaults.h"

namespace {

using namespace condtest;

// A whole control record with per-default-id entries {id, one byte}.
blobtool::ControlSpec WithEntries(uint16_t Id, const std::vector<std::pair<uint16_t, uint8_t>> &Entries) {
  Bytes Record(ControlInfoSize(1, Entries.size()), 0);
  CONTROL_INFO Head{};
  Head.ControlType = CONTROL_TYPE_NUMERIC;
  Head.QuestionId = Id;
  Head.Flags = CONTROL_FLAG_VALID;
  Head.DestinationPage = 0xFFFF;
  Head.DefaultEntryCount = (UINT8)Entries.size();
  Head.ValueWidth = Head.DefaultWidth = 1;
  memcpy(Record.data(), &Head, sizeof Head);
  size_t At = sizeof Head + 2;
  for (auto [DefaultId, Value] : Entries) {
    memcpy(Record.data() + At, &DefaultId, 2);
    Record[At + 2] = Value;
    At += 3;
  }
  blobtool::ControlSpec C;
  C.Record = Record;
  return C;
}

class DefaultsTest : public ConditionsTest {
 protected:
  void SetUp() override {
    FormIfr F;
    F.Mark("entries").B.Numeric(Q(0x80, 6), EFI_IFR_NUMERIC_SIZE_1, 0, 255);
    F.Mark("computed").B.Numeric(Q(0x81, 7), EFI_IFR_NUMERIC_SIZE_1, 0, 255, 0, hiitool::Scope::Open);
    F.B.DefaultExpr(0, EFI_IFR_TYPE_NUM_SIZE_8).Value().Uint8(3).Uint8(4).Add().End().End().End();
    F.Mark("button").B.ResetButton(1, 2, 5);
    I = &Keep(F.Finish());
    blobtool::ControlSpec Computed = Ctl(CONTROL_TYPE_NUMERIC, 0, 0x81, CONTROL_FLAG_VALID | CONTROL_FLAG_DEFAULT_EXPRESSION);
    LoadPages({{.Controls = {WithEntries(0x80, {{0, 0x0A}, {5, 0x0B}}), Computed,
                             Ctl(CONTROL_TYPE_RESET_BUTTON, 0, 5)}}});
    Bind(1, 0, I->At("entries"));
    Bind(1, 1, I->At("computed"));
    Button = Bind(1, 2, I->At("button"));
    Bytes Setup(32, 0x99);
    StartCache(Setup);
    ASSERT_EQ(InitDefaultCopies(), EFI_SUCCESS);
  }
  const Ifr *I = nullptr;
  CONTROL_INFO *Button = nullptr;
};

TEST_F(DefaultsTest, ADefaultExpressionIsCutToItsQuestion) {
  UINT8 Value[16] = {};
  EXPECT_EQ(EvaluateDefaultExpression(Control(1, 1), Value, sizeof Value), 1);
  EXPECT_EQ(Value[0], 7);
  EXPECT_EQ(EvaluateDefaultExpression(Control(1, 1), Value, 0), 0);
  EXPECT_EQ(EvaluateDefaultExpression(Control(1, 0), Value, sizeof Value), 0);  // no DEFAULT with a VALUE
}

TEST_F(DefaultsTest, AResetButtonWritesTheDefaultsOfItsId) {
  EXPECT_EQ(ApplyResetButtonDefaults(Button, 5), EFI_SUCCESS);
  Bytes Now = Cached(0);
  EXPECT_EQ(Now[6], 0x0B);
  EXPECT_EQ(Now[7], 7);
  EXPECT_EQ(Now[8], 0x99);  // nothing past the computed question
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 0)[7], 0x99);
  // Default id 1 also gives the standard copy the computed default.
  EXPECT_EQ(ApplyResetButtonDefaults(Button, 1), EFI_SUCCESS);
  EXPECT_EQ(CopyEntry(gVariableStore.StdDefaults, 0)[7], 7);
  PAGE_INFO *Page = nullptr;
  ASSERT_EQ(GetPageInfo(1, &Page), EFI_SUCCESS);
  Page->HiiHandle = 0;
  EXPECT_EQ(ApplyResetButtonDefaults(Button, 5), EFI_UNSUPPORTED);
}

TEST_F(ConditionsTest, APackageListLeadsToItsDriversDevicePathAndItsText) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  ASSERT_EQ(GetHiiHandleDevicePath(Fan->HiiHandle(), &Path), EFI_SUCCESS);
  size_t Size = host::DevicePathSize(Path);
  ASSERT_EQ(Size, host::DevicePathSize(Fan->DevicePath()));
  EXPECT_EQ(memcmp(Path, Fan->DevicePath(), Size), 0);
  EXPECT_EQ(GetHiiHandleDevicePath(Fan->HiiHandle(), nullptr), EFI_INVALID_PARAMETER);

  CHAR16 *Text = nullptr;
  EXPECT_EQ(DevicePathToText(Path, &Text), EFI_NOT_FOUND);  // no protocol yet
  ASSERT_NE(host::InstallDevicePathToTextProtocol(), nullptr);
  ASSERT_EQ(DevicePathToText(Path, &Text), EFI_SUCCESS);
  EXPECT_EQ(host::Utf16ToUtf8(Text), host::DevicePathToText(Path));
  FreePool(Text);
  EXPECT_EQ(DevicePathToText(nullptr, &Text), EFI_INVALID_PARAMETER);

  // The node form gives the text of the first node alone.
  EFI_GUID Guid = EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID;
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *Protocol = nullptr;
  ASSERT_EQ(Bs->LocateProtocol(&Guid, nullptr, (VOID **)&Protocol), EFI_SUCCESS);
  CHAR16 *Node = Protocol->ConvertDeviceNodeToText(Path, TRUE, TRUE);
  ASSERT_NE(Node, nullptr);
  std::string Whole = host::DevicePathToText(Path);
  EXPECT_EQ(host::Utf16ToUtf8(Node), Whole.substr(0, Whole.find('/')));
  FreePool(Node);
  const uint8_t Broken[4] = {1, 1, 2, 0};  // a node shorter than its header
  EXPECT_EQ(Protocol->ConvertDevicePathToText((const EFI_DEVICE_PATH_PROTOCOL *)Broken, FALSE, FALSE), nullptr);
}

}  // namespace

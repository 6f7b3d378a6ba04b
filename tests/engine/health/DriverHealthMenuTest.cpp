// Driver prompts, the controller list and its count variable, node prompts.
#include <cstring>

#include "HealthFixture.h"

namespace healthtest {
namespace {

const EFI_GUID kCountGuid = DRIVER_HEALTH_COUNT_VARIABLE_GUID;

TEST(HealthStateTextTest, TableAndValuesOutsideIt) {
  struct Case {
    UINT32 State;
    const char16_t *Text;
  } Cases[] = {{0, u"Healthy"},         {1, u"Repair Required"},    {2, u"Configuration Required"},
               {3, u"Failed"},          {4, u"Reconnect Required"}, {5, u"Reboot Required"},
               {6, u"Unknown"},         {0x7FFFFFFF, u"Unknown"},   {0xFFFFFFFF, u"Unknown"}};
  for (const Case &C : Cases) EXPECT_EQ(std::u16string((const char16_t *)HealthStateText(C.State)), C.Text) << C.State;
  for (const auto &T : HealthStateTexts) EXPECT_LT(std::u16string((const char16_t *)T).size(), 23u);
}

class DriverMenuTest : public HealthTest {};

TEST_F(DriverMenuTest, NamedDriverWithAndWithoutItsState) {
  host::DriverHealthProvider &D = NewDriver();
  D.Driver.State = EfiDriverHealthStatusRepairRequired;
  host::ComponentNameProvider &N = NewNames();
  N.SetDriverName("fr-FR", u"Pilote");
  N.SetDriverName("en-US", u"Driver");
  // The first tag of the list is the one asked for.
  ASSERT_EQ(N.InstallComponentName2(D.Handle(), "fr-FR;en-US"), EFI_SUCCESS);
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), u"Pilote     Repair Required");
  D.Driver.QueryStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), u"Pilote");
}

TEST_F(DriverMenuTest, UnnamedDriverWithoutDevicePathShowsItsHandleOnly) {
  host::DriverHealthProvider &D = NewDriver();
  D.Driver.State = EfiDriverHealthStatusFailed;
  // A name the driver cannot give in its first language counts as none.
  host::ComponentNameProvider &N = NewNames();
  N.SetDriverName("en-US", u"Driver");
  ASSERT_EQ(N.InstallComponentName2(D.Handle(), "de-DE;en-US"), EFI_SUCCESS);
  std::u16string Expected = HexText("Driver At Handle %llx", D.Handle()).substr(0, DRIVER_AT_HANDLE_CHARS - 1);
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), Expected);
}

TEST_F(DriverMenuTest, UnnamedDriverWithDevicePathShowsThePath) {
  // Driver Health on a handle of a PCI device: ACPI root, device 1F function 2.
  const uint8_t Path[] = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 1, 1, 6, 0, 2, 0x1F, 0x7F, 0xFF, 4, 0};
  EFI_HANDLE Device = host::NewHandleWithDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path);
  ASSERT_NE(Device, nullptr);
  host::DriverHealthProvider &D = NewDriver(Device);
  D.Driver.State = EfiDriverHealthStatusReconnectRequired;
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), u"PCI(1F|2)\\     Reconnect Required");
  D.Driver.QueryStatus = EFI_UNSUPPORTED;
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), u"PCI(1F|2)\\");
}

TEST_F(DriverMenuTest, DriversAreCountedInHandleOrderAndOneBeyondGivesNothing) {
  host::DriverHealthProvider &A = NewDriver();
  host::DriverHealthProvider &B = NewDriver();
  for (auto *D : {&A, &B}) {
    host::ComponentNameProvider &N = NewNames();
    N.SetDriverName("en-US", D == &A ? u"First" : u"Second");
    ASSERT_EQ(N.InstallComponentName2(D->Handle(), "en-US"), EFI_SUCCESS);
  }
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), u"First     Healthy");
  EXPECT_EQ(Text(BuildDriverHealthMenu(1)), u"Second     Healthy");
  EXPECT_EQ(BuildDriverHealthMenu(2), nullptr);
  EXPECT_EQ(BuildDriverHealthMenu(0xFFFF), nullptr);
}

TEST_F(DriverMenuTest, FirstLanguageTagAtAndPastTheBuffer) {
  // 263 characters fit the 264-character buffer with its terminator; one
  // more is cut, and the driver does not know the cut tag.
  struct Case {
    size_t Length;
    bool Named;
  } Cases[] = {{1, true}, {263, true}, {264, false}, {4000, false}};
  for (const Case &C : Cases) {
    ResetDriverHealthState();
    Drivers.clear();
    Names.clear();
    host::DriverHealthProvider &D = NewDriver();
    std::string Tag(C.Length, 'x');
    host::ComponentNameProvider &N = NewNames();
    N.SetDriverName(Tag, u"Long");
    ASSERT_EQ(N.InstallComponentName2(D.Handle(), Tag + ";en-US"), EFI_SUCCESS);
    std::u16string Prompt = Text(BuildDriverHealthMenu(0));
    if (C.Named) {
      EXPECT_EQ(Prompt, u"Long     Healthy") << C.Length;
    } else {
      EXPECT_EQ(Prompt.rfind(u"Driver At Handle ", 0), 0u) << C.Length;
    }
  }
}

TEST_F(DriverMenuTest, EmptyLanguageListAsksWithAnEmptyTag) {
  host::DriverHealthProvider &D = NewDriver();
  host::ComponentNameProvider &N = NewNames();
  N.SetDriverName("en-US", u"Driver");
  ASSERT_EQ(N.InstallComponentName2(D.Handle(), ""), EFI_SUCCESS);
  N.ComponentName2()->SupportedLanguages = nullptr;
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)).rfind(u"Driver At Handle ", 0), 0u);
}

TEST_F(DriverMenuTest, PromptIsKeptUntilTheNextCall) {
  NewDriver();
  uint64_t Before = LiveBlocks();
  for (int K = 0; K < 5; K++) ASSERT_NE(BuildDriverHealthMenu(0), nullptr);
  // Only the last text is alive.
  EXPECT_EQ(LiveBlocks(), Before + 1);
  EXPECT_EQ(BuildDriverHealthMenu(7), nullptr);
  EXPECT_EQ(LiveBlocks(), Before);
}

class ControllerListTest : public HealthTest {
 protected:
  UINT64 CountVariable(UINT32 *Attributes = nullptr, UINTN *Size = nullptr) {
    UINT64 Value = 0xDEAD;
    UINTN DataSize = sizeof(Value);
    UINT32 Attr = 0;
    EFI_GUID Guid = kCountGuid;
    EXPECT_EQ(M.RuntimeServices()->GetVariable((CHAR16 *)DRIVER_HEALTH_COUNT_VARIABLE_NAME, &Guid, &Attr, &DataSize,
                                               &Value),
              EFI_SUCCESS);
    if (Attributes) *Attributes = Attr;
    if (Size) *Size = DataSize;
    return Value;
  }
  static std::vector<DRIVER_HEALTH_NODE> Nodes() {
    std::vector<DRIVER_HEALTH_NODE> Out;
    for (DRIVER_HEALTH_NODE *N = gDriverHealth.NodeList; N != nullptr; N = N->Next) Out.push_back(*N);
    return Out;
  }
};

TEST_F(ControllerListTest, ControllerWithTwoChildrenGivesThreeNodesInHandleOrder) {
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Controller = NewController(D, 1);
  EFI_HANDLE ChildA = host::NewHealthDeviceHandle(2), ChildB = host::NewHealthDeviceHandle(3);
  // Added in reverse: the list follows handle order, not the driver's order.
  ASSERT_EQ(D.AddChild(Controller, ChildB), EFI_SUCCESS);
  ASSERT_EQ(D.AddChild(Controller, ChildA), EFI_SUCCESS);
  D.Entry(Controller, ChildA).State = EfiDriverHealthStatusFailed;
  D.Entry(Controller, ChildB).State = EfiDriverHealthStatusRebootRequired;
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  UINT32 Attributes = 0;
  UINTN Size = 0;
  EXPECT_EQ(CountVariable(&Attributes, &Size), 3u);
  EXPECT_EQ(Attributes, (UINT32)EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_EQ(Size, 8u);
  std::vector<DRIVER_HEALTH_NODE> N = Nodes();
  ASSERT_EQ(N.size(), 3u);
  EXPECT_EQ(N[0].ControllerHandle, Controller);
  EXPECT_EQ(N[0].ChildHandle, nullptr);
  EXPECT_EQ(N[0].HealthState, (UINT32)EfiDriverHealthStatusHealthy);
  EXPECT_EQ(N[1].ChildHandle, ChildA);
  EXPECT_EQ(N[1].HealthState, (UINT32)EfiDriverHealthStatusFailed);
  EXPECT_EQ(N[2].ChildHandle, ChildB);
  EXPECT_EQ(N[2].HealthState, (UINT32)EfiDriverHealthStatusRebootRequired);
  EXPECT_EQ(gDriverHealth.HealthDriverHandle, D.Handle());
  EXPECT_EQ(gDriverHealth.HealthDriverInstance, D.Protocol());
}

TEST_F(ControllerListTest, ControllerWhoseQueryFailsIsNotAskedForChildren) {
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Controller = NewController(D, 1);
  EFI_HANDLE Child = host::NewHealthDeviceHandle(2);
  ASSERT_EQ(D.AddChild(Controller, Child), EFI_SUCCESS);
  D.Entry(Controller).QueryStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(BuildDriverHealthControllerList(0), 0);
  for (const std::string &Call : D.Calls)
    EXPECT_EQ(Call.find("status #" + std::to_string(host::HandleNumber(Controller)) + " #" +
                        std::to_string(host::HandleNumber(Child))),
              std::string::npos);
}

TEST_F(ControllerListTest, ChoosingAnotherDriverReplacesTheList) {
  host::DriverHealthProvider &A = NewDriver();
  host::DriverHealthProvider &B = NewDriver();
  NewController(A, 1);
  NewController(A, 2);
  EFI_HANDLE OfB = NewController(B, 3);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  EXPECT_EQ(CountVariable(), 2u);
  ASSERT_EQ(SaveDriverHealthCount(1), EFI_SUCCESS);
  EXPECT_EQ(CountVariable(), 1u);
  ASSERT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(Nodes()[0].ControllerHandle, OfB);
  EXPECT_EQ(gDriverHealth.HealthDriverInstance, B.Protocol());
}

TEST_F(ControllerListTest, DriverBeyondTheLastWritesZeroAndKeepsTheCurrentDriver) {
  host::DriverHealthProvider &A = NewDriver();
  NewController(A, 1);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  ASSERT_EQ(SaveDriverHealthCount(1), EFI_SUCCESS);
  EXPECT_EQ(CountVariable(), 0u);
  EXPECT_EQ(gDriverHealth.NodeList, nullptr);
  EXPECT_EQ(gDriverHealth.HealthDriverInstance, A.Protocol());
}

TEST_F(ControllerListTest, NoDriverAtAllWritesZero) {
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  EXPECT_EQ(CountVariable(), 0u);
}

TEST_F(ControllerListTest, ExhaustedPoolKeepsTheNodesSoFar) {
  host::DriverHealthProvider &D = NewDriver();
  NewController(D, 1);
  NewController(D, 2);
  // The handle buffers come first, then the first node; the second node fails.
  host::PoolFailNthAllocation(4);
  UINT16 Count = BuildDriverHealthControllerList(0);
  host::PoolClearFailures();
  EXPECT_LT(Count, 2);
  EXPECT_EQ(Nodes().size(), Count);
}

// A driver that says every handle is its controller and every handle its
// child: the list stops at the largest count the variable holds.
EFI_STATUS EFIAPI ReportOnEverything(EFI_DRIVER_HEALTH_PROTOCOL *, EFI_HANDLE, EFI_HANDLE,
                                     EFI_DRIVER_HEALTH_STATUS *State, EFI_DRIVER_HEALTH_HII_MESSAGE **,
                                     EFI_HII_HANDLE *) {
  *State = EfiDriverHealthStatusHealthy;
  return EFI_SUCCESS;
}

TEST_F(ControllerListTest, DriverReportingOnEveryPairStopsAtTheLargestCount) {
  static EFI_DRIVER_HEALTH_PROTOCOL Everything = {ReportOnEverything, nullptr};
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = EFI_DRIVER_HEALTH_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Everything), EFI_SUCCESS);
  for (int K = 0; K < 260; K++) ASSERT_NE(host::NewHealthDeviceHandle(1000 + K), nullptr);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  EXPECT_EQ(CountVariable(), 0xFFFFu);
  EXPECT_NE(GetDriverHealthNode(0xFFFE), nullptr);
  EXPECT_EQ(GetDriverHealthNode(0xFFFE)->Next, nullptr);
  FreeDriverHealthNodes();
}

TEST_F(ControllerListTest, NodeNumbersPastTheListFindNothing) {
  AddDriverHealthNode(nullptr, nullptr, 0);
  AddDriverHealthNode(nullptr, nullptr, 1);
  EXPECT_NE(GetDriverHealthNode(1), nullptr);
  EXPECT_EQ(GetDriverHealthNode(1)->HealthState, 1u);
  EXPECT_EQ(GetDriverHealthNode(2), nullptr);
  EXPECT_EQ(GetDriverHealthNode(0xFFFF), nullptr);
  FreeDriverHealthNodes();
  EXPECT_EQ(GetDriverHealthNode(0), nullptr);
  // Appending after a free starts a new list.
  AddDriverHealthNode(nullptr, nullptr, 4);
  ASSERT_NE(GetDriverHealthNode(0), nullptr);
  EXPECT_EQ(GetDriverHealthNode(0)->HealthState, 4u);
  EXPECT_EQ(GetDriverHealthNode(1), nullptr);
}

class NodeTextTest : public ControllerListTest {};

TEST_F(NodeTextTest, NamedNodesAndTheStateReadNow) {
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Controller = NewController(D, 1);
  EFI_HANDLE Child = host::NewHealthDeviceHandle(2);
  ASSERT_EQ(D.AddChild(Controller, Child), EFI_SUCCESS);
  host::ComponentNameProvider &N = NewNames();
  N.SetControllerName(Controller, nullptr, "en-US", u"Disk Controller");
  N.SetControllerName(Controller, Child, "en-US", u"Disk 0");
  ASSERT_EQ(N.InstallComponentName2(D.Handle(), "en-US"), EFI_SUCCESS);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(0))), u"Disk Controller     Healthy");
  D.Entry(Controller, Child).State = EfiDriverHealthStatusFailed;
  EXPECT_EQ(GetDriverHealthNode(1)->HealthState, 0u);
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(1))), u"Disk 0     Failed");
  EXPECT_EQ(GetDriverHealthNode(1)->HealthState, (UINT32)EfiDriverHealthStatusFailed);
}

TEST_F(NodeTextTest, UnnamedNodesShowBothHandlesWithinTheirBuffer) {
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Controller = NewController(D, 1);
  EFI_HANDLE Child = host::NewHealthDeviceHandle(2);
  ASSERT_EQ(D.AddChild(Controller, Child), EFI_SUCCESS);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  std::u16string Controller0 =
      HexText("Controller %llx Child %llx", Controller, nullptr).substr(0, CONTROLLER_CHILD_CHARS - 1);
  std::u16string WithChild =
      HexText("Controller %llx Child %llx", Controller, Child).substr(0, CONTROLLER_CHILD_CHARS - 1);
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(0))), Controller0 + u"     Healthy");
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(1))), WithChild + u"     Healthy");
}

TEST_F(NodeTextTest, SixteenDigitHandlesAreCutToTheBuffer) {
  // The driver is asked by handle value only, so any value serves.
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Big = (EFI_HANDLE)(uintptr_t)0xFEDCBA9876543210ULL, Child = (EFI_HANDLE)(uintptr_t)0x123456789ABCDEF0ULL;
  D.Entry(Big, Child).State = EfiDriverHealthStatusFailed;
  ASSERT_EQ(BuildDriverHealthControllerList(0), 0);  // makes the driver current
  DRIVER_HEALTH_NODE *Node = AddDriverHealthNode(Big, Child, 0);
  ASSERT_NE(Node, nullptr);
  std::u16string Name = u"Controller fedcba9876543210 Child 123456789abcdef0";
  ASSERT_EQ(Name.size(), (size_t)CONTROLLER_CHILD_CHARS);
  EXPECT_EQ(Text(GetDriverHealthNodeText(Node)), Name.substr(0, CONTROLLER_CHILD_CHARS - 1) + u"     Failed");
}

TEST_F(NodeTextTest, StateOutsideTheTableIsShownAsUnknown) {
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Controller = NewController(D, 1);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  D.Entry(Controller).State = 77;
  std::u16string Prompt = Text(GetDriverHealthNodeText(GetDriverHealthNode(0)));
  EXPECT_EQ(Prompt.substr(Prompt.size() - 12), u"     Unknown");
  EXPECT_EQ(GetDriverHealthNode(0)->HealthState, 77u);
}

TEST_F(NodeTextTest, FailedQueryMissingNodeOrNoDriverGiveNothing) {
  EXPECT_EQ(GetDriverHealthNodeText(nullptr), nullptr);
  DRIVER_HEALTH_NODE Loose = {nullptr, nullptr, 0, nullptr};
  EXPECT_EQ(GetDriverHealthNodeText(&Loose), nullptr);  // no current driver
  host::DriverHealthProvider &D = NewDriver();
  EFI_HANDLE Controller = NewController(D, 1);
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  D.Entry(Controller).QueryStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(GetDriverHealthNodeText(GetDriverHealthNode(0)), nullptr);
  EXPECT_EQ(GetDriverHealthNodeText(GetDriverHealthNode(1)), nullptr);
}

}  // namespace
}  // namespace healthtest

// The messages box and the actions behind a controller's line.
#include "HealthFixture.h"
#include "core/Machine.h"
#include "core/Runtime.h"

namespace healthtest {
namespace {

class MessagesTest : public HealthTest {
 protected:
  // A list of records ended by a record without handle.
  static std::vector<EFI_DRIVER_HEALTH_HII_MESSAGE> List(EFI_HII_HANDLE H, std::initializer_list<EFI_STRING_ID> Ids) {
    std::vector<EFI_DRIVER_HEALTH_HII_MESSAGE> L;
    for (EFI_STRING_ID Id : Ids) L.push_back({H, Id, 0});
    L.push_back({nullptr, 0, 0});
    return L;
  }
};

TEST_F(MessagesTest, ShowsEachStringOnItsOwnLineUnderTheTitle) {
  auto L = List(Messages, {3, 1});
  ShowDriverHealthMessages(L.data());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, u"Driver Health");
  EXPECT_EQ(Boxes[0].Message, u"Message 3\nMessage 1\n");
  EXPECT_EQ(Boxes[0].Type, 1);
}

TEST_F(MessagesTest, AtMostFifteenRecordsAreRead) {
  std::vector<EFI_DRIVER_HEALTH_HII_MESSAGE> L;
  for (EFI_STRING_ID Id = 1; Id <= 20; Id++) L.push_back({Messages, Id, 0});
  L.push_back({nullptr, 0, 0});
  ShowDriverHealthMessages(L.data());
  ASSERT_EQ(Boxes.size(), 1u);
  std::u16string Expected;
  for (int K = 1; K <= 15; K++) Expected += u"Message " + Utf16(std::to_string(K)) + u"\n";
  EXPECT_EQ(Boxes[0].Message, Expected);
}

TEST_F(MessagesTest, NoneAndMissingStringsAreSkippedAndCountTowardsTheLimit) {
  // 14 records without a string, then two with one: only the first of
  // those is inside the fifteen.
  std::vector<EFI_DRIVER_HEALTH_HII_MESSAGE> L;
  for (int K = 0; K < 7; K++) L.push_back({Messages, HII_STRING_ID_NONE, 0});
  for (int K = 0; K < 7; K++) L.push_back({Messages, 900, 0});  // no such string
  L.push_back({Messages, 5, 0});
  L.push_back({Messages, 6, 0});
  L.push_back({nullptr, 0, 0});
  ShowDriverHealthMessages(L.data());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Message, u"Message 5\n");
}

TEST_F(MessagesTest, NothingToShowShowsNoBox) {
  auto Missing = List(Messages, {900, HII_STRING_ID_NONE, 901});
  ShowDriverHealthMessages(Missing.data());
  auto Empty = List(Messages, {});
  ShowDriverHealthMessages(Empty.data());
  ShowDriverHealthMessages(nullptr);
  // A record of another package whose handle is unknown to HII.
  auto Stale = List((EFI_HII_HANDLE)(uintptr_t)0x1234, {1});
  ShowDriverHealthMessages(Stale.data());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(MessagesTest, ListEndsAtTheFirstRecordWithoutHandle) {
  std::vector<EFI_DRIVER_HEALTH_HII_MESSAGE> L = {{Messages, 2, 0}, {nullptr, 3, 0}, {Messages, 4, 0}};
  ShowDriverHealthMessages(L.data());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Message, u"Message 2\n");
}

TEST_F(MessagesTest, NoLeakAfterTheBox) {
  auto L = List(Messages, {1, 2, 3});
  ShowDriverHealthMessages(L.data());  // the first fetch caches languages
  uint64_t Before = LiveBlocks();
  ShowDriverHealthMessages(L.data());
  EXPECT_EQ(LiveBlocks(), Before);
  EXPECT_EQ(Boxes.size(), 2u);
}

class RepairTest : public HealthTest {
 protected:
  // One driver with one controller in State; the list built for it.
  EFI_HANDLE BuildList(UINT32 State) {
    Driver = &NewDriver();
    EFI_HANDLE C = NewController(*Driver, 1);
    Driver->Entry(C).State = State;
    Driver->Entry(C).Messages = {Msg(7)};
    EXPECT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
    Driver->Calls.clear();
    return C;
  }
  std::string Call(const char *What, EFI_HANDLE C, EFI_HANDLE K = nullptr) {
    return std::string(What) + " #" + std::to_string(host::HandleNumber(C)) + " #" +
           std::to_string(host::HandleNumber(K));
  }
  host::DriverHealthProvider *Driver = nullptr;
};

TEST_F(RepairTest, HealthyAndFailedShowTheDriversMessages) {
  for (UINT32 State : {EfiDriverHealthStatusHealthy, EfiDriverHealthStatusFailed}) {
    Boxes.clear();
    Drivers.clear();
    ResetDriverHealthState();
    EFI_HANDLE C = BuildList(State);
    RepairDriverHealth(nullptr, 0);
    EXPECT_EQ(Driver->Calls, std::vector<std::string>{Call("status", C)}) << State;
    ASSERT_EQ(Boxes.size(), 1u) << State;
    EXPECT_EQ(Boxes[0].Message, u"Message 7\n");
  }
}

TEST_F(RepairTest, RepairThatSucceedsShowsTheNewMessages) {
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusRepairRequired);
  Driver->Entry(C).Messages = {Msg(8)};
  RepairDriverHealth(nullptr, 0);
  EXPECT_EQ(Driver->Calls, (std::vector<std::string>{Call("repair", C), Call("status", C)}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Message, u"Message 8\n");
  EXPECT_EQ(Driver->Entry(C).State, (UINT32)EfiDriverHealthStatusHealthy);
}

TEST_F(RepairTest, RepairThatFailsShowsNothing) {
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusRepairRequired);
  Driver->Entry(C).RepairStatus = EFI_DEVICE_ERROR;
  RepairDriverHealth(nullptr, 0);
  EXPECT_EQ(Driver->Calls, std::vector<std::string>{Call("repair", C)});
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(RepairTest, ConfigurationRequiredLinksTheControlToTheDriversFormPage) {
  EFI_HII_HANDLE Form = Messages;  // any HII handle stands for the form here
  HandPages Pages({(EFI_HII_HANDLE)(uintptr_t)0x11, Form, Form});
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusConfigurationRequired);
  Driver->Entry(C).Form = Form;
  Pages.Control()->PageIndex = 0;
  RepairDriverHealth(Pages.Control(), 0);
  // The first page of the form, in list order.
  EXPECT_EQ(Pages.Control()->DestinationPage, 1);
  EXPECT_EQ(Pages.Page(1)->Flags & PAGE_FLAG_DYNAMIC_TOP, 0u);
  EXPECT_EQ(Pages.Page(1)->ParentPageIndex, 0);
  EXPECT_EQ(Pages.Page(2)->Flags & PAGE_FLAG_DYNAMIC_TOP, (UINT32)PAGE_FLAG_DYNAMIC_TOP);
  EXPECT_EQ(Pages.Page(2)->ParentPageIndex, 0xFFFF);
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(RepairTest, ConfigurationRequiredWithoutFormOrPageChangesNothing) {
  HandPages Pages({(EFI_HII_HANDLE)(uintptr_t)0x11});
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusConfigurationRequired);
  RepairDriverHealth(Pages.Control(), 0);  // no form handle
  EXPECT_EQ(Pages.Control()->DestinationPage, 0xFFFF);
  EXPECT_TRUE(Boxes.empty());
  Driver->Entry(C).Form = Messages;  // a form without a page
  RepairDriverHealth(Pages.Control(), 0);
  EXPECT_EQ(Pages.Control()->DestinationPage, 0xFFFF);
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(RepairTest, ReconnectAsksAndRestartsTheControllerOnOk) {
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusReconnectRequired);
  Driver->Entry(C).AfterReconnect = EfiDriverHealthStatusHealthy;
  RepairDriverHealth(nullptr, 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, u"Driver Health");
  EXPECT_EQ(Boxes[0].Message, u"Proceed with Reconnecting the Controller");
  EXPECT_EQ(Boxes[0].Type, 2);
  EXPECT_EQ(Driver->Stops, 1u);
  EXPECT_EQ(Driver->Starts, 1u);
  EXPECT_EQ(Driver->Entry(C).State, (UINT32)EfiDriverHealthStatusHealthy);
}

TEST_F(RepairTest, CancelOrAFailingBoxChangesNothing) {
  struct Case {
    UINT32 State;
    UINT8 Choice;
    EFI_STATUS BoxResult;
  } Cases[] = {{EfiDriverHealthStatusReconnectRequired, 1, EFI_SUCCESS},
               {EfiDriverHealthStatusReconnectRequired, 0, EFI_DEVICE_ERROR},
               {EfiDriverHealthStatusRebootRequired, 1, EFI_SUCCESS},
               {EfiDriverHealthStatusRebootRequired, 0, EFI_NOT_READY}};
  for (const Case &K : Cases) {
    Boxes.clear();
    Drivers.clear();
    ResetDriverHealthState();
    EFI_HANDLE C = BuildList(K.State);
    BoxChoice = K.Choice;
    BoxStatus = K.BoxResult;
    EXPECT_NO_THROW(RepairDriverHealth(nullptr, 0));
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Driver->Calls.empty()) << K.State;
    EXPECT_EQ(Driver->Entry(C).State, K.State);
    EXPECT_NE(gDriverHealth.NodeList, nullptr);
  }
}

TEST_F(RepairTest, RebootRepairsWaitingNodesThenResetsCold) {
  Driver = &NewDriver();
  EFI_HANDLE Waiting = NewController(*Driver, 1);
  EFI_HANDLE Reboot = NewController(*Driver, 2);
  Driver->Entry(Waiting).State = EfiDriverHealthStatusRepairRequired;
  Driver->Entry(Reboot).State = EfiDriverHealthStatusRebootRequired;
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  Driver->Calls.clear();
  try {
    RepairDriverHealth(nullptr, 1);
    ADD_FAILURE() << "no reset";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Reset);
    EXPECT_EQ(End.ResetType, EfiResetCold);
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Message, u"Proceed with Sytem Reboot");
  EXPECT_EQ(Driver->Calls, std::vector<std::string>{Call("repair", Waiting)});
  EXPECT_EQ(gDriverHealth.NodeList, nullptr);
}

TEST_F(RepairTest, NodePastTheListOrStateOutsideTheTableDoesNothing) {
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusRepairRequired);
  RepairDriverHealth(nullptr, 1);
  RepairDriverHealth(nullptr, 0xFFFF);
  EXPECT_TRUE(Driver->Calls.empty());
  GetDriverHealthNode(0)->HealthState = 6;
  RepairDriverHealth(nullptr, 0);
  GetDriverHealthNode(0)->HealthState = 0xFFFFFFFF;
  RepairDriverHealth(nullptr, 0);
  EXPECT_TRUE(Driver->Calls.empty());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Driver->Entry(C).State, (UINT32)EfiDriverHealthStatusRepairRequired);
}

TEST_F(RepairTest, WithoutPostServicesNothingHappens) {
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusRepairRequired);
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
  ASSERT_EQ(Bs->UninstallProtocolInterface(PostHandle, &PostGuid, &Post), EFI_SUCCESS);
  RepairDriverHealth(nullptr, 0);
  EXPECT_TRUE(Driver->Calls.empty());
  EXPECT_EQ(Driver->Entry(C).State, (UINT32)EfiDriverHealthStatusRepairRequired);
}

TEST_F(RepairTest, MessageListsAreFreed) {
  EFI_HANDLE C = BuildList(EfiDriverHealthStatusFailed);
  Driver->Entry(C).Messages = {Msg(1), Msg(2)};
  RepairDriverHealth(nullptr, 0);  // the first fetch caches languages
  uint64_t Before = LiveBlocks();
  RepairDriverHealth(nullptr, 0);
  EXPECT_EQ(LiveBlocks(), Before);
  EXPECT_EQ(Boxes.size(), 2u);
}

}  // namespace
}  // namespace healthtest

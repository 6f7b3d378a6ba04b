// The services for the boot side: opener chains, managed controllers, the
// repair before a load, controller names.
#include "HealthFixture.h"
#include "efi/protocols/DiskIo.h"
#include "efi/protocols/FormBrowser2.h"

namespace healthtest {
namespace {

EFI_GUID kProtoA = {0x0C1A0001, 0x2B3C, 0x4D5E, {0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0x01}};
EFI_GUID kDiskIo = EFI_DISK_IO_PROTOCOL_GUID;
EFI_GUID kFormBrowser = EFI_FORM_BROWSER2_PROTOCOL_GUID;
EFI_GUID kDevicePath = EFI_DEVICE_PATH_PROTOCOL_GUID;
int gInterface;

class OpenerChainTest : public HealthTest {
 protected:
  EFI_HANDLE NewHandle() {
    EFI_HANDLE H = nullptr;
    EXPECT_EQ(Bs->InstallProtocolInterface(&H, &kProtoA, EFI_NATIVE_INTERFACE, &gInterface), EFI_SUCCESS);
    return H;
  }
  // Agent opens the protocol of Handle with Attributes (controller: Controller or Agent).
  void Open(EFI_HANDLE Handle, EFI_HANDLE Agent, UINT32 Attributes, EFI_HANDLE Controller = nullptr) {
    VOID *I = nullptr;
    ASSERT_EQ(Bs->OpenProtocol(Handle, &kProtoA, &I, Agent, Controller ? Controller : Agent, Attributes), EFI_SUCCESS);
  }
};

TEST_F(OpenerChainTest, FollowsAgentsOfOtherOpensToADriverOpen) {
  EFI_HANDLE A = NewHandle(), B = NewHandle(), C = NewHandle(), Driver = NewHandle(), Other = NewHandle();
  Open(A, B, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  Open(B, C, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  Open(C, Driver, EFI_OPEN_PROTOCOL_BY_DRIVER, C);
  EXPECT_TRUE(IsHandleInOpenerChain(A, Driver));
  EXPECT_TRUE(IsHandleInOpenerChain(C, C));  // the open's controller
  EXPECT_FALSE(IsHandleInOpenerChain(A, Other));
  EXPECT_FALSE(IsHandleInOpenerChain(nullptr, Driver));
  EXPECT_FALSE(IsHandleInOpenerChain(Other, Driver));
}

TEST_F(OpenerChainTest, ACycleAmongAgentsEnds) {
  EFI_HANDLE A = NewHandle(), B = NewHandle(), C = NewHandle(), Target = NewHandle();
  Open(A, B, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  Open(B, C, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  Open(C, A, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  EXPECT_FALSE(IsHandleInOpenerChain(A, Target));
  // The cycle does not hide a driver open behind it.
  Open(C, Target, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, B);
  EXPECT_TRUE(IsHandleInOpenerChain(A, Target));
}

TEST_F(OpenerChainTest, LongChainsAreFollowedUpToTheLimit) {
  struct Case {
    size_t Length;
    bool Found;
  } Cases[] = {{OPENER_CHAIN_MAX_HANDLES, true}, {OPENER_CHAIN_MAX_HANDLES + 1, false}, {300, false}};
  for (const Case &K : Cases) {
    std::vector<EFI_HANDLE> Chain;
    for (size_t I = 0; I < K.Length; I++) Chain.push_back(NewHandle());
    EFI_HANDLE Target = NewHandle();
    for (size_t I = 0; I + 1 < K.Length; I++) Open(Chain[I], Chain[I + 1], EFI_OPEN_PROTOCOL_GET_PROTOCOL);
    Open(Chain.back(), Target, EFI_OPEN_PROTOCOL_BY_DRIVER, Chain.back());
    EXPECT_EQ(IsHandleInOpenerChain(Chain[0], Target), K.Found) << K.Length;
  }
}

TEST_F(OpenerChainTest, ManagedByDriverHealthOnTheDevicesOwnHandle) {
  EFI_HANDLE Device = host::NewHealthDeviceHandle(1);
  EFI_HANDLE Child = host::NewHealthDeviceHandle(2);
  EFI_HANDLE Stranger = host::NewHealthDeviceHandle(3);
  EXPECT_FALSE(IsManagedByDriverHealth(Device));  // no driver health at all
  host::DriverHealthProvider &D = NewDriver(Device);
  EXPECT_FALSE(IsManagedByDriverHealth(Device));  // nobody opened it yet
  ASSERT_EQ(D.Manage(Device, host::HealthDeviceProtocolGuid()), EFI_SUCCESS);
  ASSERT_EQ(D.AddChild(Device, Child), EFI_SUCCESS);
  EXPECT_TRUE(IsManagedByDriverHealth(Device));
  EXPECT_TRUE(IsManagedByDriverHealth(Child));
  EXPECT_TRUE(IsManagedByDriverHealth(D.AgentHandle()));
  EXPECT_FALSE(IsManagedByDriverHealth(Stranger));
}

class RepairBeforeLoadTest : public HealthTest {
 protected:
  RepairBeforeLoadTest() {
    Device = host::NewHealthDeviceHandle(1);
    Driver = &NewDriver(Device);
    EXPECT_EQ(Driver->Manage(Device, host::HealthDeviceProtocolGuid()), EFI_SUCCESS);
    EXPECT_EQ(Bs->InstallProtocolInterface(&BrowserHandle, &kFormBrowser, EFI_NATIVE_INTERFACE, &Browser),
              EFI_SUCCESS);
    VOID *P = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(Device, &kDevicePath, &P), EFI_SUCCESS);
    Path = (EFI_DEVICE_PATH_PROTOCOL *)P;
  }
  EFI_HANDLE Device = nullptr, BrowserHandle = nullptr;
  host::DriverHealthProvider *Driver = nullptr;
  EFI_FORM_BROWSER2_PROTOCOL Browser{};
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
};

TEST_F(RepairBeforeLoadTest, OutcomeByStateAndRepair) {
  struct Case {
    UINT32 State;
    EFI_STATUS RepairStatus;
    UINT32 AfterRepair;
    EFI_STATUS Expected;
    size_t Calls;
  } Cases[] = {
      {EfiDriverHealthStatusHealthy, EFI_SUCCESS, 0, EFI_SUCCESS, 2},
      {EfiDriverHealthStatusRepairRequired, EFI_SUCCESS, EfiDriverHealthStatusHealthy, EFI_SUCCESS, 3},
      {EfiDriverHealthStatusRepairRequired, EFI_SUCCESS, EfiDriverHealthStatusConfigurationRequired, EFI_UNSUPPORTED,
       3},
      {EfiDriverHealthStatusRepairRequired, EFI_DEVICE_ERROR, 0, EFI_UNSUPPORTED, 2},
      {EfiDriverHealthStatusFailed, EFI_SUCCESS, 0, EFI_UNSUPPORTED, 2},
  };
  for (const Case &K : Cases) {
    host::HealthEntry &E = Driver->Entry(Device);
    E.State = K.State;
    E.RepairStatus = K.RepairStatus;
    E.AfterRepair = K.AfterRepair;
    Driver->Calls.clear();
    EXPECT_EQ(RepairControllerHealth(Path), K.Expected) << K.State;
    EXPECT_EQ(Driver->Calls.size(), K.Calls) << K.State;
  }
}

TEST_F(RepairBeforeLoadTest, FailedLookupsGiveTheirStatus) {
  Driver->Entry(Device).QueryStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(RepairControllerHealth(Path), EFI_DEVICE_ERROR);
  Driver->Entry(Device).QueryStatus = EFI_SUCCESS;
  ASSERT_EQ(Bs->UninstallProtocolInterface(BrowserHandle, &kFormBrowser, &Browser), EFI_SUCCESS);
  EXPECT_EQ(RepairControllerHealth(Path), EFI_NOT_FOUND);
  EXPECT_EQ(RepairControllerHealth(nullptr), EFI_INVALID_PARAMETER);
  // A path no handle has.
  const uint8_t Unknown[] = {4, 4, 8, 0, 'x', 0, 0, 0, 0x7F, 0xFF, 4, 0};
  EXPECT_EQ(RepairControllerHealth((EFI_DEVICE_PATH_PROTOCOL *)Unknown), EFI_NOT_FOUND);
}

TEST_F(RepairBeforeLoadTest, DeviceNoDriverHealthManagesIsUnsupported) {
  EFI_HANDLE Lone = host::NewHealthDeviceHandle(9);
  VOID *P = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Lone, &kDevicePath, &P), EFI_SUCCESS);
  EXPECT_EQ(RepairControllerHealth((EFI_DEVICE_PATH_PROTOCOL *)P), EFI_UNSUPPORTED);
}

class ControllerNameTest : public HealthTest {
 protected:
  ControllerNameTest() {
    Driver = &NewDriver();
    Controller = NewController(*Driver, 1);
  }
  host::DriverHealthProvider *Driver = nullptr;
  EFI_HANDLE Controller = nullptr;
};

TEST_F(ControllerNameTest, LanguagesAreTriedInOrderOverBothProtocols) {
  struct Case {
    const char *Name2List;  // nullptr: no Component Name 2
    const char *Name2Language;
    const char *Name1List;  // nullptr: no Component Name
    bool Found;
  } Cases[] = {
      {"en-US", "en-US", nullptr, true}, {"en", "en", nullptr, true},       {"fr-FR", "fr-FR", nullptr, false},
      {nullptr, nullptr, "eng", true},   {"fr-FR", "fr-FR", "engfra", true}, {nullptr, nullptr, "fra", false},
  };
  for (const Case &K : Cases) {
    Names.clear();
    host::ComponentNameProvider &N = NewNames();
    if (K.Name2List) {
      N.SetControllerName(Controller, nullptr, K.Name2Language, u"Name Two");
      ASSERT_EQ(N.InstallComponentName2(Driver->AgentHandle(), K.Name2List), EFI_SUCCESS);
    }
    if (K.Name1List) {
      N.SetControllerName(Controller, nullptr, "eng", u"Name One");
      N.SetControllerName(Controller, nullptr, "fra", u"Nom");
      ASSERT_EQ(N.InstallComponentName(Driver->AgentHandle(), K.Name1List), EFI_SUCCESS);
    }
    CHAR16 *Name = nullptr;
    BOOLEAN ChildFound = TRUE;
    EXPECT_EQ(GetControllerName(Controller, nullptr, &Name, &ChildFound), K.Found) << K.Name2List << K.Name1List;
    EXPECT_FALSE(ChildFound);
    if (K.Found) {
      bool FromName2 = K.Name2List != nullptr && std::string(K.Name2List).rfind("en", 0) == 0;
      EXPECT_EQ(Text(Name), FromName2 ? u"Name Two" : u"Name One");
    }
  }
}

TEST_F(ControllerNameTest, ChildNamesAndChildFound) {
  EFI_HANDLE Named = host::NewHealthDeviceHandle(2), Unnamed = host::NewHealthDeviceHandle(3);
  EFI_HANDLE NotAChild = host::NewHealthDeviceHandle(4);
  ASSERT_EQ(Driver->AddChild(Controller, Named), EFI_SUCCESS);
  ASSERT_EQ(Driver->AddChild(Controller, Unnamed), EFI_SUCCESS);
  host::ComponentNameProvider &N = NewNames();
  N.SetControllerName(Controller, Named, "en-US", u"Child Disk");
  ASSERT_EQ(N.InstallComponentName2(Driver->AgentHandle(), "en-US"), EFI_SUCCESS);
  CHAR16 *Name = nullptr;
  BOOLEAN ChildFound = FALSE;
  EXPECT_TRUE(GetControllerName(Controller, Named, &Name, &ChildFound));
  EXPECT_TRUE(ChildFound);
  EXPECT_EQ(Text(Name), u"Child Disk");
  Name = nullptr;
  EXPECT_FALSE(GetControllerName(Controller, Unnamed, &Name, &ChildFound));
  EXPECT_TRUE(ChildFound);
  EXPECT_EQ(Name, nullptr);
  EXPECT_FALSE(GetControllerName(Controller, NotAChild, &Name, &ChildFound));
  EXPECT_FALSE(ChildFound);
  EXPECT_FALSE(GetControllerName(Controller, NotAChild, &Name, nullptr));  // child-found is optional
}

TEST_F(ControllerNameTest, DiskIoAndOtherAttributesAreNotAsked) {
  host::ComponentNameProvider &N = NewNames();
  ASSERT_EQ(N.InstallComponentName2(Driver->AgentHandle(), "en-US"), EFI_SUCCESS);
  // A controller opened only through Disk I/O, and one opened exclusively.
  EFI_HANDLE Disk = nullptr, Exclusive = nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Disk, &kDiskIo, EFI_NATIVE_INTERFACE, &gInterface), EFI_SUCCESS);
  ASSERT_EQ(Bs->InstallProtocolInterface(&Exclusive, &kProtoA, EFI_NATIVE_INTERFACE, &gInterface), EFI_SUCCESS);
  ASSERT_EQ(Driver->Manage(Disk, kDiskIo), EFI_SUCCESS);
  VOID *I = nullptr;
  ASSERT_EQ(Bs->OpenProtocol(Exclusive, &kProtoA, &I, Driver->AgentHandle(), Exclusive,
                             EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE),
            EFI_SUCCESS);
  N.SetControllerName(Disk, nullptr, "en-US", u"Disk");
  N.SetControllerName(Exclusive, nullptr, "en-US", u"Exclusive");
  CHAR16 *Name = nullptr;
  EXPECT_FALSE(GetControllerName(Disk, nullptr, &Name, nullptr));
  EXPECT_FALSE(GetControllerName(Exclusive, nullptr, &Name, nullptr));
  EXPECT_EQ(N.ControllerNameCalls, 0u);
  Bs->CloseProtocol(Exclusive, &kProtoA, Driver->AgentHandle(), Exclusive);
}

TEST_F(ControllerNameTest, BadHandlesGiveNoName) {
  CHAR16 *Name = nullptr;
  BOOLEAN ChildFound = TRUE;
  EXPECT_FALSE(GetControllerName(nullptr, nullptr, &Name, &ChildFound));
  EXPECT_FALSE(GetControllerName((EFI_HANDLE)(uintptr_t)0x40, nullptr, &Name, &ChildFound));
  EXPECT_FALSE(GetControllerName(Controller, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace healthtest

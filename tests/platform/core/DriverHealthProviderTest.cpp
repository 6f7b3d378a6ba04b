// The simulated driver-health driver, and the open records it leaves that
// the setup's driver-health code reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DriverHealthProvider.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Protocols.h"

namespace {

// Left non-const since the boot services take plain EFI_GUID pointers.
EFI_GUID kHealth = EFI_DRIVER_HEALTH_PROTOCOL_GUID;
EFI_GUID kBinding = EFI_DRIVER_BINDING_PROTOCOL_GUID;
EFI_GUID kDevicePath = EFI_DEVICE_PATH_PROTOCOL_GUID;

// Starts each test with an installed driver that already manages one controller with one child.
// Tests then change the health entries by hand and look at the protocol results, the call log or
// the open records.
class HealthProviderTest : public ::testing::Test {
 protected:
  HealthProviderTest() {
    // Install has to come before Manage, which answers EFI_NOT_READY without it. The child comes
    // last because it is added under a controller the driver manages.
    EXPECT_EQ(Driver.Install(), EFI_SUCCESS);
    Controller = host::NewHealthDeviceHandle(1);
    Child = host::NewHealthDeviceHandle(2);
    EXPECT_EQ(Driver.Manage(Controller, host::HealthDeviceProtocolGuid()), EFI_SUCCESS);
    EXPECT_EQ(Driver.AddChild(Controller, Child), EFI_SUCCESS);
    P = Driver.Protocol();
  }

  // A plain copy of the three fields under test. Copying lets Opens free the pool buffer before
  // the caller compares, and the defaulted equality lets whole vectors be compared.
  struct Open {
    EFI_HANDLE Agent, Controller;
    UINT32 Attributes;
    bool operator==(const Open &) const = default;
  };
  // The open records of the controller's marker protocol.
  std::vector<Open> Opens() {
    // A local copy, since the service needs the address of a GUID that can be changed and the
    // function returns a value.
    EFI_GUID Marker = host::HealthDeviceProtocolGuid();
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Entries = nullptr;
    UINTN Count = 0;
    EXPECT_EQ(Bs->OpenProtocolInformation(Controller, &Marker, &Entries, &Count), EFI_SUCCESS);
    std::vector<Open> Out;
    for (UINTN K = 0; K < Count; K++)
      Out.push_back({Entries[K].AgentHandle, Entries[K].ControllerHandle, Entries[K].Attributes});
    // OpenProtocolInformation allocates the array from pool and the caller owns it. The copies in
    // Out hold handles and numbers, so nothing points into the freed buffer.
    Bs->FreePool(Entries);
    return Out;
  }

  // The machine is declared before the driver so that it is destroyed after it, and the driver can
  // still uninstall itself.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  host::DriverHealthProvider Driver;
  EFI_HANDLE Controller = nullptr, Child = nullptr;
  EFI_DRIVER_HEALTH_PROTOCOL *P = nullptr;
};

TEST_F(HealthProviderTest, InstallsHealthAndBindingOnTheDriverHandle) {
  VOID *I = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Driver.Handle(), &kHealth, &I), EFI_SUCCESS);
  // The interface found on the handle is the same pointer that Protocol returns, so the tests can
  // call through P directly.
  EXPECT_EQ(I, P);
  EXPECT_EQ(Bs->HandleProtocol(Driver.AgentHandle(), &kBinding, &I), EFI_SUCCESS);
  EXPECT_EQ(Driver.Handle(), Driver.AgentHandle());
  EXPECT_EQ(Driver.Install(), EFI_ALREADY_STARTED);
}

TEST_F(HealthProviderTest, OpenInformationReportsTheDriverAndChildOpens) {
  // Both records name the driver as agent. For the driver's own open the controller field is the
  // controller itself, and for the child open it is the child, which is how a reader tells
  // children apart.
  std::vector<Open> Expected = {{Driver.AgentHandle(), Controller, EFI_OPEN_PROTOCOL_BY_DRIVER},
                                {Driver.AgentHandle(), Child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER}};
  EXPECT_EQ(Opens(), Expected);
  // These two helpers read the same records: the first picks the agents that opened by driver, the
  // second picks the children opened by a given agent.
  EXPECT_EQ(host::DriversManaging(Controller), std::vector<EFI_HANDLE>{Driver.AgentHandle()});
  EXPECT_EQ(host::ChildControllers(Controller, Driver.AgentHandle()), std::vector<EFI_HANDLE>{Child});
}

TEST_F(HealthProviderTest, StatusOfTheDriverControllersAndChildren) {
  // The inner Driver member is the health entry of the driver as a whole, the one reported when
  // both handles are null.
  Driver.Driver.State = EfiDriverHealthStatusFailed;
  Driver.Entry(Controller).State = EfiDriverHealthStatusRepairRequired;
  Driver.Entry(Controller, Child).State = EfiDriverHealthStatusRebootRequired;
  // A handle of the right kind that the driver was never told to manage.
  EFI_HANDLE Stranger = host::NewHealthDeviceHandle(3);
  struct Case {
    EFI_HANDLE Controller, Child;
    EFI_STATUS Status;
    UINT32 State;
  } Cases[] = {{nullptr, nullptr, EFI_SUCCESS, EfiDriverHealthStatusFailed},
               {Controller, nullptr, EFI_SUCCESS, EfiDriverHealthStatusRepairRequired},
               {Controller, Child, EFI_SUCCESS, EfiDriverHealthStatusRebootRequired},
               {Stranger, nullptr, EFI_UNSUPPORTED, 99},
               {Controller, Stranger, EFI_UNSUPPORTED, 99},
               {nullptr, Child, EFI_INVALID_PARAMETER, 99}};
  for (const Case &K : Cases) {
    // Preset to 99 so the loop can show that a refused query leaves the output alone. The rows
    // that fail expect 99 to be still there.
    EFI_DRIVER_HEALTH_STATUS State = (EFI_DRIVER_HEALTH_STATUS)99;
    EXPECT_EQ(P->GetHealthStatus(P, K.Controller, K.Child, &State, nullptr, nullptr), K.Status);
    EXPECT_EQ((UINT32)State, K.State);
  }
  EXPECT_EQ(P->GetHealthStatus(P, Controller, nullptr, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // A status set in the entry is returned as it is, which lets a test simulate a query that fails.
  Driver.Entry(Controller).QueryStatus = EFI_DEVICE_ERROR;
  EFI_DRIVER_HEALTH_STATUS State;
  EXPECT_EQ(P->GetHealthStatus(P, Controller, nullptr, &State, nullptr, nullptr), EFI_DEVICE_ERROR);
  // Six calls in the loop and two after it make eight, so refused calls are logged too. Entry 1 is
  // the query for the controller without a child, and a null handle is written as #0.
  EXPECT_EQ(Driver.Calls.size(), 8u);
  EXPECT_EQ(Driver.Calls[1], "status #" + std::to_string(host::HandleNumber(Controller)) + " #0");
}

TEST_F(HealthProviderTest, MessagesAreAPoolListEndedByANullRecordAndFormsComeWithConfiguration) {
  // Made-up handle values. The provider passes them through and the test compares them, so no
  // string or form package has to exist.
  EFI_HII_HANDLE Strings = (EFI_HII_HANDLE)(uintptr_t)0x51, Form = (EFI_HII_HANDLE)(uintptr_t)0x52;
  host::HealthEntry &E = Driver.Entry(Controller);
  E.Messages = {{Strings, 4, 0x100}, {Strings, 5, 0x101}};
  E.Form = Form;
  E.State = EfiDriverHealthStatusFailed;
  EFI_DRIVER_HEALTH_STATUS State;
  EFI_DRIVER_HEALTH_HII_MESSAGE *List = nullptr;
  // Preset to a non-null value so that the later null check proves the provider wrote to it.
  EFI_HII_HANDLE Returned = (EFI_HII_HANDLE)(uintptr_t)1;
  // Baseline for the pool count. The two messages and the null record that ends them must come as
  // a single block, so the count rises by exactly one.
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  ASSERT_EQ(P->GetHealthStatus(P, Controller, nullptr, &State, &List, &Returned), EFI_SUCCESS);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List[0].HiiHandle, Strings);
  EXPECT_EQ(List[1].StringId, 5);
  EXPECT_EQ(List[1].MessageCode, 0x101u);
  // Two messages were set, so index 2 is the end record, recognised by its null handle.
  EXPECT_EQ(List[2].HiiHandle, nullptr);
  // The entry has a form, but its state is Failed. The form is handed out once the state is
  // ConfigurationRequired, as the second query shows.
  EXPECT_EQ(Returned, nullptr);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before + 1);
  EXPECT_EQ(Bs->FreePool(List), EFI_SUCCESS);
  E.State = EfiDriverHealthStatusConfigurationRequired;
  E.Messages.clear();
  ASSERT_EQ(P->GetHealthStatus(P, Controller, nullptr, &State, &List, &Returned), EFI_SUCCESS);
  // Without messages the list pointer is set to null and nothing is allocated, so there is nothing
  // for the caller to free.
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(Returned, Form);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before);
}

// Ignores its progress values. It exists so that one Repair call gets a real notify pointer, while
// the others pass null.
EFI_STATUS EFIAPI CountNotify(UINTN Value, UINTN Limit) {
  static_cast<void>(Value);
  static_cast<void>(Limit);
  return EFI_SUCCESS;
}

TEST_F(HealthProviderTest, RepairMovesToItsStateOrFails) {
  host::HealthEntry &E = Driver.Entry(Controller, Child);
  E.State = EfiDriverHealthStatusRepairRequired;
  // The state the entry takes once a repair succeeds. A repair that fails leaves State as it was,
  // shown further down with RepairStatus set to an error.
  E.AfterRepair = EfiDriverHealthStatusConfigurationRequired;
  EXPECT_EQ(P->Repair(P, Controller, Child, CountNotify), EFI_SUCCESS);
  EXPECT_EQ(E.State, (UINT32)EfiDriverHealthStatusConfigurationRequired);
  E.RepairStatus = EFI_DEVICE_ERROR;
  E.State = EfiDriverHealthStatusRepairRequired;
  EXPECT_EQ(P->Repair(P, Controller, Child, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(E.State, (UINT32)EfiDriverHealthStatusRepairRequired);
  EXPECT_EQ(P->Repair(P, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // The child is known only under its controller. Named as a controller of its own, it is not
  // managed.
  EXPECT_EQ(P->Repair(P, Child, nullptr, nullptr), EFI_UNSUPPORTED);
}

TEST_F(HealthProviderTest, DisconnectAndConnectRestartTheControllerAndItsChildren) {
  Driver.Entry(Controller).State = EfiDriverHealthStatusReconnectRequired;
  // The state to take when the driver is started again. The disconnect alone does not apply it:
  // between the two calls the old state is still in place.
  Driver.Entry(Controller).AfterReconnect = EfiDriverHealthStatusHealthy;
  Driver.Entry(Controller, Child).State = EfiDriverHealthStatusReconnectRequired;
  Driver.Entry(Controller, Child).AfterReconnect = EfiDriverHealthStatusFailed;
  ASSERT_EQ(Bs->DisconnectController(Controller, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Opens().empty());
  EXPECT_EQ(Driver.Entry(Controller).State, (UINT32)EfiDriverHealthStatusReconnectRequired);
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ(Opens().size(), 2u);
  std::string C = "#" + std::to_string(host::HandleNumber(Controller));
  // The stop that lets go of the one child comes first, then the stop of the controller with no
  // children left, then one start that opens both again. Manage and AddChild in the fixture wrote
  // no log lines.
  EXPECT_EQ(Driver.Calls, (std::vector<std::string>{"stop " + C + " 1", "stop " + C + " 0", "start " + C}));
  EXPECT_EQ(Driver.Entry(Controller).State, (UINT32)EfiDriverHealthStatusHealthy);
  EXPECT_EQ(Driver.Entry(Controller, Child).State, (UINT32)EfiDriverHealthStatusFailed);
  // A connect of a controller it already runs on starts nothing.
  EXPECT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_NOT_FOUND);
  EXPECT_EQ(Driver.Starts, 1u);
}

TEST_F(HealthProviderTest, UninstallLetsGoOfTheControllers) {
  Driver.Uninstall();
  EXPECT_TRUE(Opens().empty());
  EXPECT_TRUE(host::HandlesWithProtocol(kHealth).empty());
  EXPECT_TRUE(host::HandlesWithProtocol(kBinding).empty());
  // After an uninstall the provider is back to its state before Install and takes no controllers.
  EXPECT_EQ(Driver.Manage(Controller, host::HealthDeviceProtocolGuid()), EFI_NOT_READY);
}

TEST_F(HealthProviderTest, HealthOnADevicesOwnHandle) {
  // A second provider beside the fixture's own. Its health protocol sits on the device handle,
  // while its driver binding gets a separate handle, so Handle and AgentHandle differ here.
  host::DriverHealthProvider OnDevice;
  ASSERT_EQ(OnDevice.Install(Child), EFI_SUCCESS);
  EXPECT_EQ(OnDevice.Handle(), Child);
  EXPECT_NE(OnDevice.AgentHandle(), Child);
  VOID *I = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Child, &kHealth, &I), EFI_SUCCESS);
  EXPECT_EQ(I, OnDevice.Protocol());
}

TEST(HealthDeviceHandleTest, CarriesAVendorPathWithItsInstanceAndTheMarker) {
  host::Machine M{host::MachineConfig{}};
  EFI_HANDLE H = host::NewHealthDeviceHandle(0x1234);
  ASSERT_NE(H, nullptr);
  VOID *Path = nullptr;
  ASSERT_EQ(M.BootServices()->HandleProtocol(H, &kDevicePath, &Path), EFI_SUCCESS);
  const auto *Bytes = (const uint8_t *)Path;
  EXPECT_EQ(Bytes[0], HARDWARE_DEVICE_PATH);
  EXPECT_EQ(Bytes[1], HW_VENDOR_DP);
  EXPECT_EQ(Bytes[2], 24);
  // The header takes 4 bytes and the vendor GUID 16, so the instance starts at offset 20, low byte
  // first: 0x34 | 0x12 << 8 = 0x1234. The node is 24 bytes long, which puts the end node at offset
  // 24.
  EXPECT_EQ(Bytes[20] | Bytes[21] << 8, 0x1234);
  EXPECT_EQ(Bytes[24], END_DEVICE_PATH_TYPE);
  VOID *Marker = nullptr;
  EFI_GUID Guid = host::HealthDeviceProtocolGuid();
  EXPECT_EQ(M.BootServices()->HandleProtocol(H, &Guid, &Marker), EFI_SUCCESS);
  // The same path is refused on a second handle.
  EXPECT_EQ(host::NewHealthDeviceHandle(0x1234), nullptr);
}

TEST(HealthProviderLifetimeTest, OutlivingItsMachineIsHarmless) {
  // Held by pointer so that it can outlive the machine in the inner block and be destroyed at a
  // chosen moment.
  auto Driver = std::make_unique<host::DriverHealthProvider>();
  {
    host::Machine M{host::MachineConfig{}};
    ASSERT_EQ(Driver->Install(), EFI_SUCCESS);
    EFI_HANDLE C = host::NewHealthDeviceHandle(1);
    ASSERT_EQ(Driver->Manage(C, host::HealthDeviceProtocolGuid()), EFI_SUCCESS);
  }
  host::Machine Next{host::MachineConfig{}};
  // The provider must notice that its machine is gone and not carry its installed state over to
  // the next one. Instance 1 can be used again because the first handle went away with the old
  // machine.
  EXPECT_EQ(Driver->Manage(host::NewHealthDeviceHandle(1), host::HealthDeviceProtocolGuid()), EFI_NOT_READY);
  // Destroying it now must leave the new machine alone, although the provider was never
  // uninstalled from the old one.
  Driver.reset();
  EXPECT_TRUE(host::HandlesWithProtocol(kHealth).empty());
}

TEST(DemoDriverHealthTest, TwoNamedControllersNeedingRepairAndReboot) {
  host::Machine M{host::MachineConfig{}};
  EFI_HII_HANDLE Form = (EFI_HII_HANDLE)(uintptr_t)0x61, Strings = (EFI_HII_HANDLE)(uintptr_t)0x62;
  // The last argument is a string id. It comes back below as the id of the first message of the
  // controller that needs repair.
  host::DemoDriverHealth Demo = host::InstallDemoDriverHealth(Form, Strings, 3);
  ASSERT_NE(Demo.Driver->Handle(), nullptr);
  EFI_DRIVER_HEALTH_PROTOCOL *P = Demo.Driver->Protocol();
  EFI_DRIVER_HEALTH_STATUS State;
  EFI_DRIVER_HEALTH_HII_MESSAGE *List = nullptr;
  EFI_HII_HANDLE Returned = nullptr;
  ASSERT_EQ(P->GetHealthStatus(P, Demo.RepairController, nullptr, &State, &List, &Returned), EFI_SUCCESS);
  EXPECT_EQ(State, EfiDriverHealthStatusRepairRequired);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List[0].StringId, 3);
  M.BootServices()->FreePool(List);
  // The repair moves this controller to ConfigurationRequired, and that state is what makes the
  // next query return the form.
  ASSERT_EQ(P->Repair(P, Demo.RepairController, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(P->GetHealthStatus(P, Demo.RepairController, nullptr, &State, nullptr, &Returned), EFI_SUCCESS);
  EXPECT_EQ(State, EfiDriverHealthStatusConfigurationRequired);
  EXPECT_EQ(Returned, Form);
  ASSERT_EQ(P->GetHealthStatus(P, Demo.RebootController, nullptr, &State, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(State, EfiDriverHealthStatusRebootRequired);
  CHAR16 *Name = nullptr;
  EFI_COMPONENT_NAME2_PROTOCOL *N = Demo.Names->ComponentName2();
  ASSERT_EQ(N->GetDriverName(N, (CHAR8 *)"en-US", &Name), EFI_SUCCESS);
  EXPECT_EQ(std::u16string((const char16_t *)Name), u"Sample Health Driver");
}

}  // namespace

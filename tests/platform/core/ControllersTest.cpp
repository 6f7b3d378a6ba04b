/*
 * Tests how connecting, disconnecting, uninstalling and exclusive opens start and stop drivers on
 * a controller. TestDriver is a driver binding whose fields choose its role: with Produces set it
 * makes child handles, with Produces null it just takes a controller. Its start and stop functions
 * count their work, and the tests compare those counts with what the handle database reports. The
 * link between the two is the open record: BY_DRIVER marks a driver as managing a controller, and
 * BY_CHILD_CONTROLLER ties a child to its parent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "efi/protocols/DriverBinding.h"

namespace {

EFI_GUID kBus = {0x5A5A0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
EFI_GUID kChild = {0x5A5A0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
EFI_GUID kBinding = EFI_DRIVER_BINDING_PROTOCOL_GUID;

// A driver that manages controllers with Consumes; with Produces set it is a
// bus driver that makes ChildrenPerStart children carrying Produces.
struct TestDriver {
  EFI_DRIVER_BINDING_PROTOCOL Binding;  // first, so This finds the driver
  EFI_BOOT_SERVICES *Bs = nullptr;
  EFI_GUID *Consumes = nullptr;
  EFI_GUID *Produces = nullptr;
  int ChildrenPerStart = 1;
  bool RefuseStop = false;
  int Starts = 0, ControllerStops = 0, ChildStops = 0;
  std::vector<EFI_HANDLE> Children;
  int ChildInterface = 0;
};

EFI_HANDLE Self(EFI_DRIVER_BINDING_PROTOCOL *This) { return This->DriverBindingHandle; }

EFI_STATUS EFIAPI DriverSupported(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, EFI_DEVICE_PATH_PROTOCOL *) {
  auto *D = (TestDriver *)This;
  void *Interface;
  // Opening BY_DRIVER is the check itself: it fails if the protocol is missing or a driver already
  // holds it, so a controller gets one such driver at a time. The open is undone at once, because
  // Supported must leave the controller as it was.
  EFI_STATUS Status =
      D->Bs->OpenProtocol(Controller, D->Consumes, &Interface, Self(This), Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(Status)) return Status;
  D->Bs->CloseProtocol(Controller, D->Consumes, Self(This), Controller);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DriverStart(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, EFI_DEVICE_PATH_PROTOCOL *) {
  auto *D = (TestDriver *)This;
  void *Interface;
  // Unlike in DriverSupported this open is kept; it is the record that makes the driver count as
  // managing the controller until DriverStop closes it.
  EFI_STATUS Status =
      D->Bs->OpenProtocol(Controller, D->Consumes, &Interface, Self(This), Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(Status)) return Status;
  D->Starts++;
  for (int K = 0; D->Produces != nullptr && K < D->ChildrenPerStart; K++) {
    EFI_HANDLE Child = nullptr;
    D->Bs->InstallProtocolInterface(&Child, D->Produces, EFI_NATIVE_INTERFACE, &D->ChildInterface);
    // Records the child against the parent. ChildControllers and a recursive connect find the
    // child through this record.
    D->Bs->OpenProtocol(Controller, D->Consumes, &Interface, Self(This), Child, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    D->Children.push_back(Child);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DriverStop(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, UINTN Count,
                             EFI_HANDLE *Children) {
  auto *D = (TestDriver *)This;
  if (D->RefuseStop) return EFI_DEVICE_ERROR;
  // Stop comes in two forms: with children listed it removes just those, and with Count 0 it gives
  // up the controller itself. A full disconnect of a bus driver uses both, children first.
  if (Count == 0) {
    D->ControllerStops++;
    return D->Bs->CloseProtocol(Controller, D->Consumes, Self(This), Controller);
  }
  for (UINTN K = 0; K < Count; K++) {
    // The parent link goes first, then the child's protocol, whose removal also stops a driver
    // sitting on the child. If that driver refuses, the uninstall fails and the link is opened
    // again so that the child still belongs to its parent.
    D->Bs->CloseProtocol(Controller, D->Consumes, Self(This), Children[K]);
    if (EFI_ERROR(D->Bs->UninstallProtocolInterface(Children[K], D->Produces, &D->ChildInterface))) {
      void *Interface;
      D->Bs->OpenProtocol(Controller, D->Consumes, &Interface, Self(This), Children[K],
                          EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
      return EFI_DEVICE_ERROR;
    }
    std::erase(D->Children, Children[K]);
    D->ChildStops++;
  }
  return EFI_SUCCESS;
}

class ControllersTest : public ::testing::Test {
 protected:
  // M comes first because Bs is initialised from it, and being destroyed last it outlives the
  // fixture's drivers, whose addresses it was given.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  int Device = 0, Other = 0;
  EFI_HANDLE Controller = nullptr;
  TestDriver BusDriver, DeviceDriver;

  void SetUp() override {
    EXPECT_EQ(Bs->InstallProtocolInterface(&Controller, &kBus, EFI_NATIVE_INTERFACE, &Device), EFI_SUCCESS);
    Add(&BusDriver, &kBus, &kChild, 0x10);
    Add(&DeviceDriver, &kChild, nullptr, 0x10);
  }

  void Add(TestDriver *D, EFI_GUID *Consumes, EFI_GUID *Produces, UINT32 Version) {
    // Both handles start as null, since the handle exists only once the install below has made it.
    // They are then filled in through the installed structure itself, so D must stay at its
    // address.
    D->Binding = {DriverSupported, DriverStart, DriverStop, Version, nullptr, nullptr};
    D->Bs = Bs;
    D->Consumes = Consumes;
    D->Produces = Produces;
    EFI_HANDLE H = nullptr;
    ASSERT_EQ(Bs->InstallProtocolInterface(&H, &kBinding, EFI_NATIVE_INTERFACE, &D->Binding), EFI_SUCCESS);
    D->Binding.ImageHandle = H;
    D->Binding.DriverBindingHandle = H;
  }

  EFI_HANDLE Handle(const TestDriver &D) { return D.Binding.DriverBindingHandle; }
  using Handles = std::vector<EFI_HANDLE>;
};

TEST_F(ControllersTest, ConnectStartsTheBusDriverAndRecursionReachesChildren) {
  EXPECT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ(BusDriver.Starts, 1);
  ASSERT_EQ(BusDriver.Children.size(), 1u);
  EFI_HANDLE Child = BusDriver.Children[0];
  EXPECT_EQ(DeviceDriver.Starts, 0);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(BusDriver)});
  EXPECT_EQ(host::ChildControllers(Controller, nullptr), Handles{Child});

  // Nothing new starts on the controller, but its child gets its driver.
  EXPECT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(BusDriver.Starts, 1);
  EXPECT_EQ(DeviceDriver.Starts, 1);
  EXPECT_EQ(host::DriversManaging(Child), Handles{Handle(DeviceDriver)});
}

TEST_F(ControllersTest, RecursiveConnectFromScratch) {
  EXPECT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ(BusDriver.Starts, 1);
  EXPECT_EQ(DeviceDriver.Starts, 1);
}

TEST_F(ControllersTest, ConnectWithoutAnyTakerIsNotFound) {
  // A device path of one end node, 4 bytes long. The handle is valid but has no protocol that
  // either driver consumes.
  const uint8_t EndOnly[] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
  EFI_HANDLE Plain = host::NewHandleWithDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)EndOnly);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(Bs->ConnectController(Plain, nullptr, nullptr, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ(BusDriver.Starts + DeviceDriver.Starts, 0);
}

TEST_F(ControllersTest, DisconnectStopsChildrenThenTheController) {
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, TRUE), EFI_SUCCESS);
  EFI_HANDLE Child = BusDriver.Children[0];
  EXPECT_EQ(Bs->DisconnectController(Controller, nullptr, nullptr), EFI_SUCCESS);
  // Removing the child's protocol stopped the device driver on it first.
  EXPECT_EQ(DeviceDriver.ControllerStops, 1);
  EXPECT_EQ(BusDriver.ChildStops, 1);
  EXPECT_EQ(BusDriver.ControllerStops, 1);
  EXPECT_FALSE(host::IsValidHandle(Child));
  EXPECT_TRUE(host::DriversManaging(Controller).empty());
  // Nothing left to stop is still success.
  EXPECT_EQ(Bs->DisconnectController(Controller, nullptr, nullptr), EFI_SUCCESS);
}

TEST_F(ControllersTest, DisconnectOneChildKeepsTheController) {
  BusDriver.ChildrenPerStart = 2;
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  ASSERT_EQ(BusDriver.Children.size(), 2u);
  EFI_HANDLE First = BusDriver.Children[0], Second = BusDriver.Children[1];
  // Naming a driver and a child limits the stop to that child. One child remains, so DriverStop is
  // not called with Count 0.
  EXPECT_EQ(Bs->DisconnectController(Controller, Handle(BusDriver), First), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(First));
  EXPECT_EQ(BusDriver.ControllerStops, 0);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(BusDriver)});
  // A driver that does not manage the controller has nothing to stop.
  EXPECT_EQ(Bs->DisconnectController(Controller, Handle(DeviceDriver), nullptr), EFI_SUCCESS);
  EXPECT_EQ(BusDriver.ControllerStops, 0);
  // The last child takes the controller with it.
  EXPECT_EQ(Bs->DisconnectController(Controller, nullptr, Second), EFI_SUCCESS);
  EXPECT_EQ(BusDriver.ControllerStops, 1);
}

TEST_F(ControllersTest, DriverThatRefusesToStopIsADeviceError) {
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  BusDriver.RefuseStop = true;
  // DriverStop returns before it changes or counts anything, so the open record stays and the
  // driver still manages the controller.
  EXPECT_EQ(Bs->DisconnectController(Controller, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(BusDriver)});
}

TEST_F(ControllersTest, HigherVersionWinsUnlessTheCallerNamesADriver) {
  TestDriver Old, New;
  Add(&Old, &kBus, nullptr, 0x01);
  // Three drivers now want kBus, with versions 0x01, 0x10 and 0x99. The highest is tried first and
  // its BY_DRIVER open shuts out the others.
  Add(&New, &kBus, nullptr, 0x99);
  EXPECT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(New)});
  ASSERT_EQ(Bs->DisconnectController(Controller, nullptr, nullptr), EFI_SUCCESS);

  // The list ends at the null handle. A driver named in it goes before the version order, so 0x01
  // beats 0x99.
  EFI_HANDLE Preferred[] = {Handle(Old), nullptr};
  EXPECT_EQ(Bs->ConnectController(Controller, Preferred, nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(Old)});
  EXPECT_EQ(New.Starts, 1);
}

TEST_F(ControllersTest, UninstallStopsTheDriverOrIsDenied) {
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, TRUE), EFI_SUCCESS);
  BusDriver.RefuseStop = true;
  EXPECT_EQ(Bs->UninstallProtocolInterface(Controller, &kBus, &Device), EFI_ACCESS_DENIED);
  void *Found;
  EXPECT_EQ(Bs->HandleProtocol(Controller, &kBus, &Found), EFI_SUCCESS);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(BusDriver)});

  BusDriver.RefuseStop = false;
  EXPECT_EQ(Bs->UninstallProtocolInterface(Controller, &kBus, &Device), EFI_SUCCESS);
  EXPECT_EQ(BusDriver.ControllerStops, 1);
  EXPECT_TRUE(BusDriver.Children.empty());
  // kBus was the controller's sole protocol, so the handle goes with it.
  EXPECT_FALSE(host::IsValidHandle(Controller));
}

TEST_F(ControllersTest, ReinstallRestartsTheDriver) {
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Bs->ReinstallProtocolInterface(Controller, &kBus, &Device, &Other), EFI_SUCCESS);
  EXPECT_EQ(BusDriver.ControllerStops, 1);
  // The driver is stopped so that it lets go of the old interface, then connected again to pick up
  // the new one, hence two starts.
  EXPECT_EQ(BusDriver.Starts, 2);
  EXPECT_EQ(host::DriversManaging(Controller), Handles{Handle(BusDriver)});
}

TEST_F(ControllersTest, ExclusiveOpenEvictsDrivers) {
  ASSERT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  EFI_HANDLE Agent = Handle(DeviceDriver);
  void *Interface = nullptr;
  BusDriver.RefuseStop = true;
  EXPECT_EQ(Bs->OpenProtocol(Controller, &kBus, &Interface, Agent, Controller,
                             EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE),
            EFI_ACCESS_DENIED);
  BusDriver.RefuseStop = false;
  // The refused attempt above counted no stop, so ControllerStops ends at 1. An exclusive open
  // without BY_DRIVER needs no controller handle.
  EXPECT_EQ(Bs->OpenProtocol(Controller, &kBus, &Interface, Agent, nullptr, EFI_OPEN_PROTOCOL_EXCLUSIVE),
            EFI_SUCCESS);
  EXPECT_EQ(Interface, &Device);
  EXPECT_EQ(BusDriver.ControllerStops, 1);
  // While it is held exclusively, no driver gets it.
  EXPECT_EQ(Bs->ConnectController(Controller, nullptr, nullptr, FALSE), EFI_NOT_FOUND);
}

}  // namespace

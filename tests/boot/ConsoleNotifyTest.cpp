// The console's arrival notifications: which arrivals count, and the one
// start of the console once Graphics Output, Console Control, Simple Text
// Input and Simple Text Output are all there.
#include <string>

#include "BootFixture.h"
#include "console/Keyboard.h"
#include "core/Trace.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/GraphicsOutput.h"

namespace {

class ConsoleNotifyTest : public BootTest {
 protected:
  // An interface of Guid on a new handle with no device path.
  EFI_HANDLE InstallBare(EFI_GUID Guid, VOID *Interface) {
    EFI_HANDLE Handle = nullptr;
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface), EFI_SUCCESS);
    return Handle;
  }
  static int ConsoleStarts() {
    int Count = 0;
    for (const std::string &L : host::TraceLinesOfKind("status"))
      if (L.find("starting the console") != std::string::npos) Count++;
    return Count;
  }
  UINT32 Mask() const { return gPostServices.ConsoleReadyMask; }

  UINT8 Dummy_[64] = {};
};

TEST_F(ConsoleNotifyTest, TheConsoleStartsOnceWhenItsFourProtocolsHaveArrived) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  EXPECT_EQ(Mask(), 0u);
  ASSERT_NE(host::InstallDisplay(), nullptr);
  EXPECT_EQ(Mask(), CONSOLE_READY_GRAPHICS_OUTPUT);
  EXPECT_EQ(gTextScreen.GraphicsOutput, host::DisplayGop());
  ASSERT_NE(host::InstallConsoleControl(), nullptr);
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  EXPECT_EQ(Mask(), CONSOLE_READY_GRAPHICS_OUTPUT | CONSOLE_READY_CONSOLE_CONTROL | CONSOLE_READY_TEXT_OUTPUT);
  EXPECT_FALSE(gPostServices.ConsoleStarted);
  ASSERT_NE(host::InstallKeyboard(), nullptr);
  EXPECT_EQ(Mask(), CONSOLE_BITS_REQUIRED);
  EXPECT_TRUE(gPostServices.ConsoleStarted);
  EXPECT_EQ(ConsoleStarts(), 1);
  // The keyboard's handle keeps serving input: the output's handle has none.
  EXPECT_NE(M.SystemTable()->ConsoleInHandle, M.SystemTable()->ConsoleOutHandle);
  // The pointer is optional, counted when it comes, and starts nothing again.
  InstallBare(POINTER_DEVICE_PROTOCOL_GUID, Dummy_);
  EXPECT_EQ(Mask(), CONSOLE_BITS_REQUIRED | CONSOLE_READY_POINTER);
  EXPECT_EQ(ConsoleStarts(), 1);
  EXPECT_EQ(gTextUiExternals.ConsoleReadyMask(), Mask());
  EXPECT_NE(gTextUiExternals.ArrivedConsoleControl(), nullptr);
}

TEST_F(ConsoleNotifyTest, InstancesInstalledBeforeTheRegistrationCount) {
  ASSERT_NE(host::InstallDisplay(), nullptr);
  ASSERT_NE(host::InstallConsoleControl(), nullptr);
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  EXPECT_EQ(Mask(), CONSOLE_READY_GRAPHICS_OUTPUT | CONSOLE_READY_CONSOLE_CONTROL);
  EXPECT_EQ(gTextScreen.GraphicsOutput, host::DisplayGop());
}

TEST_F(ConsoleNotifyTest, AGraphicsOutputWithoutADevicePathDoesNotCount) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  InstallBare(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, Dummy_);
  EXPECT_EQ(Mask() & CONSOLE_READY_GRAPHICS_OUTPUT, 0u);
  EXPECT_EQ(gPostServices.Records[0].Handle, nullptr);
  ASSERT_NE(host::InstallDisplay(), nullptr);
  EXPECT_EQ(Mask(), CONSOLE_READY_GRAPHICS_OUTPUT);
  EXPECT_EQ(gPostServices.Records[0].Handle, host::DisplayHandle());
}

TEST_F(ConsoleNotifyTest, TextInputArrivingBeforeConInWaitsForALaterArrival) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  ASSERT_EQ(M.SystemTable()->ConIn, nullptr);
  InstallBare(EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, Dummy_);
  EXPECT_EQ(Mask() & CONSOLE_READY_TEXT_INPUT, 0u);
  ASSERT_NE(host::InstallKeyboard(), nullptr);  // sets ConIn before its arrival is seen
  EXPECT_EQ(Mask() & CONSOLE_READY_TEXT_INPUT, CONSOLE_READY_TEXT_INPUT);
}

TEST_F(ConsoleNotifyTest, OneHandleServesInputAndOutputWhenItCarriesBoth) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  EFI_HANDLE Out = M.SystemTable()->ConsoleOutHandle;
  EFI_GUID Input = EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID;
  M.SystemTable()->ConIn = (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *)Dummy_;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Out, &Input, EFI_NATIVE_INTERFACE, Dummy_), EFI_SUCCESS);
  EXPECT_EQ(Mask() & CONSOLE_READY_TEXT_INPUT, CONSOLE_READY_TEXT_INPUT);
  EXPECT_EQ(M.SystemTable()->ConsoleInHandle, Out);
  // The table's checksum follows the change.
  UINT32 Saved = M.SystemTable()->Hdr.CRC32, Crc = 0;
  M.SystemTable()->Hdr.CRC32 = 0;
  Bs->CalculateCrc32(M.SystemTable(), M.SystemTable()->Hdr.HeaderSize, &Crc);
  M.SystemTable()->Hdr.CRC32 = Saved;
  EXPECT_EQ(Saved, Crc);
  Bs->UninstallProtocolInterface(Out, &Input, Dummy_);
  M.SystemTable()->ConIn = nullptr;
}

TEST_F(ConsoleNotifyTest, ArrivalsAreIgnoredOnceSetupRuns) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  gPostServices.PostState = POST_STATE_SETUP_RUNNING;
  ASSERT_NE(host::InstallDisplay(), nullptr);
  EXPECT_EQ(Mask(), 0u);
  OnConsoleProtocolArrival(nullptr, nullptr);  // a signal without a record does nothing
}

// Fails the Nth CreateEvent or RegisterProtocolNotify from when it is armed.
struct ServiceFailure {
  static inline int CreateCountdown, RegisterCountdown;
  static inline EFI_CREATE_EVENT SavedCreate;
  static inline EFI_REGISTER_PROTOCOL_NOTIFY SavedRegister;
  static EFI_STATUS EFIAPI Create(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Fn, VOID *Ctx, EFI_EVENT *Event) {
    if (--CreateCountdown == 0) return EFI_OUT_OF_RESOURCES;
    return SavedCreate(Type, Tpl, Fn, Ctx, Event);
  }
  static EFI_STATUS EFIAPI Register(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration) {
    if (--RegisterCountdown == 0) return EFI_DEVICE_ERROR;
    return SavedRegister(Protocol, Event, Registration);
  }
  EFI_BOOT_SERVICES *Table;
  ServiceFailure(EFI_BOOT_SERVICES *B, int CreateN, int RegisterN) : Table(B) {
    CreateCountdown = CreateN;
    RegisterCountdown = RegisterN;
    SavedCreate = B->CreateEvent;
    SavedRegister = B->RegisterProtocolNotify;
    B->CreateEvent = Create;
    B->RegisterProtocolNotify = Register;
  }
  ~ServiceFailure() {
    Table->CreateEvent = SavedCreate;
    Table->RegisterProtocolNotify = SavedRegister;
  }
};

TEST_F(ConsoleNotifyTest, ARecordWithoutAnEventIsLeftOutAndTheLastRegistrationDecides) {
  {
    ServiceFailure Fail(Bs, 1, 0);  // the first record's event cannot be made
    EXPECT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  }
  EXPECT_EQ(gPostServices.Records[0].Event, nullptr);
  for (int I = 1; I < POST_NOTIFY_RECORD_COUNT; I++) EXPECT_NE(gPostServices.Records[I].Event, nullptr);
  ASSERT_NE(host::InstallDisplay(), nullptr);
  EXPECT_EQ(Mask(), 0u);                                      // nobody watches Graphics Output's arrival
  EXPECT_EQ(gTextScreen.GraphicsOutput, host::DisplayGop());  // but the text screen still finds it
  UnregisterConsoleNotifications();

  struct Case {
    int Create, Register;
    EFI_STATUS Expected;
  };
  for (Case C : {Case{6, 0, EFI_OUT_OF_RESOURCES}, Case{0, 6, EFI_DEVICE_ERROR}, Case{0, 5, EFI_SUCCESS}}) {
    {
      ServiceFailure Fail(Bs, C.Create, C.Register);
      EXPECT_EQ(RegisterConsoleNotifications(), C.Expected) << C.Create << " " << C.Register;
    }
    EXPECT_EQ(gPostServices.GraphicsOutputEvent == nullptr, EFI_ERROR(C.Expected));
    UnregisterConsoleNotifications();
  }
}

TEST_F(ConsoleNotifyTest, UnregisteringStopsTheArrivals) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  UnregisterConsoleNotifications();
  ASSERT_NE(host::InstallDisplay(), nullptr);
  EXPECT_EQ(Mask(), 0u);
  for (const POST_NOTIFY_RECORD &R : gPostServices.Records) EXPECT_EQ(R.Event, nullptr);
}

}  // namespace

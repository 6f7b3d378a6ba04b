/*
 * Drives a simulated machine's handle and protocol database through its UEFI boot services table
 * and checks statuses, output values and what is left behind. The base fixture gives each test its
 * own machine and three ints whose addresses stand for interfaces; a derived fixture adds a
 * target, two agents and a controller for the open-record rules. Notify tests create an event,
 * register it for a GUID and then install, and the callbacks pull the new handles through the
 * registration value and store them in a probe. Device path tests give handles byte-built paths
 * and look up the best match for a query. Host functions beside the table show state the services
 * don't report, such as handle numbers, trace lines and the count of live registrations.
 */
#include "core/Protocols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "core/Trace.h"

using namespace testpaths;

namespace {

// The three test GUIDs differ in their last byte alone, so a comparison that stopped short of all
// 16 bytes would mix them up and fail these tests.
EFI_GUID kAlpha = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x01}};
EFI_GUID kBeta = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x02}};
EFI_GUID kGamma = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x03}};
EFI_GUID kDevicePath = EFI_DEVICE_PATH_PROTOCOL_GUID;

// GoogleTest builds a new fixture object for each test, so handles and registrations made by one
// test are not expected in the next. LocateHandle with AllHandles below relies on this: it wants
// exactly the three handles that its own test installed.
class ProtocolsTest : public ::testing::Test {
 protected:
  // Must stay declared before the boot services pointer, because members are initialised in
  // declaration order and that pointer is read from the machine.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  // Just the addresses of these ints matter: they serve as three distinct interface pointers, and
  // the tests compare the pointers, not the numbers.
  int A = 1, B = 2, C = 3;

  // The handle is taken by value, so the service writes a newly made handle into the local copy,
  // which is then returned. With a null handle a new one is made; with an existing one the
  // protocol is added and the same handle comes back. A failed install is reported but does not
  // end the test.
  EFI_HANDLE Install(EFI_GUID &Guid, void *Interface, EFI_HANDLE Handle = nullptr) {
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface), EFI_SUCCESS);
    return Handle;
  }
  size_t HandleCount() { return host::AllHandlesInOrder().size(); }
  // Builds the text by which trace lines name a handle. Take it while the handle is live, since
  // the number of a freed handle reads as 0.
  std::string Label(EFI_HANDLE H) { return "handle=#" + std::to_string(host::HandleNumber(H)); }
};

// Follows one handle from its first protocol to its last: it lives as long as at least one
// protocol is on it, and removing the last one frees it.
TEST_F(ProtocolsTest, InstallFindsAndUninstallFreesTheHandle) {
  EFI_HANDLE H = Install(kAlpha, &A);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(Install(kBeta, &B, H), H);
  void *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(H, &kAlpha, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &A);
  // The output still holds &A from the lookup before, so the null check that follows shows that a
  // failed lookup clears it.
  EXPECT_EQ(Bs->HandleProtocol(H, &kGamma, &Found), EFI_UNSUPPORTED);
  EXPECT_EQ(Found, nullptr);

  // The same protocol twice on one handle is refused, whatever the interface.
  EFI_HANDLE Same = H;
  EXPECT_EQ(Bs->InstallProtocolInterface(&Same, &kAlpha, EFI_NATIVE_INTERFACE, &C), EFI_INVALID_PARAMETER);
  // Uninstall needs both the GUID and the interface to match. Here the GUID is right and the
  // interface wrong; the next line has it the other way round. Neither attempt may remove
  // anything.
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &kAlpha, &C), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &kGamma, &A), EFI_NOT_FOUND);

  // Saved now because the number can't be read once the handle is freed; the last check compares a
  // later handle against it.
  uint64_t Number = host::HandleNumber(H);
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &kAlpha, &A), EFI_SUCCESS);
  EXPECT_TRUE(host::IsValidHandle(H));
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &kBeta, &B), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(H));
  EXPECT_EQ(host::HandleNumber(H), 0u);
  // A dead handle gives EFI_INVALID_PARAMETER, while a live handle without the protocol gave
  // EFI_UNSUPPORTED above.
  EXPECT_EQ(Bs->HandleProtocol(H, &kBeta, &Found), EFI_INVALID_PARAMETER);

  // Numbers are never reused, so a trace never shows two handles as one.
  EFI_HANDLE Next = Install(kAlpha, &A);
  EXPECT_GT(host::HandleNumber(Next), Number);
}

TEST_F(ProtocolsTest, HostHelpersNameHandlesAndDumpTheDatabase) {
  EFI_HANDLE H = Install(kAlpha, &A);
  EFI_HANDLE Agent = Install(kBeta, &B);
  void *I;
  // Opened with no controller, which the dump shows as controller=#0. The GET_PROTOCOL attribute
  // appears there as 0x2, and the single open as count=1.
  ASSERT_EQ(Bs->OpenProtocol(H, &kAlpha, &I, Agent, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL), EFI_SUCCESS);
  EXPECT_EQ(host::HandleFromNumber(host::HandleNumber(H)), H);
  EXPECT_EQ(host::HandleFromNumber(999999), nullptr);
  std::string Dump = host::DumpProtocolDatabase();
  // The searched text spans a line break, so it also fixes the layout: the protocol's line must
  // come straight after its handle's line.
  EXPECT_NE(Dump.find("handle #" + std::to_string(host::HandleNumber(H)) + "\n  " + host::GuidLabel(kAlpha)),
            std::string::npos);
  EXPECT_NE(Dump.find("open agent=#" + std::to_string(host::HandleNumber(Agent)) + " controller=#0 attributes=0x2 count=1"),
            std::string::npos);
}

TEST_F(ProtocolsTest, TraceShowsInstallUninstallAndReinstall) {
  EFI_HANDLE H = Install(kAlpha, &A);
  // The label has to be built before the uninstall below, which frees the handle and with it the
  // number.
  std::string Handle = Label(H);
  // The reinstall swaps &A for &B, so the uninstall that follows must name &B to match.
  EXPECT_EQ(Bs->ReinstallProtocolInterface(H, &kAlpha, &A, &B), EFI_SUCCESS);
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &kAlpha, &B), EFI_SUCCESS);
  std::string Guid = host::GuidLabel(kAlpha);
  std::vector<std::string> Want = {"install " + Guid + " " + Handle, "reinstall " + Guid + " " + Handle,
                                   "uninstall " + Guid + " " + Handle};
  std::vector<std::string> Got;
  // The space before each word keeps " install " from matching inside "uninstall" or "reinstall".
  // The + 1 then drops that space, so each kept text starts at the word itself and runs to the end
  // of the line.
  for (const std::string &L : host::TraceLines())
    for (const char *Kind : {" install ", " reinstall ", " uninstall "})
      if (L.find(Kind) != std::string::npos) Got.push_back(L.substr(L.find(Kind) + 1));
  // Just the last three matches are compared, so install lines traced earlier do not disturb the
  // result.
  Got.erase(Got.begin(), Got.end() - 3);
  EXPECT_EQ(Got, Want);
}

// A protocol may be installed with a null interface. Lookups then succeed and hand back null, so
// the status is the one thing that tells "present without an interface" from "absent".
TEST_F(ProtocolsTest, NullInterfaceIsAPhaseSignal) {
  EFI_HANDLE H = Install(kAlpha, nullptr);
  // Starts as non-null so that the null seen afterwards must have been written by the call.
  void *Found = &A;
  EXPECT_EQ(Bs->HandleProtocol(H, &kAlpha, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &kAlpha, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(H));
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, nullptr, &Found), EFI_NOT_FOUND);
}

// The old interface and the GUID must both match what is installed. The third call still finds &A
// in place, which shows that the two refused calls changed nothing.
TEST_F(ProtocolsTest, ReinstallNeedsTheOldInterface) {
  EFI_HANDLE H = Install(kAlpha, &A);
  EXPECT_EQ(Bs->ReinstallProtocolInterface(H, &kAlpha, &B, &C), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->ReinstallProtocolInterface(H, &kBeta, &A, &C), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->ReinstallProtocolInterface(H, &kAlpha, &A, &C), EFI_SUCCESS);
  void *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(H, &kAlpha, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &C);
}

TEST_F(ProtocolsTest, InstallMultipleIsAllOrNothing) {
  EFI_HANDLE H = Install(kAlpha, &A);
  // Counted with one handle already present; the failed install on a new handle further down must
  // bring the count back to this value.
  size_t Handles = HandleCount();
  // Gamma would go, then Alpha fails: Gamma must not stay behind.
  EFI_HANDLE Same = H;
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Same, &kGamma, &C, &kAlpha, &B, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Same, H);
  void *Found;
  EXPECT_EQ(Bs->HandleProtocol(H, &kGamma, &Found), EFI_UNSUPPORTED);

  // A new handle that fails halfway leaves no handle and the caller's NULL.
  EFI_HANDLE Fresh = nullptr;
  // The same GUID is listed twice. The first Beta would create the handle and the second is then
  // refused as a duplicate, so the whole call has to be undone.
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Fresh, &kBeta, &B, &kBeta, &C, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fresh, nullptr);
  EXPECT_EQ(HandleCount(), Handles);

  // Fresh is still null from the failed call, so this makes a new handle. Beta goes in without
  // trouble, which it could not if the earlier attempt had left something on a shared handle.
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Fresh, &kBeta, &B, &kGamma, &C, nullptr), EFI_SUCCESS);
  ASSERT_NE(Fresh, nullptr);
  EXPECT_EQ(host::HandlesWithProtocol(kGamma), std::vector<EFI_HANDLE>{Fresh});

  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(nullptr, &kBeta, &B, nullptr), EFI_INVALID_PARAMETER);
  // The address of a local int is a pointer that the database did not hand out as a handle, so it
  // must be refused.
  int Bogus;
  EFI_HANDLE Stale = &Bogus;
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Stale, &kBeta, &B, nullptr), EFI_INVALID_PARAMETER);
}

// A device path may be on just one handle at a time, and paths are compared by content, not by
// buffer address.
TEST_F(ProtocolsTest, InstallMultipleRefusesADevicePathThatExists) {
  Bytes Disk = Path({PciRoot(0), Pci(0x1F, 2), Sata(0, 0xFFFF, 0)});
  Bytes SameDisk = Disk;  // another buffer with the same bytes
  Bytes Controller = Path({PciRoot(0), Pci(0x1F, 2)});
  EFI_HANDLE First = nullptr, Second = nullptr, Third = nullptr;
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&First, &kDevicePath, Dp(Disk), nullptr), EFI_SUCCESS);
  // Alpha is listed before the device path, so it would already be installed when the duplicate is
  // found. The two checks that follow show that neither the new handle nor its Alpha survives.
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Second, &kAlpha, &A, &kDevicePath, Dp(SameDisk), nullptr),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(Second, nullptr);
  EXPECT_TRUE(host::HandlesWithProtocol(kAlpha).empty());
  // A prefix of an existing path is a different device.
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Third, &kDevicePath, Dp(Controller), nullptr), EFI_SUCCESS);

  // A device path node starts with type, subtype and a 16-bit little-endian length. The bytes 2, 0
  // give a length of 2, less than the 4-byte header itself, so the path is malformed.
  Bytes Broken = {MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 2, 0};
  EFI_HANDLE Fourth = nullptr;
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Fourth, &kDevicePath, Broken.data(), nullptr),
            EFI_INVALID_PARAMETER);
  // The host helper obeys the same rule: the disk's path is already on the first handle, so it
  // returns null instead of a second handle.
  EXPECT_EQ(host::NewHandleWithDevicePath(Dp(Disk)), nullptr);
}

TEST_F(ProtocolsTest, UninstallMultipleIsAllOrNothing) {
  EFI_HANDLE H = nullptr;
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&H, &kAlpha, &A, &kBeta, &B, nullptr), EFI_SUCCESS);
  // Beta with the wrong interface fails after Alpha went: Alpha comes back.
  EXPECT_EQ(Bs->UninstallMultipleProtocolInterfaces(H, &kAlpha, &A, &kBeta, &C, nullptr), EFI_INVALID_PARAMETER);
  void *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(H, &kAlpha, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &A);
  // The same handle with the right pairs now succeeds, which needs both protocols to be in place
  // again after the failed call. Removing both frees the handle.
  EXPECT_EQ(Bs->UninstallMultipleProtocolInterfaces(H, &kAlpha, &A, &kBeta, &B, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(H));
}

TEST_F(ProtocolsTest, ProtocolsPerHandleListsInInstallOrder) {
  EFI_HANDLE H = nullptr;
  // Gamma goes in first although Alpha's GUID is smaller, so the order checked below can't come
  // from sorting.
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&H, &kGamma, &C, &kAlpha, &A, nullptr), EFI_SUCCESS);
  EFI_GUID **Guids = nullptr;
  UINTN Count = 0;
  ASSERT_EQ(Bs->ProtocolsPerHandle(H, &Guids, &Count), EFI_SUCCESS);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(*Guids[0], kGamma);
  EXPECT_EQ(*Guids[1], kAlpha);
  // The array is pool memory that the caller has to free; the GUIDs its entries point to are not
  // freed here.
  EXPECT_EQ(Bs->FreePool(Guids), EFI_SUCCESS);
  EXPECT_EQ(Bs->ProtocolsPerHandle(H, nullptr, &Count), EFI_INVALID_PARAMETER);
}

TEST_F(ProtocolsTest, LocateHandleProbesSizeAndFindsInOrder) {
  EFI_HANDLE H1 = Install(kAlpha, &A);
  EFI_HANDLE H2 = Install(kBeta, &B);
  EFI_HANDLE H3 = Install(kAlpha, &C);
  // With size 0 and no buffer the call just reports the space needed. Alpha is on two of the three
  // handles, so the answer is two handles' worth of bytes.
  UINTN Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &kAlpha, nullptr, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  EFI_HANDLE Buffer[4] = {};
  // The size goes in as the buffer's capacity and comes out as the bytes used, here 4 slots in and
  // 2 out. It must be set again before each real search, or the next call would see the smaller
  // value.
  Size = sizeof Buffer;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &kAlpha, nullptr, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  EXPECT_EQ(Buffer[0], H1);
  EXPECT_EQ(Buffer[1], H3);

  Size = sizeof Buffer;
  EXPECT_EQ(Bs->LocateHandle(AllHandles, nullptr, nullptr, &Size, Buffer), EFI_SUCCESS);
  // Size is in bytes, so dividing by the size of a handle gives the count, 3. The handles are
  // wanted in the order they were made, whatever protocol they carry.
  EXPECT_EQ(std::vector<EFI_HANDLE>(Buffer, Buffer + Size / sizeof(EFI_HANDLE)), (std::vector<EFI_HANDLE>{H1, H2, H3}));

  Size = sizeof Buffer;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &kGamma, nullptr, &Size, Buffer), EFI_NOT_FOUND);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, nullptr, nullptr, &Size, Buffer), EFI_INVALID_PARAMETER);
  // &A is not a value that RegisterProtocolNotify gave out, so it is refused as a registration.
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, &A, &Size, Buffer), EFI_INVALID_PARAMETER);
  // 7 lies outside the three search types of the enum.
  EXPECT_EQ(Bs->LocateHandle((EFI_LOCATE_SEARCH_TYPE)7, nullptr, nullptr, &Size, Buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateHandle(AllHandles, nullptr, nullptr, nullptr, Buffer), EFI_INVALID_PARAMETER);
  // With a nonzero size a null buffer is an error, unlike the size-0 probe at the start of this
  // test.
  Size = 8;
  EXPECT_EQ(Bs->LocateHandle(AllHandles, nullptr, nullptr, &Size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ProtocolsTest, LocateHandleBufferGivesAPoolBuffer) {
  EFI_HANDLE H1 = Install(kAlpha, &A);
  EFI_HANDLE H2 = Install(kAlpha, &B);
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  ASSERT_EQ(Bs->LocateHandleBuffer(ByProtocol, &kAlpha, nullptr, &Count, &Handles), EFI_SUCCESS);
  ASSERT_EQ(Count, 2u);
  EXPECT_TRUE(host::IsLivePoolBlock(Handles));
  EXPECT_EQ(Handles[0], H1);
  EXPECT_EQ(Handles[1], H2);
  EXPECT_EQ(Bs->FreePool(Handles), EFI_SUCCESS);
  // Handles still points to the block just freed, so the null check below shows that a failed
  // search overwrites both outputs.
  EXPECT_EQ(Bs->LocateHandleBuffer(ByProtocol, &kGamma, nullptr, &Count, &Handles), EFI_NOT_FOUND);
  EXPECT_EQ(Count, 0u);
  EXPECT_EQ(Handles, nullptr);
  EXPECT_EQ(Bs->LocateHandleBuffer(ByProtocol, &kAlpha, nullptr, nullptr, &Handles), EFI_INVALID_PARAMETER);
}

TEST_F(ProtocolsTest, LocateProtocolGivesTheFirstInterface) {
  void *Found = &A;
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, nullptr, &Found), EFI_NOT_FOUND);
  EXPECT_EQ(Found, nullptr);
  // Two handles carry Alpha. The one installed first must win, so &B is expected and not &C.
  Install(kAlpha, &B);
  Install(kAlpha, &C);
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &B);
  EXPECT_EQ(Bs->LocateProtocol(nullptr, nullptr, &Found), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // The second argument must be null or a registration value; the address of an int is neither.
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, &A, &Found), EFI_INVALID_PARAMETER);
}

// Notifications.

struct NotifyProbe {
  explicit NotifyProbe(EFI_BOOT_SERVICES *B) : Bs(B) {}
  EFI_BOOT_SERVICES *Bs;
  // RegisterProtocolNotify fills this in after the event has been created with the probe as its
  // context. The callback reads it when it runs, so the probe has to stay in place for as long as
  // the event can fire.
  void *Registration = nullptr;
  // Handles in the order the callback received them; one that is reported twice would appear
  // twice.
  std::vector<EFI_HANDLE> Seen;
  // Installed from inside the notify, once.
  EFI_GUID *Chain = nullptr;
  void *ChainInterface = nullptr;
};

// Drains the registration's queue. The buffer has room for one handle, so each LocateHandle call
// takes the next new one, and the loop ends at the first status other than success, such as
// EFI_NOT_FOUND on an empty queue.
VOID EFIAPI CollectNotify(EFI_EVENT, VOID *Context) {
  auto *P = (NotifyProbe *)Context;
  for (;;) {
    EFI_HANDLE H;
    UINTN Size = sizeof H;
    if (P->Bs->LocateHandle(ByRegisterNotify, nullptr, P->Registration, &Size, &H) != EFI_SUCCESS) break;
    P->Seen.push_back(H);
  }
  if (P->Chain != nullptr) {
    EFI_GUID *Guid = P->Chain;
    // Cleared before the install, so that if this callback runs again, even from within that
    // install, it does not install a second time.
    P->Chain = nullptr;
    EFI_HANDLE New = nullptr;
    P->Bs->InstallProtocolInterface(&New, Guid, EFI_NATIVE_INTERFACE, P->ChainInterface);
  }
}

TEST_F(ProtocolsTest, NotifyRunsOnInstallAndReinstall) {
  NotifyProbe Probe{Bs};
  EFI_EVENT Event;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &Probe, &Event), EFI_SUCCESS);
  EFI_HANDLE Before = Install(kAlpha, &A);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, Event, &Probe.Registration), EFI_SUCCESS);
  // Registering reports nothing that was there before.
  EXPECT_TRUE(Probe.Seen.empty());
  // The probe is checked right after Install returns, so the callback must have run by then.
  EFI_HANDLE H = Install(kAlpha, &B);
  EXPECT_EQ(Probe.Seen, std::vector<EFI_HANDLE>{H});
  // The registration is for Alpha, so installing Beta must add nothing.
  Install(kBeta, &C);
  EXPECT_EQ(Probe.Seen.size(), 1u);
  // This handle got Alpha before the registration and was not reported then. The reinstall counts
  // as news and queues it, so it comes second.
  EXPECT_EQ(Bs->ReinstallProtocolInterface(Before, &kAlpha, &A, &C), EFI_SUCCESS);
  EXPECT_EQ(Probe.Seen, (std::vector<EFI_HANDLE>{H, Before}));

  EXPECT_EQ(Bs->RegisterProtocolNotify(nullptr, Event, &Probe.Registration), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->RegisterProtocolNotify(&kAlpha, nullptr, &Probe.Registration), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->RegisterProtocolNotify(&kAlpha, Event, nullptr), EFI_INVALID_PARAMETER);
}

// The outer install of Alpha runs the first callback, which installs Beta on a new handle. That in
// turn must run the second callback, and all of it is done before the outer Install returns.
TEST_F(ProtocolsTest, InstallInsideANotifyIsNotifiedToo) {
  NotifyProbe First{Bs}, Second{Bs};
  First.Chain = &kBeta;
  First.ChainInterface = &C;
  EFI_EVENT E1, E2;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &First, &E1), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &Second, &E2), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, E1, &First.Registration), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kBeta, E2, &Second.Registration), EFI_SUCCESS);
  EFI_HANDLE H = Install(kAlpha, &A);
  EXPECT_EQ(First.Seen, std::vector<EFI_HANDLE>{H});
  // An ASSERT, because the next lines index the first element.
  ASSERT_EQ(Second.Seen.size(), 1u);
  void *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Second.Seen[0], &kBeta, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &C);
}

// Context for CheckBetaNotify. The flag stays false both when the callback does not run and when
// it runs before Beta is there.
struct BetaProbe {
  explicit BetaProbe(EFI_BOOT_SERVICES *B) : Bs(B) {}
  EFI_BOOT_SERVICES *Bs;
  void *Registration = nullptr;
  bool SawBeta = false;
};

// Takes the new handle from the Alpha registration and asks at that moment whether Beta is on it
// too.
VOID EFIAPI CheckBetaNotify(EFI_EVENT, VOID *Context) {
  auto *P = (BetaProbe *)Context;
  EFI_HANDLE H;
  UINTN Size = sizeof H;
  void *Found;
  if (P->Bs->LocateHandle(ByRegisterNotify, nullptr, P->Registration, &Size, &H) == EFI_SUCCESS)
    P->SawBeta = P->Bs->HandleProtocol(H, &kBeta, &Found) == EFI_SUCCESS;
}

TEST_F(ProtocolsTest, MultipleInstallNotifiesOnceAllAreThere) {
  BetaProbe P{Bs};
  EFI_EVENT Event;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CheckBetaNotify, &P, &Event), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, Event, &P.Registration), EFI_SUCCESS);
  EFI_HANDLE H = nullptr;
  // Alpha, the protocol being watched, is listed before Beta. If each protocol were notified as it
  // went in, the callback would find no Beta; it must run after the whole list is installed.
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&H, &kAlpha, &A, &kBeta, &B, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(P.SawBeta);
}

TEST_F(ProtocolsTest, RegisterNotifyHandsOutNewHandlesOneAtATime) {
  EFI_EVENT Event;
  // An event with no callback, so nothing empties the queue behind the test's back. CheckEvent
  // below shows that it was signalled.
  ASSERT_EQ(Bs->CreateEvent(0, 0, nullptr, nullptr, &Event), EFI_SUCCESS);
  void *Registration = nullptr;
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, Event, &Registration), EFI_SUCCESS);
  EFI_HANDLE H1 = Install(kAlpha, &A);
  EFI_HANDLE H2 = Install(kAlpha, &B);
  EFI_HANDLE H3 = Install(kAlpha, &C);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_SUCCESS);
  // H2 goes before it is looked at: the registrant never sees it.
  EXPECT_EQ(Bs->UninstallProtocolInterface(H2, &kAlpha, &B), EFI_SUCCESS);

  UINTN Size = 0;
  // Two slots, though one handle is expected: even with room for more, a registration search gives
  // one handle per call.
  EFI_HANDLE Got[2] = {};
  // A size probe takes nothing off the queue.
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof(EFI_HANDLE));
  Size = sizeof Got;
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, Got), EFI_SUCCESS);
  EXPECT_EQ(Size, sizeof(EFI_HANDLE));
  EXPECT_EQ(Got[0], H1);
  void *Interface = nullptr;
  // LocateProtocol with a registration takes from the same queue. The queue was H1, H2, H3; H2 was
  // uninstalled and H1 is already taken, so H3's interface &C comes back and the queue is empty.
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, Registration, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Interface, &C);
  (void)H3;
  Size = sizeof Got;
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, Got), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->LocateProtocol(&kAlpha, Registration, &Interface), EFI_NOT_FOUND);
  EXPECT_EQ(Interface, nullptr);
}

// Two ways to end a registration: forgetting it while its event stays open, and closing the event.
// After either one an install must not reach the callback.
TEST_F(ProtocolsTest, ForgottenAndClosedEventsAreNotSignalled) {
  NotifyProbe Forgotten(Bs), Closed(Bs);
  EFI_EVENT E1, E2;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &Forgotten, &E1), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &Closed, &E2), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, E1, &Forgotten.Registration), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, E2, &Closed.Registration), EFI_SUCCESS);
  host::ForgetProtocolNotifies(E1);
  ASSERT_EQ(Bs->CloseEvent(E2), EFI_SUCCESS);
  Install(kAlpha, &A);
  EXPECT_TRUE(Forgotten.Seen.empty());
  EXPECT_TRUE(Closed.Seen.empty());
  EFI_HANDLE H;
  UINTN Size = sizeof H;
  // An ended registration is an invalid argument, not EFI_NOT_FOUND, which is the answer for a
  // live registration with an empty queue.
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, Forgotten.Registration, &Size, &H), EFI_INVALID_PARAMETER);
}

// Closing an event ends only its own registrations, all of them; the others
// go on, and no registration value is ever handed out twice.
TEST_F(ProtocolsTest, ClosingAnEventEndsOnlyItsOwnRegistrations) {
  // Counts are compared with this starting value, so registrations that already exist don't
  // matter.
  size_t Start = host::ProtocolNotifyCount();
  NotifyProbe Kept(Bs), Closed(Bs);
  EFI_EVENT KeptEvent, ClosedEvent;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &Kept, &KeptEvent), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CollectNotify, &Closed, &ClosedEvent), EFI_SUCCESS);
  void *ClosedAlpha = nullptr, *ClosedBeta = nullptr;
  // The kept registration is made between the two that will end, and it shares its GUID with the
  // first. Closing must therefore pick registrations by event, not by position or protocol.
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, ClosedEvent, &ClosedAlpha), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kAlpha, KeptEvent, &Kept.Registration), EFI_SUCCESS);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&kBeta, ClosedEvent, &ClosedBeta), EFI_SUCCESS);
  EXPECT_EQ(host::ProtocolNotifyCount(), Start + 3);
  ASSERT_EQ(Bs->CloseEvent(ClosedEvent), EFI_SUCCESS);
  // Three were added and the closed event owned two of them, so one remains above the start.
  EXPECT_EQ(host::ProtocolNotifyCount(), Start + 1);

  EFI_HANDLE H = Install(kAlpha, &A);
  Install(kBeta, &B);
  EXPECT_EQ(Kept.Seen, std::vector<EFI_HANDLE>{H});
  EXPECT_TRUE(Closed.Seen.empty());
  // Both values must be dead, not just the first one registered for the event.
  for (void *Stale : {ClosedAlpha, ClosedBeta}) {
    EFI_HANDLE Got;
    UINTN Size = sizeof Got;
    EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, Stale, &Size, &Got), EFI_INVALID_PARAMETER);
  }

  // Many registrations made and ended leave nothing behind, and none of
  // them reuses the value of one that ended.
  std::vector<void *> Seen = {ClosedAlpha, ClosedBeta, Kept.Registration};
  // Each round registers and closes before the next begins, so the count should return to Start +
  // 1. The GUID alternates between Gamma on even rounds and Alpha on odd ones.
  for (int I = 0; I < 2000; I++) {
    EFI_EVENT E;
    void *Registration = nullptr;
    ASSERT_EQ(Bs->CreateEvent(0, 0, nullptr, nullptr, &E), EFI_SUCCESS);
    ASSERT_EQ(Bs->RegisterProtocolNotify(I % 2 ? &kAlpha : &kGamma, E, &Registration), EFI_SUCCESS);
    Seen.push_back(Registration);
    ASSERT_EQ(Bs->CloseEvent(E), EFI_SUCCESS);
  }
  EXPECT_EQ(host::ProtocolNotifyCount(), Start + 1);
  // Sorting puts equal values side by side, so adjacent_find reaches the end just when all 2003
  // values (3 from above and 2000 from the loop) differ.
  std::sort(Seen.begin(), Seen.end());
  EXPECT_EQ(std::adjacent_find(Seen.begin(), Seen.end()), Seen.end());
}

// Device paths.

TEST_F(ProtocolsTest, LocateDevicePathFindsTheLongestPrefix) {
  Bytes Root = Path({PciRoot(0)});
  Bytes Sata1 = Path({PciRoot(0), Pci(0x1F, 2)});
  Bytes Sata2 = Path({PciRoot(0), Pci(0x1F, 3)});
  Bytes Disk = Path({PciRoot(0), Pci(0x1F, 2), Sata(1, 0xFFFF, 0)});
  EFI_HANDLE HRoot = host::NewHandleWithDevicePath(Dp(Root));
  EFI_HANDLE HSata1 = host::NewHandleWithDevicePath(Dp(Sata1));
  // A sibling that differs from the first controller in its function number alone. It must not be
  // chosen for the query below.
  host::NewHandleWithDevicePath(Dp(Sata2));
  EFI_HANDLE HDisk = host::NewHandleWithDevicePath(Dp(Disk));
  // Alpha is on the controller and not on the disk, so a search for Alpha has to pass over the
  // longer match and settle for the controller.
  Install(kAlpha, &A, HSata1);

  Bytes Loader = File(u"\\EFI\\BOOT\\BOOTX64.EFI");
  Bytes Query = Path({PciRoot(0), Pci(0x1F, 2), Sata(1, 0xFFFF, 0), Loader});
  struct Case {
    EFI_GUID *Protocol;
    EFI_HANDLE Want;
    // Bytes of the query covered by the matched path. The 4 taken off in the table is the end
    // node, which closes the stored path but is not part of the match.
    size_t Consumed;
  } Cases[] = {
      {&kDevicePath, HDisk, Disk.size() - 4},
      {&kAlpha, HSata1, Sata1.size() - 4},
  };
  for (const Case &K : Cases) {
    // Set afresh for each case, because a successful call moves it past the matched nodes.
    EFI_DEVICE_PATH_PROTOCOL *Rest = Dp(Query);
    EFI_HANDLE Device = nullptr;
    EXPECT_EQ(Bs->LocateDevicePath(K.Protocol, &Rest, &Device), EFI_SUCCESS);
    EXPECT_EQ(Device, K.Want);
    // For the disk the remainder starts at the file path node; for Alpha it starts one node
    // earlier, at the SATA node.
    EXPECT_EQ((uint8_t *)Rest - Query.data(), (ptrdiff_t)K.Consumed);
  }

  // A sibling function of the controller shares only the root.
  Bytes Other = Path({PciRoot(0), Pci(0x1C, 0)});
  EFI_DEVICE_PATH_PROTOCOL *Rest = Dp(Other);
  EFI_HANDLE Device = nullptr;
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, &Device), EFI_SUCCESS);
  EXPECT_EQ(Device, HRoot);
  EXPECT_EQ(Bs->LocateDevicePath(&kGamma, &Rest, &Device), EFI_NOT_FOUND);

  // The root itself differs here, so no stored path is a prefix. On failure the caller's pointer
  // must stay where it was.
  Bytes Elsewhere = Path({PciRoot(1)});
  Rest = Dp(Elsewhere);
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, &Device), EFI_NOT_FOUND);
  EXPECT_EQ(Rest, Dp(Elsewhere));
}

TEST_F(ProtocolsTest, LocateDevicePathWithOnlyAnEndNode) {
  Bytes Empty = End();
  EFI_DEVICE_PATH_PROTOCOL *Rest = Dp(Empty);
  EFI_HANDLE Device = nullptr;
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, &Device), EFI_NOT_FOUND);
  // A root path is longer than the empty query and so is no prefix of it. The handle with the
  // empty path must be chosen instead.
  Bytes Root = Path({PciRoot(0)});
  host::NewHandleWithDevicePath(Dp(Root));
  EFI_HANDLE HEmpty = host::NewHandleWithDevicePath(Dp(Empty));
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, &Device), EFI_SUCCESS);
  EXPECT_EQ(Device, HEmpty);
  // The match covers no nodes, so the remainder is still the end node at the start of the query.
  EXPECT_EQ(Rest, Dp(Empty));
}

TEST_F(ProtocolsTest, LocateDevicePathStopsAtTheFirstInstance) {
  Bytes Root = Path({PciRoot(0)});
  Bytes Pci2 = Path({PciRoot(0), Pci(2, 0)});
  EFI_HANDLE HRoot = host::NewHandleWithDevicePath(Dp(Root));
  host::NewHandleWithDevicePath(Dp(Pci2));
  // The second instance would match better, but only the first one counts.
  Bytes Multi = Cat({PciRoot(0), Pci(3, 0), EndInstance(), PciRoot(0), Pci(2, 0), End()});
  EFI_DEVICE_PATH_PROTOCOL *Rest = Dp(Multi);
  EFI_HANDLE Device = nullptr;
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, &Device), EFI_SUCCESS);
  EXPECT_EQ(Device, HRoot);
}

TEST_F(ProtocolsTest, LocateDevicePathRejectsBadArguments) {
  // The length field is 1, less than the 4-byte node header, so the path can't be walked.
  Bytes Broken = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 1, 0};
  EFI_DEVICE_PATH_PROTOCOL *Rest = Dp(Broken);
  // Stands for a null path behind a valid pointer; the call after it passes no pointer at all.
  EFI_DEVICE_PATH_PROTOCOL *None = nullptr;
  EFI_HANDLE Device;
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &None, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, nullptr, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateDevicePath(nullptr, &Rest, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateDevicePath(&kDevicePath, &Rest, nullptr), EFI_INVALID_PARAMETER);
}

// Handles that are not handles.

TEST_F(ProtocolsTest, InvalidHandlesAreRefusedNeverFollowed) {
  EFI_HANDLE Gone = Install(kAlpha, &A);
  ASSERT_EQ(Bs->UninstallProtocolInterface(Gone, &kAlpha, &A), EFI_SUCCESS);
  // Made after the first handle was freed. The old value must stay invalid even though a new
  // handle with the same protocol now exists.
  EFI_HANDLE Live = Install(kAlpha, &A);
  // Readable memory with all bits set: it does not look like a handle, and any pointer read out of
  // it would lead nowhere useful.
  uint64_t Junk[4] = {~0ULL, ~0ULL, ~0ULL, ~0ULL};
  for (EFI_HANDLE Bad : {(EFI_HANDLE) nullptr, Gone, (EFI_HANDLE)Junk}) {
    SCOPED_TRACE(host::HandleNumber(Bad));
    void *Found;
    // The install call takes the handle by address, so it gets a copy and the loop variable is
    // left alone.
    EFI_HANDLE Copy = Bad;
    EFI_GUID **Guids;
    UINTN Count;
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Info;
    EXPECT_EQ(Bs->HandleProtocol(Bad, &kAlpha, &Found), EFI_INVALID_PARAMETER);
    // Null is left out because for an install it is a request for a new handle, not a bad one.
    if (Bad != nullptr) {
      EXPECT_EQ(Bs->InstallProtocolInterface(&Copy, &kAlpha, EFI_NATIVE_INTERFACE, &A), EFI_INVALID_PARAMETER);
    }
    EXPECT_EQ(Bs->UninstallProtocolInterface(Bad, &kAlpha, &A), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->ReinstallProtocolInterface(Bad, &kAlpha, &A, &B), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->OpenProtocol(Bad, &kAlpha, &Found, Live, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->CloseProtocol(Bad, &kAlpha, Live, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->CloseProtocol(Live, &kAlpha, Bad, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->OpenProtocolInformation(Bad, &kAlpha, &Info, &Count), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->ProtocolsPerHandle(Bad, &Guids, &Count), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->UninstallMultipleProtocolInterfaces(Bad, &kAlpha, &A, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->ConnectController(Bad, nullptr, nullptr, TRUE), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bs->DisconnectController(Bad, nullptr, nullptr), EFI_INVALID_PARAMETER);
    // Here null means that no particular driver or child was named, so just the non-null values
    // count as invalid.
    if (Bad != nullptr) {
      EXPECT_EQ(Bs->DisconnectController(Live, Bad, nullptr), EFI_INVALID_PARAMETER);
      EXPECT_EQ(Bs->DisconnectController(Live, nullptr, Bad), EFI_INVALID_PARAMETER);
    }
    EXPECT_EQ(host::HandleNumber(Bad), 0u);
  }
}

// Open records.

class OpenProtocolTest : public ProtocolsTest {
 protected:
  // Distinct handles, so a record's target, agent and controller can't be confused. Agents and
  // controller carry one protocol each, which keeps them alive.
  EFI_HANDLE Target = nullptr, AgentA = nullptr, AgentB = nullptr, Ctrl = nullptr;
  void SetUp() override {
    Target = Install(kAlpha, &A);
    AgentA = Install(kBeta, &B);
    AgentB = Install(kBeta, &C);
    Ctrl = Install(kGamma, &C);
  }
  // Opens Alpha on the target and gives back just the status. A null controller is replaced by the
  // default one, so a test that needs a null controller must call OpenProtocol directly.
  EFI_STATUS Open(EFI_HANDLE Agent, UINT32 Attributes, EFI_HANDLE Controller = nullptr) {
    void *Interface = nullptr;
    if (Controller == nullptr) Controller = Ctrl;
    return Bs->OpenProtocol(Target, &kAlpha, &Interface, Agent, Controller, Attributes);
  }
};

// Short names for the open attributes, so the tables below stay readable. Driver and exclusive are
// also used combined.
constexpr UINT32 kByDriver = EFI_OPEN_PROTOCOL_BY_DRIVER;
constexpr UINT32 kExclusive = EFI_OPEN_PROTOCOL_EXCLUSIVE;
constexpr UINT32 kByChild = EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;
constexpr UINT32 kGet = EFI_OPEN_PROTOCOL_GET_PROTOCOL;
constexpr UINT32 kTest = EFI_OPEN_PROTOCOL_TEST_PROTOCOL;
constexpr UINT32 kByHandle = EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL;

TEST_F(OpenProtocolTest, SecondOpenFollowsTheRules) {
  // The agents here have no driver binding, so nothing can make them let go.
  struct Case {
    UINT32 First;
    // Chooses who makes the second open: the first agent again, or the other one. The controller
    // is the same for both opens.
    bool SameAgent;
    UINT32 Second;
    EFI_STATUS Want;
  } Cases[] = {
      {kByDriver, true, kByDriver, EFI_ALREADY_STARTED},
      {kByDriver, false, kByDriver, EFI_ACCESS_DENIED},
      {kByDriver, false, kByDriver | kExclusive, EFI_ACCESS_DENIED},
      {kByDriver, false, kExclusive, EFI_ACCESS_DENIED},
      {kByDriver, false, kByChild, EFI_SUCCESS},
      {kByDriver, false, kGet, EFI_SUCCESS},
      {kByDriver, false, kTest, EFI_SUCCESS},
      {kByDriver | kExclusive, true, kByDriver | kExclusive, EFI_ALREADY_STARTED},
      {kByDriver | kExclusive, false, kByDriver, EFI_ACCESS_DENIED},
      {kExclusive, false, kExclusive, EFI_ACCESS_DENIED},
      {kExclusive, false, kByDriver, EFI_ACCESS_DENIED},
      {kExclusive, false, kByChild, EFI_ACCESS_DENIED},
      {kExclusive, false, kByHandle, EFI_SUCCESS},
      {kGet, false, kByDriver | kExclusive, EFI_SUCCESS},
      {kByChild, false, kExclusive, EFI_SUCCESS},
  };
  // For instance, a driver open by one agent blocks a driver open by the other but not a child or
  // GET_PROTOCOL open. An exclusive open also blocks a child open, yet still lets
  // BY_HANDLE_PROTOCOL through.
  for (const Case &K : Cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << K.First << " second 0x" << K.Second);
    ASSERT_EQ(Open(AgentA, K.First), EFI_SUCCESS);
    void *Interface = nullptr;
    EFI_STATUS Got = Bs->OpenProtocol(Target, &kAlpha, &Interface, K.SameAgent ? AgentA : AgentB, Ctrl, K.Second);
    EXPECT_EQ(Got, K.Want);
    // A driver that already has it is still told where it is; a test is told nothing.
    if ((Got == EFI_SUCCESS || Got == EFI_ALREADY_STARTED) && K.Second != kTest) {
      EXPECT_EQ(Interface, &A);
    }
    // Both agents are closed so that the next row starts without records. The results are ignored
    // because a refused or test open leaves nothing to close.
    Bs->CloseProtocol(Target, &kAlpha, AgentA, Ctrl);
    Bs->CloseProtocol(Target, &kAlpha, AgentB, Ctrl);
  }
}

TEST_F(OpenProtocolTest, ArgumentsAreChecked) {
  void *Interface = &A;
  struct Case {
    EFI_HANDLE Handle;
    // Null in the first two rows: that is an error for GET_PROTOCOL but allowed for TEST_PROTOCOL,
    // which returns no interface.
    void **Interface;
    EFI_HANDLE Agent;
    EFI_HANDLE Controller;
    UINT32 Attributes;
    EFI_STATUS Want;
  } Cases[] = {
      {Target, nullptr, AgentA, Ctrl, kGet, EFI_INVALID_PARAMETER},
      {Target, nullptr, AgentA, Ctrl, kTest, EFI_SUCCESS},
      {Target, &Interface, nullptr, nullptr, kGet, EFI_SUCCESS},
      {Target, &Interface, AgentA, Target, kByChild, EFI_INVALID_PARAMETER},
      {Target, &Interface, nullptr, Ctrl, kByChild, EFI_INVALID_PARAMETER},
      {Target, &Interface, AgentA, nullptr, kByDriver, EFI_INVALID_PARAMETER},
      {Target, &Interface, nullptr, Ctrl, kByDriver | kExclusive, EFI_INVALID_PARAMETER},
      {Target, &Interface, nullptr, nullptr, kExclusive, EFI_INVALID_PARAMETER},
      {Target, &Interface, AgentA, nullptr, kExclusive, EFI_SUCCESS},
      {Target, &Interface, AgentA, Ctrl, 0, EFI_INVALID_PARAMETER},
      {Target, &Interface, AgentA, Ctrl, 0x40, EFI_INVALID_PARAMETER},
      {Target, &Interface, AgentA, Ctrl, kByDriver | kGet, EFI_INVALID_PARAMETER},
      {AgentA, &Interface, AgentB, Ctrl, kGet, EFI_UNSUPPORTED},
  };
  int Row = 0;
  for (const Case &K : Cases) {
    SCOPED_TRACE(Row++);
    EXPECT_EQ(Bs->OpenProtocol(K.Handle, &kAlpha, K.Interface, K.Agent, K.Controller, K.Attributes), K.Want);
    // An error must clear the caller's pointer. The variable starts as &A, so a value left alone
    // would show.
    if (K.Interface != nullptr && EFI_ERROR(K.Want)) {
      EXPECT_EQ(*K.Interface, nullptr);
    }
    // Closes with the same agent and controller as the open, since a record is found by that pair.
    // Otherwise an exclusive open that succeeded would still be there for later rows.
    if (K.Agent != nullptr) Bs->CloseProtocol(K.Handle, &kAlpha, K.Agent, K.Controller);
  }
  EXPECT_EQ(Bs->OpenProtocol(Target, nullptr, &Interface, AgentA, Ctrl, kGet), EFI_INVALID_PARAMETER);
}

TEST_F(OpenProtocolTest, InformationCountsAndCloseRemoves) {
  // Two equal opens share one record whose count rises to 2. With the driver open as the second
  // record and none for the test open, four calls give two entries.
  ASSERT_EQ(Open(AgentA, kGet), EFI_SUCCESS);
  ASSERT_EQ(Open(AgentA, kGet), EFI_SUCCESS);
  ASSERT_EQ(Open(AgentB, kByDriver), EFI_SUCCESS);
  ASSERT_EQ(Open(AgentB, kTest), EFI_SUCCESS);  // tests leave no record
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Info = nullptr;
  UINTN Count = 0;
  ASSERT_EQ(Bs->OpenProtocolInformation(Target, &kAlpha, &Info, &Count), EFI_SUCCESS);
  ASSERT_EQ(Count, 2u);
  EXPECT_TRUE(host::IsLivePoolBlock(Info));
  EXPECT_EQ(Info[0].AgentHandle, AgentA);
  EXPECT_EQ(Info[0].ControllerHandle, Ctrl);
  EXPECT_EQ(Info[0].Attributes, kGet);
  EXPECT_EQ(Info[0].OpenCount, 2u);
  EXPECT_EQ(Info[1].AgentHandle, AgentB);
  EXPECT_EQ(Info[1].Attributes, kByDriver);
  EXPECT_EQ(Info[1].OpenCount, 1u);
  EXPECT_EQ(Bs->FreePool(Info), EFI_SUCCESS);

  EXPECT_EQ(Bs->CloseProtocol(Target, &kAlpha, AgentA, nullptr), EFI_NOT_FOUND);  // other controller
  EXPECT_EQ(Bs->CloseProtocol(Target, &kAlpha, Ctrl, Ctrl), EFI_NOT_FOUND);       // never opened
  EXPECT_EQ(Bs->CloseProtocol(Target, &kBeta, AgentA, Ctrl), EFI_NOT_FOUND);      // no such protocol
  // One close removes the whole record although its count was 2, so the same close repeated finds
  // nothing.
  EXPECT_EQ(Bs->CloseProtocol(Target, &kAlpha, AgentA, Ctrl), EFI_SUCCESS);
  EXPECT_EQ(Bs->CloseProtocol(Target, &kAlpha, AgentA, Ctrl), EFI_NOT_FOUND);
  ASSERT_EQ(Bs->OpenProtocolInformation(Target, &kAlpha, &Info, &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 1u);
  Bs->FreePool(Info);
  EXPECT_EQ(Bs->OpenProtocolInformation(Target, &kGamma, &Info, &Count), EFI_NOT_FOUND);
}

TEST_F(OpenProtocolTest, UninstallRespectsOpens) {
  // GET_PROTOCOL users do not keep an interface installed.
  ASSERT_EQ(Open(AgentA, kGet), EFI_SUCCESS);
  // A second handle with Alpha, because the next line takes Alpha off the target and with it the
  // target's last protocol.
  EFI_HANDLE Other = Install(kAlpha, &B);
  EXPECT_EQ(Bs->UninstallProtocolInterface(Target, &kAlpha, &A), EFI_SUCCESS);

  // A driver with no binding cannot be stopped, nor can an exclusive user.
  for (UINT32 Attributes : {kByDriver, kExclusive, kByChild}) {
    void *Interface;
    ASSERT_EQ(Bs->OpenProtocol(Other, &kAlpha, &Interface, AgentA, Ctrl, Attributes), EFI_SUCCESS);
    EXPECT_EQ(Bs->UninstallProtocolInterface(Other, &kAlpha, &B), EFI_ACCESS_DENIED);
    // Reinstall is refused on the same grounds as uninstall, since it too would take the old
    // interface away from its user.
    EXPECT_EQ(Bs->ReinstallProtocolInterface(Other, &kAlpha, &B, &C), EFI_ACCESS_DENIED);
    ASSERT_EQ(Bs->CloseProtocol(Other, &kAlpha, AgentA, Ctrl), EFI_SUCCESS);
  }
  // With the opens closed the same uninstall goes through, and naming &B shows that the refused
  // reinstalls did not swap the interface.
  EXPECT_EQ(Bs->UninstallProtocolInterface(Other, &kAlpha, &B), EFI_SUCCESS);
}

TEST_F(OpenProtocolTest, FreedAgentsLeaveNoOpenRecords) {
  ASSERT_EQ(Open(AgentA, kByDriver), EFI_SUCCESS);
  // Beta is the agent's one protocol, so removing it frees the agent's handle while its driver
  // open is still on record.
  ASSERT_EQ(Bs->UninstallProtocolInterface(AgentA, &kBeta, &B), EFI_SUCCESS);
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Info = nullptr;
  // Starts at 1 so that the 0 must come from the call, which succeeds with an empty list because
  // Alpha is still installed.
  UINTN Count = 1;
  ASSERT_EQ(Bs->OpenProtocolInformation(Target, &kAlpha, &Info, &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 0u);
  Bs->FreePool(Info);
  // A driver record left over from the freed agent would make this EFI_ACCESS_DENIED, as in the
  // table of second opens.
  EXPECT_EQ(Open(AgentB, kByDriver), EFI_SUCCESS);
}

}  // namespace

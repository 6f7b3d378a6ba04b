/*
 * Drives simulated images through their life in the boot services: registered by name, loaded from
 * a buffer, device path, image source or firmware volume, started, then ended by return, Exit or
 * unload. Registration ties a name to an entry function, and loading finds that name in the image
 * bytes, so a test registers an image before it loads it. The entry functions are lambdas that
 * record into the fixture or the test's locals, which must outlive the run. Results are read from
 * status codes, the loaded image protocol, handle validity, pool blocks and the trace.
 */
#include "core/Images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"

using namespace testpaths;

namespace {

EFI_GUID kLoadedImage = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID kLoadedImagePath = EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID kDevicePath = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID kFv2 = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
// A protocol private to these tests, used to make handles that are valid but are not images.
EFI_GUID kAlpha = {0x77777777, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x01}};

// The size covers the end node, so Want must include one too. Comparing sizes first keeps memcmp
// within both paths, and a null path matches nothing.
bool SamePath(const EFI_DEVICE_PATH_PROTOCOL *Path, const Bytes &Want) {
  return Path != nullptr && host::DevicePathSize(Path) == Want.size() && std::memcmp(Path, Want.data(), Want.size()) == 0;
}

class ImagesTest : public ::testing::Test {
 protected:
  // The members below are initialized in the order they are declared, and they depend on it: the
  // machine has to exist before its services and handles are used, and Disk before the handle made
  // from it.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  EFI_HANDLE Parent = host::FirmwareImageHandle();
  Bytes Disk = Path({PciRoot(0), Pci(0x1F, 2), Sata(0, 0xFFFF, 0)});
  // Disk with a file node added. A load from this path should therefore resolve to DiskHandle and
  // leave the file node as the image's own path.
  Bytes Loader = Path({PciRoot(0), Pci(0x1F, 2), Sata(0, 0xFFFF, 0), File(u"\\EFI\\BOOT\\BOOTX64.EFI")});
  EFI_HANDLE DiskHandle = host::NewHandleWithDevicePath(Dp(Disk));
  // Counts entries into images made by Register. Images with their own lambdas do not change it.
  int Runs = 0;

  // An image whose entry counts its runs and returns Result.
  void Register(const std::string &Name, EFI_STATUS Result = EFI_SUCCESS, host::ImageOptions Opts = {}) {
    host::RegisterSimulatedImage(
        Name, [this, Result](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return Runs++, Result; }, Opts);
  }
  // Loads from memory with the firmware's own image as parent. Path does not choose the image
  // here, it only describes where the bytes came from, and null means no origin is known.
  EFI_STATUS LoadBytes(const Bytes &Image, EFI_HANDLE *Handle, EFI_DEVICE_PATH_PROTOCOL *Path = nullptr) {
    return Bs->LoadImage(FALSE, Parent, Path, (void *)Image.data(), Image.size(), Handle);
  }
  // For images whose load should succeed. After a failure the returned handle is not usable,
  // although the test goes on.
  EFI_HANDLE Load(const std::string &Name) {
    EFI_HANDLE H = nullptr;
    EXPECT_EQ(LoadBytes(host::SimulatedImageBytes(Name), &H), EFI_SUCCESS);
    return H;
  }
  // Returns the installed interface itself and not a copy, so an entry function can set its Unload
  // member through it. The pointer must not be used once the image has been unloaded.
  EFI_LOADED_IMAGE_PROTOCOL *Info(EFI_HANDLE H) {
    EFI_LOADED_IMAGE_PROTOCOL *Li = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(H, &kLoadedImage, (void **)&Li), EFI_SUCCESS);
    return Li;
  }
};

TEST_F(ImagesTest, LoadFromARegisteredPathDescribesTheImage) {
  // The third option is the image size to report, which replaces the length of the simulated
  // bytes.
  Register("Loader", EFI_SUCCESS, {host::ImageKind::Application, EFI_SUCCESS, 0x20000});
  ASSERT_TRUE(host::RegisterImageAtDevicePath(Dp(Loader), "Loader"));
  EFI_HANDLE H = nullptr;
  // With no source buffer, the path is what leads to the image.
  ASSERT_EQ(Bs->LoadImage(TRUE, Parent, Dp(Loader), nullptr, 0, &H), EFI_SUCCESS);
  EXPECT_TRUE(host::IsImageHandle(H));
  EXPECT_EQ(host::ImageName(H), "Loader");

  EFI_LOADED_IMAGE_PROTOCOL *Li = Info(H);
  ASSERT_NE(Li, nullptr);
  EXPECT_EQ(Li->Revision, (UINT32)EFI_LOADED_IMAGE_PROTOCOL_REVISION);
  EXPECT_EQ(Li->ParentHandle, Parent);
  EXPECT_EQ(Li->SystemTable, M.SystemTable());
  // The disk's path is a prefix of the loader's path, so the matching handle becomes the device
  // and the remaining file node becomes FilePath.
  EXPECT_EQ(Li->DeviceHandle, DiskHandle);
  EXPECT_TRUE(SamePath(Li->FilePath, Path({File(u"\\EFI\\BOOT\\BOOTX64.EFI")})));
  EXPECT_TRUE(host::IsLivePoolBlock(Li->FilePath));
  EXPECT_EQ(Li->LoadOptionsSize, 0u);
  EXPECT_EQ(Li->LoadOptions, nullptr);
  ASSERT_NE(Li->ImageBase, nullptr);
  // One is taken off so that the marker's terminating NUL is not compared, since the image name
  // follows there.
  EXPECT_EQ(std::memcmp(Li->ImageBase, host::kSimulatedImageMarker, sizeof host::kSimulatedImageMarker - 1), 0);
  EXPECT_EQ(Li->ImageSize, 0x20000u);
  EXPECT_EQ(Li->ImageCodeType, EfiLoaderCode);
  EXPECT_EQ(Li->ImageDataType, EfiLoaderData);
  EXPECT_EQ(Li->Unload, nullptr);

  EFI_DEVICE_PATH_PROTOCOL *Full = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(H, &kLoadedImagePath, (void **)&Full), EFI_SUCCESS);
  EXPECT_TRUE(SamePath(Full, Loader));
  // The image keeps its own copy of the full path, so the caller's buffer need not outlive the
  // load.
  EXPECT_NE((void *)Full, (void *)Loader.data());

  std::vector<std::string> Loads = host::TraceLinesOfKind("image.load");
  ASSERT_FALSE(Loads.empty());
  EXPECT_NE(Loads.back().find(host::DevicePathToText(Dp(Loader)) + " status=0x0"), std::string::npos);
}

TEST_F(ImagesTest, DriversUseBootServiceMemoryTypes) {
  Register("Driver");
  Register("Runtime", EFI_SUCCESS, {host::ImageKind::RuntimeDriver});
  EFI_LOADED_IMAGE_PROTOCOL *Li = Info(Load("Driver"));
  EXPECT_EQ(Li->ImageCodeType, EfiBootServicesCode);
  EXPECT_EQ(Li->ImageDataType, EfiBootServicesData);
  // No size was given in the options, so the length of the image bytes is reported.
  EXPECT_EQ(Li->ImageSize, host::SimulatedImageBytes("Driver").size());
  Li = Info(Load("Runtime"));
  EXPECT_EQ(Li->ImageCodeType, EfiRuntimeServicesCode);
}

TEST_F(ImagesTest, LoadFailuresCreateNothing) {
  Register("Known");
  int NotAnImage = 0;
  EFI_HANDLE Plain = nullptr;
  // Gives a valid handle that has no loaded image on it, used below as a parent that must be
  // refused.
  ASSERT_EQ(Bs->InstallProtocolInterface(&Plain, &kAlpha, EFI_NATIVE_INTERFACE, &NotAnImage), EFI_SUCCESS);
  std::string Marker = host::kSimulatedImageMarker;
  auto Text = [](const std::string &S) { return Bytes(S.begin(), S.end()); };
  Bytes Unregistered = Path({PciRoot(0), Pci(0x1F, 2), Sata(0, 0xFFFF, 0), File(u"\\NOPE.EFI")});
  struct Case {
    const char *What;
    EFI_HANDLE Parent;
    Bytes Image;  // empty: no source buffer
    EFI_DEVICE_PATH_PROTOCOL *Path;
    EFI_STATUS Want;
  } Cases[] = {
      {"unknown path", Parent, {}, Dp(Unregistered), EFI_NOT_FOUND},
      {"neither path nor buffer", Parent, {}, nullptr, EFI_NOT_FOUND},
      {"garbage", Parent, Text("garbage bytes"), nullptr, EFI_LOAD_ERROR},
      {"a real PE image", Parent, Text("MZ\x90"), nullptr, EFI_UNSUPPORTED},
      {"unknown name", Parent, host::SimulatedImageBytes("Unknown"), nullptr, EFI_LOAD_ERROR},
      {"name without its NUL", Parent, Text(Marker + "Known"), nullptr, EFI_LOAD_ERROR},
      {"empty name", Parent, host::SimulatedImageBytes(""), nullptr, EFI_LOAD_ERROR},
      {"cut marker", Parent, Text(Marker.substr(0, 6)), nullptr, EFI_LOAD_ERROR},
      {"name too long", Parent, host::SimulatedImageBytes(std::string(300, 'x')), nullptr, EFI_LOAD_ERROR},
      {"parent not an image", Plain, host::SimulatedImageBytes("Known"), nullptr, EFI_INVALID_PARAMETER},
      {"no parent", nullptr, host::SimulatedImageBytes("Known"), nullptr, EFI_INVALID_PARAMETER},
  };
  // Counted after the plain handle was made, so any increase comes from a failed load that left a
  // handle behind.
  size_t Handles = host::AllHandlesInOrder().size();
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.What);
    EFI_HANDLE H = nullptr;
    // An empty vector stands for no buffer, so it is passed as null and not as whatever data()
    // returns.
    void *Source = K.Image.empty() ? nullptr : (void *)K.Image.data();
    EXPECT_EQ(Bs->LoadImage(FALSE, K.Parent, K.Path, Source, K.Image.size(), &H), K.Want);
    EXPECT_EQ(H, nullptr);
    EXPECT_EQ(host::AllHandlesInOrder().size(), Handles);
  }
  Bytes Image = host::SimulatedImageBytes("Known");
  // A buffer that is present but has length 0 is a bad image, EFI_LOAD_ERROR. It is not treated as
  // a missing buffer, which would give EFI_NOT_FOUND.
  EXPECT_EQ(Bs->LoadImage(FALSE, Parent, nullptr, Image.data(), 0, &Plain), EFI_LOAD_ERROR);
  EXPECT_EQ(Bs->LoadImage(FALSE, Parent, nullptr, Image.data(), Image.size(), nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ImagesTest, SourceBufferWithAPathThatOnlyNamesIt) {
  Register("Tool");
  // The bytes come from the buffer; the path only says where they came from.
  Bytes Image = host::SimulatedImageBytes("Tool");
  // The name ends at its NUL, so bytes after it do not become part of the name.
  Image.resize(Image.size() + 16, 0xCC);  // trailing section padding is fine
  EFI_HANDLE H = nullptr;
  // Nothing is registered at this path in this test, so the load could not succeed if the path
  // were used to find the image.
  ASSERT_EQ(LoadBytes(Image, &H, Dp(Loader)), EFI_SUCCESS);
  EFI_LOADED_IMAGE_PROTOCOL *Li = Info(H);
  EXPECT_EQ(Li->DeviceHandle, DiskHandle);
  EXPECT_TRUE(SamePath(Li->FilePath, Path({File(u"\\EFI\\BOOT\\BOOTX64.EFI")})));

  EFI_HANDLE Bare = Load("Tool");
  Li = Info(Bare);
  EXPECT_EQ(Li->DeviceHandle, nullptr);
  EXPECT_EQ(Li->FilePath, nullptr);
  // Starts as a non-null pointer so that the null result must have been written. The protocol is
  // installed even for an image without a path, with a null interface.
  void *Full = &H;
  EXPECT_EQ(Bs->HandleProtocol(Bare, &kLoadedImagePath, &Full), EFI_SUCCESS);
  EXPECT_EQ(Full, nullptr);
}

TEST_F(ImagesTest, ForcedLoadResults) {
  // The second option is the status that loading the image returns. The entry result before it is
  // success, so a violation seen at start cannot come from the entry.
  Register("Unsigned", EFI_SUCCESS, {host::ImageKind::Application, EFI_SECURITY_VIOLATION});
  Register("Forbidden", EFI_SUCCESS, {host::ImageKind::Application, EFI_ACCESS_DENIED});
  EFI_HANDLE H = nullptr;
  // A security violation still loads the image, which then cannot start.
  ASSERT_EQ(LoadBytes(host::SimulatedImageBytes("Unsigned"), &H), EFI_SECURITY_VIOLATION);
  // The error status comes with a valid handle, which the caller must unload even though the image
  // can never run.
  ASSERT_NE(H, nullptr);
  EXPECT_NE(Info(H), nullptr);
  EXPECT_EQ(Bs->StartImage(H, nullptr, nullptr), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(Bs->UnloadImage(H), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(H));

  EFI_HANDLE Denied = nullptr;
  EXPECT_EQ(LoadBytes(host::SimulatedImageBytes("Forbidden"), &Denied), EFI_ACCESS_DENIED);
  // Access denied, unlike a security violation, leaves no handle to clean up.
  EXPECT_EQ(Denied, nullptr);
}

TEST_F(ImagesTest, DriverStaysResidentUntilItUnloads) {
  // Unload is a plain function pointer, so its lambda cannot capture anything and works on
  // statics. They are set again below because statics keep their values if the test is repeated in
  // the same process.
  static int Unloads;
  static EFI_STATUS UnloadResult;
  Unloads = 0;
  UnloadResult = EFI_DEVICE_ERROR;
  host::RegisterSimulatedImage("Resident", [this](EFI_HANDLE Self, EFI_SYSTEM_TABLE *) {
    // The entry installs its own unload function while it runs, which is what makes this driver
    // removable later.
    Info(Self)->Unload = [](EFI_HANDLE) EFIAPI { return Unloads++, UnloadResult; };
    return EFI_SUCCESS;
  });
  Register("NoUnload");

  EFI_HANDLE Plain = Load("NoUnload");
  ASSERT_EQ(Bs->StartImage(Plain, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(host::IsImageHandle(Plain));
  // An image is started once.
  EXPECT_EQ(Bs->StartImage(Plain, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Runs, 1);
  // A started driver without an unload function cannot be removed. One that was never started can,
  // as the Unsigned image in ForcedLoadResults shows.
  EXPECT_EQ(Bs->UnloadImage(Plain), EFI_UNSUPPORTED);
  EXPECT_TRUE(host::IsImageHandle(Plain));

  EFI_HANDLE H = Load("Resident");
  ASSERT_EQ(Bs->StartImage(H, nullptr, nullptr), EFI_SUCCESS);
  // The unload function's error is passed back and the image stays loaded, so the caller may try
  // again once the driver agrees.
  EXPECT_EQ(Bs->UnloadImage(H), EFI_DEVICE_ERROR);
  EXPECT_TRUE(host::IsImageHandle(H));
  UnloadResult = EFI_SUCCESS;
  EXPECT_EQ(Bs->UnloadImage(H), EFI_SUCCESS);
  // Two calls: the refused one and the one that succeeded.
  EXPECT_EQ(Unloads, 2);
  EXPECT_FALSE(host::IsImageHandle(H));
  EXPECT_FALSE(host::IsValidHandle(H));
  // The handle is stale from here on and is turned away by both services.
  EXPECT_EQ(Bs->UnloadImage(H), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->StartImage(H, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ImagesTest, FailingDriverAndFinishedApplicationAreUnloaded) {
  int Target = 0;
  EFI_HANDLE Shared = nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Shared, &kAlpha, EFI_NATIVE_INTERFACE, &Target), EFI_SUCCESS);
  host::RegisterSimulatedImage("Broken", [&](EFI_HANDLE Self, EFI_SYSTEM_TABLE *St) {
    void *I;
    // Opened with the image as agent and deliberately not closed, which leaves an open record on
    // Shared that should disappear with the image.
    St->BootServices->OpenProtocol(Shared, &kAlpha, &I, Self, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
    return EFI_DEVICE_ERROR;
  });
  Register("App", EFI_SUCCESS, {host::ImageKind::Application});

  EFI_HANDLE H = Load("Broken");
  EXPECT_EQ(Bs->StartImage(H, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_FALSE(host::IsValidHandle(H));
  // What the image left open went with it.
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Opens = nullptr;
  // Starts at 1 so that the zero checked below must have been written by the call.
  UINTN Count = 1;
  ASSERT_EQ(Bs->OpenProtocolInformation(Shared, &kAlpha, &Opens, &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 0u);
  Bs->FreePool(Opens);
  std::vector<std::string> Exits = host::TraceLinesOfKind("image.exit");
  ASSERT_FALSE(Exits.empty());
  // EFI_DEVICE_ERROR is error code 7 with the top bit of a 64-bit status set.
  EXPECT_NE(Exits.back().find("status=0x8000000000000007"), std::string::npos);

  EFI_HANDLE App = Load("App");
  EXPECT_EQ(Bs->StartImage(App, nullptr, nullptr), EFI_SUCCESS);
  // An application is unloaded after it returns even when it succeeds, whereas a driver is
  // unloaded only if its entry fails.
  EXPECT_FALSE(host::IsValidHandle(App));
}

// Exit from deep inside the image, as a real image may do from any callee.
struct Deep {
  EFI_BOOT_SERVICES *Bs;
  // Filled in by the entry function before Dive, because the handle is not known until the image
  // is loaded.
  EFI_HANDLE Self;
  bool WantData;
  // Stays false as long as Exit does not return to its caller.
  bool AfterExit = false;
  // Kept here so the test can still check the pool block after the frames that allocated it are
  // gone.
  CHAR16 *Data = nullptr;
  // Calls itself until Depth is 0, so Dive(5) puts six frames between Exit and the entry function.
  // All of them have to be abandoned.
  void Dive(int Depth) {
    if (Depth > 0) return Dive(Depth - 1);
    UINTN Size = 0;
    if (WantData) {
      static const CHAR16 Text[] = u"disk gone";
      // Counts bytes including the terminator: nine characters and a NUL at 2 bytes each make 20.
      Size = sizeof Text;
      // Exit data has to come from the pool, because whoever receives it releases it with
      // FreePool.
      Bs->AllocatePool(EfiBootServicesData, Size, (void **)&Data);
      std::memcpy(Data, Text, Size);
    }
    Bs->Exit(Self, EFI_ABORTED, Size, Data);
    AfterExit = true;
  }
};

TEST_F(ImagesTest, ExitUnwindsFromANestedCallWithExitData) {
  Deep D{Bs, nullptr, true};
  host::RegisterSimulatedImage("Quitter", [&](EFI_HANDLE Self, EFI_SYSTEM_TABLE *) {
    D.Self = Self;
    D.Dive(5);
    return EFI_SUCCESS;
  });
  UINTN Size = 0;
  CHAR16 *Data = nullptr;
  EFI_HANDLE H = Load("Quitter");
  // The status given to Exit is what StartImage returns. The entry's own EFI_SUCCESS would appear
  // here if Exit had come back.
  EXPECT_EQ(Bs->StartImage(H, &Size, &Data), EFI_ABORTED);
  EXPECT_FALSE(D.AfterExit);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Size, sizeof(u"disk gone"));
  EXPECT_EQ(host::Utf16ToUtf8(Data), "disk gone");
  EXPECT_EQ(Bs->FreePool(Data), EFI_SUCCESS);

  // A caller that does not take the exit data does not leak it.
  Deep Quiet{Bs, nullptr, true};
  host::RegisterSimulatedImage("Quiet", [&](EFI_HANDLE Self, EFI_SYSTEM_TABLE *) {
    Quiet.Self = Self;
    Quiet.Dive(2);
    return EFI_SUCCESS;
  });
  EXPECT_EQ(Bs->StartImage(Load("Quiet"), nullptr, nullptr), EFI_ABORTED);
  // Null was passed for the exit data, so StartImage must have freed the block itself.
  EXPECT_FALSE(host::IsLivePoolBlock(Quiet.Data));
}

TEST_F(ImagesTest, ExitChecksWhoIsRunning) {
  Register("Idle");
  EFI_STATUS InnerExitOuter = EFI_SUCCESS, Inner = EFI_SUCCESS;
  EFI_HANDLE Outer = nullptr;
  host::RegisterSimulatedImage("Inner", [&](EFI_HANDLE, EFI_SYSTEM_TABLE *St) {
    // At this point Inner is running on top of Outer, so the call is refused and returns normally,
    // and Inner can still finish with success.
    InnerExitOuter = St->BootServices->Exit(Outer, EFI_SUCCESS, 0, nullptr);
    return EFI_SUCCESS;
  });
  host::RegisterSimulatedImage("Outer", [&](EFI_HANDLE Self, EFI_SYSTEM_TABLE *St) {
    // Stored before Inner starts, since Inner uses this handle in its attempt to end the outer
    // image.
    Outer = Self;
    EFI_HANDLE In = Load("Inner");
    Inner = St->BootServices->StartImage(In, nullptr, nullptr);
    St->BootServices->Exit(Self, EFI_WARN_STALE_DATA, 0, nullptr);
    // Must not be reached. If it were, StartImage would report a device error in place of the
    // warning passed to Exit.
    return EFI_DEVICE_ERROR;
  });
  EXPECT_EQ(Bs->StartImage(Load("Outer"), nullptr, nullptr), EFI_WARN_STALE_DATA);
  // Only the innermost running image may exit.
  EXPECT_EQ(InnerExitOuter, EFI_INVALID_PARAMETER);
  EXPECT_EQ(Inner, EFI_SUCCESS);

  // Exit of an image never started unloads it.
  EFI_HANDLE Idle = Load("Idle");
  EXPECT_EQ(Bs->Exit(Idle, EFI_SUCCESS, 0, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(Idle));
  // The first Exit removed the image, so its handle no longer names one. The firmware's own image,
  // tried next, cannot be exited either.
  EXPECT_EQ(Bs->Exit(Idle, EFI_SUCCESS, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->Exit(Parent, EFI_SUCCESS, 0, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ImagesTest, ImageSourcesAreAsked) {
  Register("FromDisk");
  Bytes Asked;
  // The source is handed the whole path and answers true with the image bytes or false to decline.
  // Nothing is registered at the loader's path in this test, so the bytes have to come from here.
  host::AddImageSource([&](const EFI_DEVICE_PATH_PROTOCOL *P, std::vector<uint8_t> *Out) {
    Asked.assign((const uint8_t *)P, (const uint8_t *)P + host::DevicePathSize(P));
    if (host::DevicePathToText(P).find("BOOTX64") == std::string::npos) return false;
    *Out = host::SimulatedImageBytes("FromDisk");
    return true;
  });
  EFI_HANDLE H = nullptr;
  EXPECT_EQ(Bs->LoadImage(TRUE, Parent, Dp(Loader), nullptr, 0, &H), EFI_SUCCESS);
  EXPECT_EQ(host::ImageName(H), "FromDisk");
  // Compared before the second load, which may call the source again and overwrite Asked.
  EXPECT_EQ(Asked, Loader);
  // Registers by the path's text form. The source declines this path, as it has no BOOTX64 in it,
  // so the load succeeds through the registration.
  host::RegisterImageAtDevicePath(host::DevicePathToText(Dp(Disk)), "FromDisk");
  EFI_HANDLE ByText = nullptr;
  EXPECT_EQ(Bs->LoadImage(TRUE, Parent, Dp(Disk), nullptr, 0, &ByText), EFI_SUCCESS);
}

// A firmware volume with one file whose PE32 section holds a simulated image.
struct FakeVolume {
  // Must stay the first member: ReadSection receives a pointer to it and casts that back to the
  // whole FakeVolume.
  EFI_FIRMWARE_VOLUME2_PROTOCOL Fv{};
  EFI_GUID File{0xF11E0001, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  Bytes Image = host::SimulatedImageBytes("FvDriver");
  EFI_SECTION_TYPE AskedType = 0;
  // Records the requested type before deciding, so the test can see it even if the request is
  // refused. The image is copied into a new pool block that the caller has to free.
  static EFI_STATUS EFIAPI ReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *Name,
                                       EFI_SECTION_TYPE Type, UINTN Instance, VOID **Buffer, UINTN *Size,
                                       UINT32 *Auth) {
    auto *V = (FakeVolume *)This;
    V->AskedType = Type;
    if (*Name != V->File || Type != EFI_SECTION_PE32 || Instance != 0) return EFI_NOT_FOUND;
    if (EFI_ERROR(host::Current().BootServices()->AllocatePool(EfiBootServicesData, V->Image.size(), Buffer)))
      return EFI_OUT_OF_RESOURCES;
    std::memcpy(*Buffer, V->Image.data(), V->Image.size());
    *Size = V->Image.size();
    *Auth = 0;
    return EFI_SUCCESS;
  }
};

TEST_F(ImagesTest, LoadsFromAFirmwareVolumeFile) {
  Register("FvDriver");
  FakeVolume Volume;
  // The other services stay null, so loading from a volume has to manage with ReadSection alone.
  Volume.Fv.ReadSection = FakeVolume::ReadSection;
  EFI_GUID FvName = {0xF0F0F0F0, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  Bytes FvPath = Path({FvVolume(FvName)});
  EFI_HANDLE FvHandle = nullptr;
  // The path bytes are installed directly as the interface, so FvPath has to outlive the loads
  // below.
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&FvHandle, &kDevicePath, FvPath.data(), &kFv2, &Volume.Fv, nullptr),
            EFI_SUCCESS);
  // Taken after the volume is installed, so the difference measured later belongs to the load
  // alone.
  uint64_t LiveBefore = host::GetPoolStats().LiveBlocks;

  Bytes FilePath = Path({FvVolume(FvName), FvFile(Volume.File)});
  EFI_HANDLE H = nullptr;
  ASSERT_EQ(Bs->LoadImage(FALSE, Parent, Dp(FilePath), nullptr, 0, &H), EFI_SUCCESS);
  EXPECT_EQ(Volume.AskedType, EFI_SECTION_PE32);
  EXPECT_EQ(host::ImageName(H), "FvDriver");
  EFI_LOADED_IMAGE_PROTOCOL *Li = Info(H);
  EXPECT_EQ(Li->DeviceHandle, FvHandle);
  EXPECT_TRUE(SamePath(Li->FilePath, Path({FvFile(Volume.File)})));
  // The section buffer went back to the pool; the two path copies stay with the image.
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, LiveBefore + 2);

  EFI_GUID Missing = Volume.File;
  // Changes the file name from 0xF11E0001 to 0xF11E0002 in its first field. The volume is still
  // found, but its ReadSection answers not found, and LoadImage passes that on.
  Missing.Data1++;
  Bytes MissingPath = Path({FvVolume(FvName), FvFile(Missing)});
  EFI_HANDLE None = nullptr;
  EXPECT_EQ(Bs->LoadImage(FALSE, Parent, Dp(MissingPath), nullptr, 0, &None), EFI_NOT_FOUND);
}

// Global because an event notification is a plain function and cannot reach the test's locals. The
// test resets it before it creates the events.
int gExitNotifies = 0;
VOID EFIAPI CountExitNotify(EFI_EVENT, VOID *) { gExitNotifies++; }

TEST_F(ImagesTest, ExitBootServicesSignalsTheGroupOnce) {
  gExitNotifies = 0;
  EFI_EVENT Old, New;
  // One event joins through its type and the other through the group GUID, and a successful exit
  // has to signal both.
  ASSERT_EQ(Bs->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, CountExitNotify, nullptr, &Old), EFI_SUCCESS);
  EFI_GUID Group = EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  ASSERT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountExitNotify, nullptr, &Group, &New), EFI_SUCCESS);
  EFI_STATUS Stale = EFI_SUCCESS, Good = EFI_NOT_READY;
  host::RegisterSimulatedImage(
      "OsLoader",
      [&](EFI_HANDLE Self, EFI_SYSTEM_TABLE *St) {
        UINTN Size = 0, Key = 0, DescSize = 0;
        UINT32 Version = 0;
        // With size 0 and no buffer, this first call just reports how large the map is.
        St->BootServices->GetMemoryMap(&Size, nullptr, &Key, &DescSize, &Version);
        // The extra room lets the second call succeed even if the map has grown since its size was
        // asked for.
        std::vector<uint8_t> Map(Size + 1024);
        Size = Map.size();
        St->BootServices->GetMemoryMap(&Size, (EFI_MEMORY_DESCRIPTOR *)Map.data(), &Key, &DescSize, &Version);
        // A key that does not match the current map must be refused without ending boot services.
        // This comes first because the valid call that follows can succeed only while they are
        // still active.
        Stale = St->BootServices->ExitBootServices(Self, Key + 1);
        Good = St->BootServices->ExitBootServices(Self, Key);
        return EFI_SUCCESS;
      },
      {host::ImageKind::Application});
  EFI_HANDLE H = Load("OsLoader");
  EXPECT_FALSE(host::BootServicesExited());
  // The image still returns normally after boot services have ended, so StartImage must be able to
  // finish then as well.
  EXPECT_EQ(Bs->StartImage(H, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Stale, EFI_INVALID_PARAMETER);
  EXPECT_EQ(Good, EFI_SUCCESS);
  // One notification for each of the two events. A signal from the refused attempt would have
  // raised the count further.
  EXPECT_EQ(gExitNotifies, 2);
  EXPECT_TRUE(host::BootServicesExited());
  // The handle is only compared here, not used, as the application has already finished.
  EXPECT_EQ(host::ExitBootServicesCaller(), H);
  // The refused attempt is traced as well as the successful one.
  EXPECT_EQ(host::TraceLinesOfKind("exit-boot-services").size(), 2u);
}

}  // namespace

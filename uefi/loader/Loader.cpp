// x900loader: plays the board's firmware for the setup driver on a real UEFI
// firmware. It reads the driver's firmware file from the root of its own
// drive (with the board's logo files beside it), puts them into a firmware
// volume in memory with a Firmware Volume 2
// instance of its own, installs the board's setup drivers (their formsets
// carried in the loader), loads and starts the driver from the volume as a
// dispatcher would, and then plays the platform's boot manager: it makes the
// OS stand-in the first boot option and hands over to the driver's
// end-of-POST service when that is installed.
#include "BoardForms.h"
#include "BootOption.h"
#include "Console.h"
#include "ConsoleControl.h"
#include "KeyCode.h"
#include "MemoryFv.h"
#include "PostServicesProtocol.h"
#include "Runtime.h"
#include "SetupGuids.h"
#include "StatusEcho.h"
#include "UsbPointer.h"
#include "efi/protocols/ConsoleControl.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/FormBrowser2.h"
#include "efi/protocols/GraphicsOutput.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "engine/core/Print.h"

namespace loaderdata {
// The board-form table of the sample board's setup drivers (tools/boardforms).
extern const unsigned char kBoardFormTable[];
extern const unsigned long kBoardFormTableSize;
}  // namespace loaderdata

namespace {

// The sample board's volume and the setup driver's file in it, so the
// driver's paths read as they do on the simulated board.
const EFI_GUID kVolumeName = BOARD_FV_NAME_GUID;
const EFI_GUID kDriverFile = SETUP_DRIVER_FILE_GUID;
const EFI_GUID kFormBrowser2Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
const CHAR16 kDriverFileName[] = u"X900Setup.ffs";
// The board's other firmware files; the volume is built without one that is missing.
const CHAR16 *const kBoardFileNames[] = {u"X900BootLogo.ffs", u"X900TextLogo.ffs"};
#define BOARD_FILE_COUNT (sizeof kBoardFileNames / sizeof kBoardFileNames[0])
const CHAR16 kStandInFileName[] = u"\\x900os.efi";
// A firmware file larger than this is refused before it is read.
constexpr UINT64 kMaxFileSize = 64ULL << 20;

#pragma pack(push, 1)
struct DRIVER_FILE_PATH {
  MEDIA_FW_VOL_DEVICE_PATH Volume;
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

struct LoaderState {
  MEMORY_FV Fv;
  UINT8 *FileData[1 + BOARD_FILE_COUNT];  // the driver's file first
  UINTN FileSize[1 + BOARD_FILE_COUNT];
  UINT8 *Volume;
  UINTN VolumeSize;
  EFI_HANDLE Driver;
  UINTN DriverBase;  // where the driver's image lies, to tell its interfaces
  UINTN DriverSize;
  VOID *FirmwareBrowser;  // the Form Browser 2 before the driver started
  BOOLEAN Demo;           // --demo: the driver draws the toolkit's demo scene first
};
LoaderState gLoader;

EFI_BOOT_SERVICES *Bs() { return gUefiRuntime.BootServices; }

// A variable of the board's as the board ships it: Size zero bytes with the
// one at Byte set to 1. A variable the firmware already has is left as it is.
VOID SetBoardDefault(const CHAR16 *Name, EFI_GUID Guid, UINTN Size, UINTN Byte, const CHAR8 *What) {
  EFI_RUNTIME_SERVICES *Rt = gUefiRuntime.SystemTable->RuntimeServices;
  UINT8 Value[81] = {};
  UINTN Read = sizeof(Value);
  EFI_STATUS Status = Rt->GetVariable((CHAR16 *)Name, &Guid, NULL, &Read, Value);
  if (Status != EFI_NOT_FOUND) {
    LoaderPrint("%S: the firmware's (%r)\n", Name, Status);
    return;
  }
  Value[Byte] = 1;
  Status = Rt->SetVariable((CHAR16 *)Name, &Guid, 7, Size, Value);
  LoaderPrint("%S: the board's defaults, %a: %r\n", Name, What, Status);
}

// The password variable without passwords and with quiet boot on (byte 80),
// so that the driver shows its boot-logo screen; the board's switches with
// the setup prompt on (byte 7).
VOID SetBoardDefaults(VOID) {
  SetBoardDefault(u"ELBZOPSetup", ELBZOP_SETUP_VARIABLE_GUID, 81, 80, "quiet boot on");
  SetBoardDefault(u"SIBoardItemControl", BOARD_ITEM_CONTROL_VARIABLE_GUID, 35, 7, "setup prompt on");
}

// The board's boot timeout: a board that shows its setup prompt waits long
// enough for DEL. A timeout the firmware already set is kept unless it is 0.
#define BOARD_BOOT_TIMEOUT 2
VOID SetBoardTimeoutDefault(VOID) {
  EFI_GUID Guid = EFI_GLOBAL_VARIABLE_GUID;
  EFI_RUNTIME_SERVICES *Rt = gUefiRuntime.SystemTable->RuntimeServices;
  UINT16 Seconds = 0;
  UINTN Size = sizeof(Seconds);
  EFI_STATUS Status = Rt->GetVariable((CHAR16 *)u"Timeout", &Guid, NULL, &Size, &Seconds);
  if ((Status != EFI_NOT_FOUND && EFI_ERROR(Status)) || (!EFI_ERROR(Status) && Seconds != 0)) {
    LoaderPrint("boot timeout: the firmware's (%r)\n", Status);
    return;
  }
  Seconds = BOARD_BOOT_TIMEOUT;
  Status = Rt->SetVariable((CHAR16 *)u"Timeout", &Guid, 7, sizeof(Seconds), &Seconds);
  LoaderPrint("boot timeout: the board's %d seconds: %r\n", BOARD_BOOT_TIMEOUT, Status);
}

VOID FreePool(VOID *Buffer) {
  if (Buffer != NULL) Bs()->FreePool(Buffer);
}

// Opens the root folder of the file system the loader was started from.
EFI_STATUS OpenOwnVolume(EFI_HANDLE ImageHandle, EFI_FILE_PROTOCOL **Root) {
  EFI_GUID ImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_GUID FsGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = NULL;
  EFI_STATUS Status = Bs()->HandleProtocol(ImageHandle, &ImageGuid, (VOID **)&Image);
  if (EFI_ERROR(Status)) return Status;
  Status = Bs()->HandleProtocol(Image->DeviceHandle, &FsGuid, (VOID **)&Fs);
  if (EFI_ERROR(Status)) return Status;
  return Fs->OpenVolume(Fs, Root);
}

// Reads the whole file Name of the root folder into new pool.
EFI_STATUS ReadWholeFile(EFI_FILE_PROTOCOL *Root, const CHAR16 *Name, UINT8 **Data, UINTN *Size) {
  EFI_FILE_PROTOCOL *File = NULL;
  EFI_STATUS Status = Root->Open(Root, &File, (CHAR16 *)Name, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) return Status;
  EFI_GUID InfoGuid = EFI_FILE_INFO_ID;
  UINT64 InfoBuffer[(SIZE_OF_EFI_FILE_INFO + 512) / sizeof(UINT64)];
  UINTN InfoSize = sizeof InfoBuffer;
  UINT64 FileSize = 0;
  Status = File->GetInfo(File, &InfoGuid, &InfoSize, InfoBuffer);
  if (!EFI_ERROR(Status)) FileSize = ((EFI_FILE_INFO *)InfoBuffer)->FileSize;
  if (!EFI_ERROR(Status) && (FileSize == 0 || FileSize > kMaxFileSize)) Status = EFI_BAD_BUFFER_SIZE;
  UINT8 *Buffer = NULL;
  if (!EFI_ERROR(Status)) Status = Bs()->AllocatePool(EfiBootServicesData, (UINTN)FileSize, (VOID **)&Buffer);
  UINTN Done = 0;
  while (!EFI_ERROR(Status) && Done < FileSize) {
    UINTN Chunk = (UINTN)FileSize - Done;
    Status = File->Read(File, &Chunk, Buffer + Done);
    if (!EFI_ERROR(Status) && Chunk == 0) Status = EFI_END_OF_FILE;  // the file shrank
    Done += Chunk;
  }
  File->Close(File);
  if (EFI_ERROR(Status)) {
    FreePool(Buffer);
    return Status;
  }
  *Data = Buffer;
  *Size = (UINTN)FileSize;
  return EFI_SUCCESS;
}

// Steps 1-3: the driver's firmware file, in a volume of its own, installed.
EFI_STATUS InstallDriverVolume(EFI_HANDLE ImageHandle) {
  EFI_FILE_PROTOCOL *Root = NULL;
  EFI_STATUS Status = OpenOwnVolume(ImageHandle, &Root);
  if (EFI_ERROR(Status)) {
    LoaderPrint("cannot open the loader's own file system: %r\n", Status);
    return Status;
  }
  Status = ReadWholeFile(Root, kDriverFileName, &gLoader.FileData[0], &gLoader.FileSize[0]);
  if (EFI_ERROR(Status)) {
    Root->Close(Root);
    LoaderPrint("cannot read %S on the loader's drive: %r\n", kDriverFileName, Status);
    return Status;
  }
  LoaderPrint("read %S: %d bytes\n", kDriverFileName, (int)gLoader.FileSize[0]);
  const UINT8 *Files[1 + BOARD_FILE_COUNT] = {gLoader.FileData[0]};
  UINTN Sizes[1 + BOARD_FILE_COUNT] = {gLoader.FileSize[0]};
  UINTN Count = 1;
  for (UINTN I = 0; I < BOARD_FILE_COUNT; I++) {
    EFI_STATUS Read = ReadWholeFile(Root, kBoardFileNames[I], &gLoader.FileData[Count], &gLoader.FileSize[Count]);
    LoaderPrint("read %S: %r\n", kBoardFileNames[I], Read);
    if (EFI_ERROR(Read)) continue;
    Files[Count] = gLoader.FileData[Count];
    Sizes[Count] = gLoader.FileSize[Count];
    Count++;
  }
  Root->Close(Root);
  Status = MemoryFvBuild(Bs(), &kVolumeName, TRUE, Files, Sizes, Count, &gLoader.Volume, &gLoader.VolumeSize);
  for (UINTN I = 0; I < Count; I++) {  // the volume holds copies
    FreePool(gLoader.FileData[I]);
    gLoader.FileData[I] = NULL;
  }
  if (!EFI_ERROR(Status)) Status = MemoryFvOpen(&gLoader.Fv, Bs(), gLoader.Volume, gLoader.VolumeSize);
  if (!EFI_ERROR(Status)) Status = MemoryFvInstall(&gLoader.Fv);
  if (EFI_ERROR(Status)) {
    LoaderPrint("the firmware file cannot be put into a volume: %r\n", Status);
    return Status;
  }
  LoaderPrint("volume Fv(%g) installed: %d bytes\n", &kVolumeName, (int)gLoader.VolumeSize);
  return EFI_SUCCESS;
}

// The driver's Loaded Image must name the volume's handle and its file, or
// the driver cannot find its own sections.
VOID ReportLoadedImage(EFI_HANDLE Driver) {
  EFI_GUID ImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(Driver, &ImageGuid, (VOID **)&Image)) || Image == NULL) {
    LoaderPrint("the driver has no Loaded Image protocol\n");
    return;
  }
  const EFI_DEVICE_PATH_PROTOCOL *Path = Image->FilePath;
  BOOLEAN FileNode = Path != NULL && Path->Type == MEDIA_DEVICE_PATH && Path->SubType == MEDIA_PIWG_FW_FILE_DP &&
                     DevicePathNodeLength(Path) == sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH);
  BOOLEAN SameFile =
      FileNode && ((const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH *)Path)->FvFileName == kDriverFile ? TRUE : FALSE;
  gLoader.DriverBase = (UINTN)Image->ImageBase;
  gLoader.DriverSize = (UINTN)Image->ImageSize;
  LoaderPrint("driver image: device handle %a, file path %a, code type %d, %ld bytes at %p\n",
              Image->DeviceHandle == gLoader.Fv.Handle ? "is the volume" : "is NOT the volume",
              SameFile ? "is FvFile(driver)" : "is NOT FvFile(driver)", (int)Image->ImageCodeType,
              (UINT64)Image->ImageSize, Image->ImageBase);
}

// TRUE when the loader's command line (the shell's: the loader's name, then
// its arguments) has Word as one of its words.
BOOLEAN HasCommandLineWord(EFI_HANDLE ImageHandle, const CHAR16 *Word) {
  EFI_GUID Guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(ImageHandle, &Guid, (VOID **)&Image)) || Image == NULL ||
      Image->LoadOptions == NULL)
    return FALSE;
  const CHAR16 *Line = (const CHAR16 *)Image->LoadOptions;
  UINTN Count = Image->LoadOptionsSize / sizeof(CHAR16);
  for (UINTN At = 0; At < Count && Line[At] != 0;) {
    while (At < Count && Line[At] == u' ') At++;
    UINTN Start = At, I = 0;
    while (At < Count && Line[At] != 0 && Line[At] != u' ') At++;
    while (Word[I] != 0 && Start + I < At && Line[Start + I] == Word[I]) I++;
    if (Word[I] == 0 && Start + I == At) return TRUE;
  }
  return FALSE;
}

// The driver's load option that asks it for the demo scene.
const CHAR16 kDemoOption[] = u"demo";

// Steps 4-5: load the driver from its file and call its entry.
EFI_STATUS StartDriver(EFI_HANDLE ImageHandle) {
  DRIVER_FILE_PATH Path;
  Path.Volume = gLoader.Fv.DevicePath.Volume;
  Path.File.Header.Type = MEDIA_DEVICE_PATH;
  Path.File.Header.SubType = MEDIA_PIWG_FW_FILE_DP;
  SetDevicePathNodeLength(&Path.File.Header, sizeof Path.File);
  Path.File.FvFileName = kDriverFile;
  Path.End = gLoader.Fv.DevicePath.End;
  EFI_STATUS Status = Bs()->LoadImage(FALSE, ImageHandle, (EFI_DEVICE_PATH_PROTOCOL *)&Path, NULL, 0, &gLoader.Driver);
  LoaderPrint("LoadImage Fv(%g)/FvFile(%g): %r\n", &kVolumeName, &kDriverFile, Status);
  if (EFI_ERROR(Status)) return Status;
  ReportLoadedImage(gLoader.Driver);
  if (gLoader.Demo) {
    EFI_GUID Guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
    EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
    if (!EFI_ERROR(Bs()->HandleProtocol(gLoader.Driver, &Guid, (VOID **)&Image)) && Image != NULL) {
      Image->LoadOptions = (VOID *)kDemoOption;
      Image->LoadOptionsSize = sizeof kDemoOption;
      LoaderPrint("the driver starts with the load option \"demo\": its demo scene, until ESC\n");
    }
  }
  UINTN ExitDataSize = 0;
  CHAR16 *ExitData = NULL;
  Status = Bs()->StartImage(gLoader.Driver, &ExitDataSize, &ExitData);
  LoaderPrint("driver image entry returned %r\n", Status);
  FreePool(ExitData);
  return Status;
}

VOID *LocateInterface(const EFI_GUID *Guid) {
  EFI_GUID Copy = *Guid;
  VOID *Interface = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Copy, NULL, &Interface))) return NULL;
  return Interface;
}

BOOLEAN IsDriversInterface(const VOID *Interface) {
  UINTN At = (UINTN)Interface;
  return At >= gLoader.DriverBase && At - gLoader.DriverBase < gLoader.DriverSize ? TRUE : FALSE;
}

// The console protocols the driver's POST screen waits for, as this firmware
// has them when the driver starts.
VOID ReportConsoleProtocols(VOID) {
  static const struct {
    const CHAR8 *Name;
    EFI_GUID Guid;
  } kConsole[] = {
      {"Graphics Output", EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID},
      {"Console Control", EFI_CONSOLE_CONTROL_PROTOCOL_GUID},
      {"Simple Text Input", EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID},
      {"Simple Text Output", EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID},
      {"firmware pointer", POINTER_DEVICE_PROTOCOL_GUID},
  };
  CHAR8 Line[200];
  UINTN Used = 0;
  for (const auto &C : kConsole)
    Used += AsciiPrintToBuffer(Line + Used, sizeof Line - Used, "%a%a %a", Used == 0 ? "" : ", ", C.Name,
                               LocateInterface(&C.Guid) != NULL ? "yes" : "no");
  LoaderPrint("console protocols before the driver starts: %a\n", Line);
}

// The driver brings its own form browser in place of the firmware's.
VOID ReportFormBrowser(VOID) {
  VOID *Browser = LocateInterface(&kFormBrowser2Guid);
  const CHAR8 *Whose = Browser == NULL                      ? "none is installed"
                       : IsDriversInterface(Browser)        ? "the setup driver's"
                       : Browser == gLoader.FirmwareBrowser ? "the firmware's"
                                                            : "another driver's";
  LoaderPrint("Form Browser 2: %a\n", Whose);
}

// Step 6: the boot manager's hand-over to the end-of-POST service.
EFI_STATUS HandOver(VOID) {
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post);
  if (EFI_ERROR(Status) || Post == NULL || Post->PostHandshake == NULL) {
    LoaderPrint("PostServicesProtocol {%g} is not installed (%r): no end-of-POST handshake to call\n", &Guid,
                EFI_ERROR(Status) ? Status : EFI_NOT_FOUND);
    return EFI_NOT_FOUND;
  }
  LoaderPrint("PostServicesProtocol {%g} found (%a): calling the end-of-POST handshake\n", &Guid,
              IsDriversInterface(Post) ? "the setup driver's" : "not the setup driver's");
  Status = Post->PostHandshake();
  LoaderPrint("end-of-POST handshake returned %r\n", Status);
  return Status;
}

VOID LogBoardForms(const CHAR8 *Line) { LoaderPrint("%a\n", Line); }

// The board's setup drivers, whose formsets make the setup pages; the board's
// defaults of the firmware's variables are set before, so the forms' own do
// not stand in for them.
VOID StartBoardForms(VOID) {
  BOARD_FORMS_SERVICES Services = {Bs(), gUefiRuntime.SystemTable->RuntimeServices, LogBoardForms};
  EFI_STATUS Status = BoardFormsStart(&Services, loaderdata::kBoardFormTable, loaderdata::kBoardFormTableSize);
  LoaderPrint("board forms: %d drivers installed: %r\n", (int)BoardFormsCount(), Status);
}

// The code behind the loader's protocols goes away with the loader, so they
// are removed first; when that is refused the loader cannot return, and the
// machine is shut down.
VOID RemoveLoaderProtocols(VOID) {
  EFI_STATUS Status = BoardFormsStop();
  if (!EFI_ERROR(Status)) Status = UsbPointerStop();
  if (!EFI_ERROR(Status)) Status = KeyCodeStop();
  if (!EFI_ERROR(Status)) Status = ConsoleControlStop();
  if (!EFI_ERROR(Status) && gLoader.Fv.Handle != NULL) Status = MemoryFvUninstall(&gLoader.Fv);
  if (EFI_ERROR(Status)) {
    LoaderPrint("the loader's protocols cannot be removed (%r); shutting down\n", Status);
    gUefiRuntime.SystemTable->RuntimeServices->ResetSystem(EfiResetShutdown, Status, 0, NULL);
    UefiTrap(u"ResetSystem returned");
  }
  FreePool(gLoader.Volume);
  gLoader.Volume = NULL;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI X900ImageMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  LoaderPrint("started on %S firmware revision 0x%x, UEFI %d.%d\n", SystemTable->FirmwareVendor,
              SystemTable->FirmwareRevision, (int)(SystemTable->Hdr.Revision >> 16),
              (int)(SystemTable->Hdr.Revision & 0xFFFF) / 10);
  EFI_STATUS Echo = StatusEchoStart();
  if (EFI_ERROR(Echo)) LoaderPrint("no status-code handler protocol (%r): driver debug reports are not shown\n", Echo);
  else LoaderPrint("showing driver debug reports from the status-code router\n");

  gLoader.Demo = HasCommandLineWord(ImageHandle, u"--demo");
  EFI_STATUS Status = InstallDriverVolume(ImageHandle);
  gLoader.FirmwareBrowser = LocateInterface(&kFormBrowser2Guid);
  ReportConsoleProtocols();
  EFI_STATUS Control = ConsoleControlStart();
  if (Control == EFI_ALREADY_STARTED) LoaderPrint("Console Control: the firmware's\n");
  else LoaderPrint("Console Control: the board's stand-in installed: %r\n", Control);
  EFI_STATUS Keys = KeyCodeStart();
  if (Keys == EFI_ALREADY_STARTED) LoaderPrint("key-code keyboard: the firmware's\n");
  else LoaderPrint("key-code keyboard: the board's stand-in installed: %r\n", Keys);
  SetBoardDefaults();
  SetBoardTimeoutDefault();
  StartBoardForms();
  // The board's firmware carries a pointer driver; this firmware has none.
  EFI_STATUS Pointer = UsbPointerStart();
  LoaderPrint("firmware pointer over USB: %r\n", Pointer);
  if (!EFI_ERROR(Status)) Status = StartDriver(ImageHandle);
  if (!EFI_ERROR(Status)) {
    LoaderPrint("driver debug reports shown: %d\n", (int)StatusEchoCount());
    ReportFormBrowser();
    EFI_STATUS Option = AddStandInBootOption(ImageHandle, kStandInFileName);
    if (EFI_ERROR(Option)) LoaderPrint("no OS stand-in boot option (%r)\n", Option);
    else LoaderPrint("boot option Boot%04X (%S) is first in BootOrder\n", STAND_IN_BOOT_OPTION, kStandInFileName);
    HandOver();
  }
  StatusEchoStop();
  RemoveLoaderProtocols();
  LoaderPrint("done: %r\n", Status);
  return Status;
}

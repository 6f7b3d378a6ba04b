// The file layer under the drawing library's file streams and the front
// end's resource loading: names are mapped onto UEFI devices.
//
//   file://PATH        PATH on the volume the driver was loaded from, else on
//                      every other Simple File System volume in turn
//   file://fsN:\PATH   that volume first
//   fsN:\PATH, LABEL:\PATH   a file on a volume by number or by label prefix
//   fvN:NAME[:TYPE]    a firmware-volume file by GUID text or UI name (empty
//                      NAME: the whole volume), its section TYPE (hex) or whole
//   A0:START[:LEN]     bytes of a memory buffer registered with the layer
//   LN:                the file of Load File handle N
//   BN:START[:LEN]     bytes of Block I/O handle N
//   DroidSans.ttf      the built-in font
//
// Device numbers index the handle lists of their protocol as they are now.
// Every size and offset is checked in 64 bits; names longer than the layer's
// buffers are refused.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "efi/protocols/LoadFile.h"
#include "efi/protocols/SimpleFileSystem.h"

// The longest name, candidate or GUID text the layer handles, in characters.
#define FILE_LAYER_NAME_MAX 511
#define FILE_LAYER_MEMORY_BUFFERS 8

enum DeviceFileKind : UINT32 {
  DeviceFileLoadFile = 0,
  DeviceFileMemory = 1,
  DeviceFileFirmwareVolume = 2,
  DeviceFileFileSystem = 3,
  DeviceFileBlockDevice = 4,
};

struct DeviceFile {
  UINT32 Kind;
  EFI_DEVICE_PATH_PROTOCOL *DevicePath;  // LoadFile: the handle's own path, duplicated
  EFI_HANDLE Handle;
  UINT64 Position;
  UINT64 Size;    // bound of every read and seek
  UINT64 Length;  // what GetFileSize returns
  UINT8 *Buffer;  // Memory: the bytes; FirmwareVolume: the contents, owned
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv;
  EFI_GUID FvFileName;  // all zero for the whole volume
  UINT8 SectionType;    // 0: the whole file
  UINT64 FvBase, FvSize;
  EFI_FILE_PROTOCOL *File;
  EFI_FILE_INFO *FileInfo;
  EFI_BLOCK_IO_MEDIA Media;
  UINT64 StartOffset;
  EFI_LOAD_FILE_PROTOCOL *LoadFile;
  BOOLEAN Loaded;
};

enum EfiFileKind : UINT32 { EfiFileBuiltin = 0, EfiFileDevice = 1 };

struct EfiFile {
  const UINT8 *Data;  // a built-in file's bytes
  UINT32 Position;    // a built-in file's read position
  UINT16 Mode;
  UINT32 Size;  // the file's size, cut to 32 bits; callers read it directly
  UINT32 Kind;
  DeviceFile *Device;
};

struct FileLayerMemory {
  const UINT8 *Base;
  UINT64 Size;
};

struct FileLayerState {
  EFI_HANDLE *BlockHandles;
  UINTN BlockCount;
  EFI_HANDLE *FvHandles;
  UINTN FvCount;
  EFI_HANDLE *LoadFileHandles;
  UINTN LoadFileCount;
  EFI_HANDLE *FsHandles;
  UINTN FsCount;
  EFI_FILE_SYSTEM_INFO **FsInfo;  // one per file-system handle, NULL when it failed to open
  // Joined in front of names without ':'; nothing sets it, so it stays NULL.
  const CHAR8 *CurrentDirectory;
  // The only memory the "A" device may expose.
  FileLayerMemory Memory[FILE_LAYER_MEMORY_BUFFERS];
  const struct GfxFilePort *PreviousPort;
  BOOLEAN PortInstalled;
};
extern FileLayerState gFileLayer;

// Mode bits of OpenFile.
#define FILE_LAYER_READ 1
#define FILE_LAYER_WRITE 2

EfiFile *OpenFile(const CHAR8 *Name, UINT16 Mode);
inline EfiFile *OpenFileForRead(const CHAR8 *Name) { return OpenFile(Name, FILE_LAYER_READ); }
// Count bytes, or 0 (nothing is read) when they are not all there.
UINT32 ReadFile(EfiFile *File, VOID *Buffer, UINT32 Count);
// Origin 0 from the start, 1 from the position, 2 the end.
EFI_STATUS SeekFile(EfiFile *File, UINT32 Offset, UINT32 Origin);
BOOLEAN RewindFile(EfiFile *File);
VOID CloseFile(EfiFile *File);

VOID RefreshDeviceLists(VOID);
DeviceFile *ParseDevicePath(const CHAR8 *Name, UINT16 Mode, UINT8 DefaultSectionType);
UINT64 GetFileSize(DeviceFile *File);
EFI_STATUS SeekFileCore(DeviceFile *File, UINT64 Position, UINT32 Origin);
EFI_STATUS ReadFileCore(DeviceFile *File, VOID *Buffer, UINT64 *Length);
EFI_STATUS CloseFileCore(DeviceFile *File);

// Lets the "A" device serve Size bytes at Base (FALSE when the table is
// full or the range wraps); Forget takes a buffer back.
BOOLEAN FileLayerRegisterMemory(const VOID *Base, UINT64 Size);
VOID FileLayerForgetMemory(const VOID *Base);

// Makes the layer the drawing library's file port (the previous port comes
// back at toolkit shutdown, when the device lists are freed and the
// registered buffers forgotten).
VOID InstallFileLayer(VOID);
VOID ShutDownFileLayer(VOID);

// The direct boot of the operating system's boot manager before a UEFI boot:
// when the board asks for it, the first fixed drive that holds
// EFI\<directory>\Boot\bootmgfw.efi boots it. The directory comes from the
// board's platform protocol and is checked before it becomes part of a path.
#include "BoardPlatform.h"
#include "SetupGuids.h"
#include "boot/BoardHooks.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"

namespace {

#define BOOT_MANAGER_PATH_CHARS (4 + DIRECT_BOOT_DIRECTORY_CHARS + 19 + 1)

BOOLEAN IsPathCharacter(CHAR16 C) {
  if (C < 0x20 || C > 0x7E) return FALSE;
  for (CHAR16 Bad : u":/*?\"<>|")
    if (C == Bad) return FALSE;
  return TRUE;
}

// A relative folder below \EFI: printable characters without device or
// wildcard parts, terminated inside the field, and made of components that
// are neither empty nor "." nor "..".
BOOLEAN IsSafeDirectory(const CHAR16 *Name, UINTN Chars) {
  UINTN Length = 0;
  while (Length < Chars && Name[Length] != 0) Length++;
  if (Length == 0 || Length == Chars) return FALSE;
  UINTN Start = 0;
  for (UINTN I = 0; I <= Length; I++) {
    if (I < Length && Name[I] != u'\\') {
      if (!IsPathCharacter(Name[I])) return FALSE;
      continue;
    }
    UINTN Part = I - Start;
    if (Part == 0) return FALSE;
    if (Name[Start] == u'.' && (Part == 1 || (Part == 2 && Name[Start + 1] == u'.'))) return FALSE;
    Start = I + 1;
  }
  return TRUE;
}

BOOLEAN IsFixedDrive(EFI_HANDLE Handle) {
  EFI_GUID Guid = EFI_BLOCK_IO_PROTOCOL_GUID;
  EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(Handle, &Guid, (VOID **)&BlockIo)) || BlockIo == NULL || BlockIo->Media == NULL)
    return FALSE;
  return !BlockIo->Media->RemovableMedia;
}

BOOLEAN VolumeHasFile(EFI_HANDLE Handle, const CHAR16 *Path) {
  EFI_GUID Guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Fs = NULL;
  EFI_FILE_PROTOCOL *Root = NULL, *File = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(Handle, &Guid, (VOID **)&Fs)) || Fs == NULL) return FALSE;
  if (EFI_ERROR(Fs->OpenVolume(Fs, &Root)) || Root == NULL) return FALSE;
  EFI_STATUS Status = Root->Open(Root, &File, (CHAR16 *)Path, EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR(Status) && File != NULL) LOG_IF_FAILED(File->Close(File));
  LOG_IF_FAILED(Root->Close(Root));
  return !EFI_ERROR(Status);
}

VOID BootFromVolume(EFI_HANDLE Handle, const CHAR16 *Path) {
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> FilePath(BuildFileDevicePath(Handle, Path));
  if (!FilePath) return;
  EFI_HANDLE Image = NULL;
  EFI_STATUS Status = Bs()->LoadImage(TRUE, gDriverLib.ImageHandle, FilePath, NULL, 0, &Image);
  DebugLog(DEBUG_INFO, "Direct boot of %S: %r\n", Path, Status);
  if (EFI_ERROR(Status)) return;
  EFI_GUID Signal = BEFORE_EFI_IMAGE_SIGNAL_GUID;
  SignalGuidEvent(&Signal);
  LOG_IF_FAILED(Bs()->StartImage(Image, NULL, NULL));
}

}  // namespace

VOID EFIAPI FindWindowsBootManager(VOID) {
  // 1.
  EFI_GUID Guid = BOARD_SETUP_PLATFORM_PROTOCOL_GUID;
  BOARD_SETUP_PLATFORM_PROTOCOL *Board = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Board)) || Board == NULL ||
      Board->GetDirectBootRecord == NULL || Board->DirectBootEnabled == NULL)
    return;
  DIRECT_BOOT_RECORD Record;
  ZeroMem(&Record, sizeof Record);
  Board->GetDirectBootRecord(&Record);
  if (Record.Enabled != 1 || !Board->DirectBootEnabled()) return;
  // 2. A folder name that could leave \EFI or name another device is not used.
  if (!IsSafeDirectory(Record.Directory, DIRECT_BOOT_DIRECTORY_CHARS)) {
    DebugLog(DEBUG_ERROR, "Direct boot: the board's folder name is refused\n");
    return;
  }
  CHAR16 Path[BOOT_MANAGER_PATH_CHARS] = u"\\EFI\\";
  if (EFI_ERROR(AppendStringBounded(Path, BOOT_MANAGER_PATH_CHARS, Record.Directory)) ||
      EFI_ERROR(AppendStringBounded(Path, BOOT_MANAGER_PATH_CHARS, u"\\Boot\\bootmgfw.efi")))
    return;
  // 3.
  EFI_GUID FsGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  UINTN Count = 0;
  PoolPtr<EFI_HANDLE> Handles;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &FsGuid, NULL, &Count, (EFI_HANDLE **)Handles.Out()))) return;
  for (UINTN I = 0; I < Count; I++)
    if (IsFixedDrive(Handles[I]) && VolumeHasFile(Handles[I], Path)) BootFromVolume(Handles[I], Path);
}

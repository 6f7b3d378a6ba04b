#include "engine/core/Support.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"

VOID *EFIAPI GetVariableAlloc(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size) {
  UINTN Local = 0;
  UINTN &DataSize = Size != NULL ? *Size : Local;
  DataSize = 0;
  if (Rt() == NULL || Name == NULL || Guid == NULL) return NULL;
  UINTN Needed = 0;
  EFI_STATUS Status = Rt()->GetVariable((CHAR16 *)Name, (EFI_GUID *)Guid, Attributes, &Needed, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL || Needed == ~(UINTN)0) return NULL;
  PoolPtr<VOID> Buffer(AllocateZeroPool(Needed + 1));
  if (!Buffer) return NULL;
  UINTN Read = Needed;
  Status = Rt()->GetVariable((CHAR16 *)Name, (EFI_GUID *)Guid, Attributes, &Read, Buffer);
  if (EFI_ERROR(Status)) return NULL;
  DataSize = Read;
  return Buffer.Release();
}

EFI_STATUS EFIAPI SignalGuidEvent(const EFI_GUID *Guid) {
  if (Bs() == NULL || Guid == NULL) return EFI_SUCCESS;
  EFI_HANDLE Handle = NULL;
  if (!EFI_ERROR(Bs()->InstallProtocolInterface(&Handle, (EFI_GUID *)Guid, EFI_NATIVE_INTERFACE, NULL)))
    LOG_IF_FAILED(Bs()->UninstallProtocolInterface(Handle, (EFI_GUID *)Guid, NULL));
  return EFI_SUCCESS;
}

VOID *EFIAPI ReallocateBuffer(VOID *Old, UINTN OldSize, UINTN NewSize) {
  VOID *New = AllocateZeroPool(NewSize);
  if (New == NULL) return NULL;
  if (Old != NULL) {
    CopyMem(New, Old, OldSize < NewSize ? OldSize : NewSize);
    FreePool(Old);
  }
  return New;
}

UINTN EFIAPI GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (Path == NULL) return 0;
  UINTN Size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *Node = Path;; Node = NextDevicePathNode(Node)) {
    UINTN Length = DevicePathNodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Size + Length > MAX_DEVICE_PATH_SIZE) return 0;
    Size += Length;
    if (IsDevicePathEnd(Node)) return Size;
  }
}

UINTN EFIAPI GetDevicePathSizeBounded(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN Limit) {
  if (Path == NULL) return 0;
  const UINT8 *Bytes = (const UINT8 *)Path;
  for (UINTN Size = 0; Limit - Size >= sizeof(EFI_DEVICE_PATH_PROTOCOL) && Size < MAX_DEVICE_PATH_SIZE;) {
    const EFI_DEVICE_PATH_PROTOCOL *Node = (const EFI_DEVICE_PATH_PROTOCOL *)(Bytes + Size);
    UINTN Length = DevicePathNodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Length > Limit - Size) return 0;
    Size += Length;
    if (IsDevicePathEnd(Node)) return Size;
  }
  return 0;
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI EngineAppendDevicePath(const EFI_DEVICE_PATH_PROTOCOL *First,
                                                        const EFI_DEVICE_PATH_PROTOCOL *Second) {
  static const EFI_DEVICE_PATH_PROTOCOL kEnd = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  if (First == NULL && Second == NULL) Second = &kEnd;
  UINTN FirstSize = GetDevicePathSize(First);
  UINTN SecondSize = GetDevicePathSize(Second);
  if ((First != NULL && FirstSize == 0) || (Second != NULL && SecondSize == 0)) return NULL;
  if (Second == NULL) return (EFI_DEVICE_PATH_PROTOCOL *)AllocateCopyPool(FirstSize, First);
  UINTN Head = First != NULL ? FirstSize - sizeof(EFI_DEVICE_PATH_PROTOCOL) : 0;
  UINT8 *Result = (UINT8 *)AllocatePool(Head + SecondSize);
  if (Result == NULL) return NULL;
  CopyMem(Result, First, Head);
  CopyMem(Result + Head, Second, SecondSize);
  return (EFI_DEVICE_PATH_PROTOCOL *)Result;
}

EFI_DEVICE_PATH_PROTOCOL *EFIAPI BuildFileDevicePath(EFI_HANDLE Device, const CHAR16 *FileName) {
  UINTN NameSize = StrSize(FileName);
  UINTN NodeSize = sizeof(EFI_DEVICE_PATH_PROTOCOL) + NameSize;
  if (NodeSize > 0xFFFF) return NULL;
  PoolPtr<UINT8> Node((UINT8 *)AllocateZeroPool(NodeSize + sizeof(EFI_DEVICE_PATH_PROTOCOL)));
  if (!Node) return NULL;
  EFI_DEVICE_PATH_PROTOCOL *File = (EFI_DEVICE_PATH_PROTOCOL *)Node.Get();
  File->Type = MEDIA_DEVICE_PATH;
  File->SubType = MEDIA_FILEPATH_DP;
  SetDevicePathNodeLength(File, NodeSize);
  if (FileName != NULL) CopyMem(Node + sizeof(EFI_DEVICE_PATH_PROTOCOL), FileName, NameSize);
  EFI_DEVICE_PATH_PROTOCOL *End = (EFI_DEVICE_PATH_PROTOCOL *)(Node + NodeSize);
  End->Type = END_DEVICE_PATH_TYPE;
  End->SubType = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  SetDevicePathNodeLength(End, sizeof(EFI_DEVICE_PATH_PROTOCOL));
  if (Device == NULL) return (EFI_DEVICE_PATH_PROTOCOL *)Node.Release();

  // A handle without a device path leaves the file node on its own.
  EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *DevicePath = NULL;
  if (Bs() == NULL || EFI_ERROR(Bs()->HandleProtocol(Device, &DevicePathGuid, (VOID **)&DevicePath))) DevicePath = NULL;
  return EngineAppendDevicePath(DevicePath, File);
}

UINTN EFIAPI StrLen(const CHAR16 *String) {
  UINTN Length = 0;
  if (String != NULL)
    while (String[Length] != 0) Length++;
  return Length;
}

UINTN EFIAPI StrSize(const CHAR16 *String) { return (StrLen(String) + 1) * sizeof(CHAR16); }

UINTN EFIAPI AsciiStrLen(const CHAR8 *String) {
  UINTN Length = 0;
  if (String != NULL)
    while (String[Length] != 0) Length++;
  return Length;
}

VOID EFIAPI AppendString(CHAR16 *Destination, const CHAR16 *Source) {
  if (Destination == NULL) return;
  CHAR16 *End = Destination + StrLen(Destination);
  UINTN Length = StrLen(Source);
  CopyMem(End, Source, Length * sizeof(CHAR16));
  End[Length] = 0;
}

EFI_STATUS EFIAPI AppendStringBounded(CHAR16 *Destination, UINTN DestinationChars, const CHAR16 *Source) {
  if (Destination == NULL) return EFI_INVALID_PARAMETER;
  UINTN Used = 0;
  while (Used < DestinationChars && Destination[Used] != 0) Used++;
  UINTN Length = StrLen(Source);
  if (Used == DestinationChars || Length >= DestinationChars - Used) return EFI_BUFFER_TOO_SMALL;
  CopyMem(Destination + Used, Source, Length * sizeof(CHAR16));
  Destination[Used + Length] = 0;
  return EFI_SUCCESS;
}

INTN EFIAPI CompareStringN(const CHAR16 *A, const CHAR16 *B, UINTN Count) {
  static const CHAR16 kEmpty[] = u"";
  if (A == NULL) A = kEmpty;
  if (B == NULL) B = kEmpty;
  for (UINTN I = 0; I < Count; I++) {
    if (A[I] != B[I]) return (INTN)A[I] - (INTN)B[I];
    if (A[I] == 0) break;
  }
  return 0;
}

CHAR16 *EFIAPI FindSubString(const CHAR16 *String, const CHAR16 *Sub) {
  if (String == NULL || Sub == NULL) return NULL;
  for (const CHAR16 *Start = String;; Start++) {
    UINTN I = 0;
    while (Sub[I] != 0 && Start[I] == Sub[I]) I++;
    if (Sub[I] == 0) return (CHAR16 *)Start;
    if (*Start == 0) return NULL;
  }
}

VOID EFIAPI ZeroFreeString(CHAR16 **String) {
  if (String == NULL || *String == NULL) return;
  // Volatile, so clearing a buffer that is freed next is not optimised away.
  volatile CHAR16 *P = *String;
  while (*P != 0) *P++ = 0;
  FreePoolAndClear(String);
}

VOID EFIAPI SetFlagCallback(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  if (Context != NULL) *(volatile UINT8 *)Context = 1;
}

UINTN EFIAPI ReturnZero(VOID *Argument) {
  (VOID) Argument;
  return 0;
}

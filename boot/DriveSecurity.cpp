// Drive security: the list of drives, their state for the setup pages, their
// passwords, and the hooks of the drive-password controls.
#include "boot/DriveSecurity.h"

#include "SetupGuids.h"
#include "boot/ControlActions.h"
#include "efi/DevicePath.h"
#include "efi/protocols/DiskInfo.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"

DriveSecurityState gDriveSecurity;

namespace {

EFI_GUID gHddSecurityGuid = HDD_SECURITY_PROTOCOL_GUID;
EFI_GUID gBoardItemGuid = BOARD_ITEM_CONTROL_VARIABLE_GUID;

HDD_SECURITY_PROTOCOL *OpenSecurity(EFI_HANDLE Handle) {
  HDD_SECURITY_PROTOCOL *P = NULL;
  if (EFI_ERROR(Bs()->OpenProtocol(Handle, &gHddSecurityGuid, (VOID **)&P, gDriverLib.ImageHandle, NULL,
                                   EFI_OPEN_PROTOCOL_GET_PROTOCOL)))
    return NULL;
  return P;
}

VOID FreeList(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  WipeFreePool(S.Devices, S.DeviceCount * sizeof(HDD_SECURITY_DEVICE));
  S.Devices = NULL;
  S.DeviceCount = 0;
  FreePoolAndClear(&S.Handles);
  S.HandleCount = 0;
}

// The 40-character model field without its trailing spaces.
VOID ModelName(const HDD_SECURITY_PROTOCOL *P, CHAR16 Model[HDD_MODEL_NUMBER_SIZE + 1]) {
  UINTN Length = HDD_MODEL_NUMBER_SIZE;
  while (Length > 0 && (P->ModelNumber[Length - 1] == ' ' || P->ModelNumber[Length - 1] == 0)) Length--;
  for (UINTN I = 0; I < Length; I++) {
    CHAR8 C = P->ModelNumber[I];
    Model[I] = C >= 0x20 && C <= 0x7E ? (CHAR16)C : u'?';
  }
  Model[Length] = 0;
}

BOOLEAN HasPciNode(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Size = GetDevicePathSize(Path);
  const UINT8 *P = (const UINT8 *)Path;
  for (UINTN At = 0; Size != 0 && At + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= Size;) {
    const EFI_DEVICE_PATH_PROTOCOL *Node = (const EFI_DEVICE_PATH_PROTOCOL *)(P + At);
    UINTN Length = (UINTN)(Node->Length[0] | (Node->Length[1] << 8));
    if (Node->Type == HARDWARE_DEVICE_PATH && Node->SubType == HW_PCI_DP) return TRUE;
    if (Node->Type == END_DEVICE_PATH_TYPE || Length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) break;
    At += Length;
  }
  return FALSE;
}

// Step 2 for a drive not seen before: its record, or FALSE when it cannot
// be described. Described is the number of drives described before it.
BOOLEAN DescribeDrive(EFI_HANDLE Handle, UINT16 Described, HDD_SECURITY_DEVICE *R) {
  DriveSecurityState &S = gDriveSecurity;
  HDD_SECURITY_PROTOCOL *P = OpenSecurity(Handle);
  if (P == NULL) return FALSE;
  P->DeviceCountAddress = &S.DeviceCount;
  P->DeviceListAddress = S.Devices;
  EFI_DISK_INFO_PROTOCOL *Info = NULL;
  EFI_GUID InfoGuid = EFI_DISK_INFO_PROTOCOL_GUID;
  if (P->BusType == HDD_SECURITY_BUS_AHCI &&
      (EFI_ERROR(Bs()->OpenProtocol(Handle, &InfoGuid, (VOID **)&Info, gDriverLib.ImageHandle, NULL,
                                    EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
       Info == NULL))
    return FALSE;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(Handle, &PathGuid, (VOID **)&Path)) || Path == NULL || !HasPciNode(Path))
    return FALSE;
  BOOLEAN PortRead = FALSE;
  UINT32 Port = 0, Device = 0;
  if (Info != NULL && Info->WhichIde != NULL) PortRead = !EFI_ERROR(Info->WhichIde(Info, &Port, &Device));
  UINT16 Status = 0;
  if (P->ReturnSecurityStatus == NULL || EFI_ERROR(P->ReturnSecurityStatus(P, &Status))) return FALSE;
  ZeroMem(R, sizeof *R);
  R->Protocol = P;
  R->HiiHandle = gHiiStrings.SystemHiiHandle;
  R->Controller = Handle;
  R->Locked = (Status & HDD_SECURITY_LOCKED) ? 1 : 0;
  CHAR16 Model[HDD_MODEL_NUMBER_SIZE + 1];
  ModelName(P, Model);
  R->ModelNameId = AddDriveString(Model);
  CHAR16 Name[HDD_DISPLAY_NAME_CHARS + 1];
  if (P->BusType == HDD_SECURITY_BUS_NVME) {
    PrintToBuffer(Name, ARRAY_SIZE(Name), u"%s", Model);
  } else if (PortRead) {
    PrintToBuffer(Name, ARRAY_SIZE(Name), u"%s%d:%s", u"P", (INT32)Port, Model);
  } else {
    PoolPtr<CHAR16> Hdd(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, STR_HDD, NULL));
    PrintToBuffer(Name, ARRAY_SIZE(Name), u"%s%d:%s", Hdd ? Hdd.Get() : u"HDD", (INT32)Described, Model);
  }
  R->DisplayNameId = AddDriveString(Name);
  return TRUE;
}

const HDD_SECURITY_DEVICE *FindRecord(EFI_HANDLE Handle) {
  DriveSecurityState &S = gDriveSecurity;
  for (UINT16 I = 0; S.Devices != NULL && I < S.DeviceCount; I++)
    if (S.Devices[I].Controller == Handle) return &S.Devices[I];
  return NULL;
}

BOOLEAN HandleListed(EFI_HANDLE Handle, const EFI_HANDLE *Handles, UINTN Count) {
  for (UINTN I = 0; I < Count; I++)
    if (Handles[I] == Handle) return TRUE;
  return FALSE;
}

// Reads a 16-bit field of the drive-security layout from engine variable 6.
BOOLEAN ReadConfigField(UINTN Offset, UINT16 *Value) {
  *Value = 0;
  return !EFI_ERROR(GetVariableValue(VAR_INDEX_DRIVE_SECURITY, Offset, sizeof(UINT16), Value, FALSE));
}

VOID PutField(UINT8 *Config, UINTN Size, UINTN Offset, UINT16 Value) {
  if (Offset + sizeof(UINT16) > Size) return;
  Config[Offset] = (UINT8)Value;
  Config[Offset + 1] = (UINT8)(Value >> 8);
}

UINT16 GetField(const UINT8 *Config, UINTN Size, UINTN Offset) {
  if (Offset + sizeof(UINT16) > Size) return 0;
  return (UINT16)(Config[Offset] | (Config[Offset + 1] << 8));
}

// Copies Text's low bytes, a to z in upper case, into a zeroed password buffer.
VOID DrivePasswordBytes(const CHAR16 *Text, UINT8 Buffer[HDD_RECORD_PASSWORD_SIZE]) {
  ZeroMem(Buffer, HDD_RECORD_PASSWORD_SIZE);
  for (UINTN I = 0; Text != NULL && I < HDD_PASSWORD_SIZE && Text[I] != 0; I++) {
    CHAR16 C = Text[I];
    if (C >= u'a' && C <= u'z') C = (CHAR16)(C - (u'a' - u'A'));
    Buffer[I] = (UINT8)C;
  }
}

}  // namespace

VOID EFIAPI ForgetDriveSecurityState(VOID) { gDriveSecurity = DriveSecurityState{}; }

VOID EFIAPI FreeDriveSecurityState(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  FreeList();
  if (S.ArrivalEvent != NULL && Bs() != NULL) LOG_IF_FAILED(Bs()->CloseEvent(S.ArrivalEvent));
  ForgetDriveSecurityState();
}

UINT16 EFIAPI AddDriveString(const CHAR16 *Text) {
  if (Text == NULL || EFI_ERROR(LocateHiiProtocols())) return 0;
  UINT16 Id = SetStringAllLanguages(gHiiStrings.SystemHiiHandle, 0, Text);
  if (Id == 0) Id = AddStringAllLanguages(gHiiStrings.SystemHiiHandle, Text);
  return Id == HII_STRING_ID_NONE ? 0 : Id;
}

UINT16 EFIAPI EnumerateSecurityDevices(VOID) {
  DriveSecurityState &S = gDriveSecurity;
  // 1.
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &gHddSecurityGuid, NULL, &Count, &Handles))) {
    Count = 0;
    Handles = NULL;
  }
  PoolPtr<EFI_HANDLE> NewHandles(Handles);
  BOOLEAN Lost = FALSE;
  for (UINTN I = 0; S.Handles != NULL && I < S.HandleCount; I++)
    if (!HandleListed(S.Handles[I], Handles, Count)) Lost = TRUE;
  if (S.Handles != NULL && !Lost && Count == S.HandleCount) return S.DeviceCount;
  // 2. The described drives are packed at the front, so that every index
  // below the count names a record.
  HDD_SECURITY_DEVICE *List =
      Count == 0 ? NULL : (HDD_SECURITY_DEVICE *)AllocateZeroPool(Count * sizeof(HDD_SECURITY_DEVICE));
  UINT16 Described = 0;
  for (UINTN I = 0; List != NULL && I < Count; I++) {
    const HDD_SECURITY_DEVICE *Old = FindRecord(Handles[I]);
    if (Old != NULL) {
      List[Described++] = *Old;
    } else if (DescribeDrive(Handles[I], Described, &List[Described])) {
      Described++;
    }
  }
  // 3.
  FreeList();
  if (Described == 0) {
    WipeFreePool(List, Count * sizeof(HDD_SECURITY_DEVICE));
    List = NULL;
  }
  S.Devices = List;
  S.DeviceCount = Described;
  S.Handles = NewHandles.Release();
  S.HandleCount = Count;
  for (UINT16 I = 0; I < S.DeviceCount; I++) S.Devices[I].Protocol->DeviceListAddress = S.Devices;
  return S.DeviceCount;
}

HDD_SECURITY_DEVICE *EFIAPI GetSecurityDevice(UINT16 Index) {
  DriveSecurityState &S = gDriveSecurity;
  if (S.Devices == NULL) EnumerateSecurityDevices();
  return S.Devices != NULL && Index < S.DeviceCount ? &S.Devices[Index] : NULL;
}

EFI_STATUS EFIAPI UnlockDrive(const CHAR16 *Text, HDD_SECURITY_DEVICE *Device, BOOLEAN User, BOOLEAN Keep) {
  if (Text == NULL || Device == NULL || Device->Protocol == NULL || Device->Protocol->Unlock == NULL)
    return EFI_INVALID_PARAMETER;
  UINT8 Buffer[HDD_RECORD_PASSWORD_SIZE];
  DrivePasswordBytes(Text, Buffer);
  EFI_STATUS Status =
      Device->Protocol->Unlock(Device->Protocol, User ? HDD_PASSWORD_USER : HDD_PASSWORD_MASTER, Buffer);
  if (!EFI_ERROR(Status)) {
    Device->Locked = 0;
    if (!User) Device->MasterUnlocked = 1;
    if (Keep) CopyMem(Device->Password, Buffer, sizeof Buffer);
  }
  WipeMem(Buffer, sizeof Buffer);
  return EFI_ERROR(Status) ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

BOOLEAN EFIAPI SetDrivePassword(UINT16 Index, const CHAR16 *Text, BOOLEAN User) {
  HDD_SECURITY_DEVICE *Device = GetSecurityDevice(Index);
  if (Device == NULL) {
    gSpecialActionExternals.ShowMessageBox(HII_STRING_ID_NONE, STR_HDD_PASSWORD_UNSUPPORTED);
    return FALSE;
  }
  HDD_SECURITY_PROTOCOL *P = Device->Protocol;
  UINT16 First = 0, Second = 0;
  if (P->ReturnSecurityStatus == NULL || EFI_ERROR(P->ReturnSecurityStatus(P, &First)) ||
      EFI_ERROR(P->ReturnSecurityStatus(P, &Second)) || (First & HDD_SECURITY_LOCKED))
    return FALSE;
  UINT16 Control = User ? HDD_PASSWORD_USER : HDD_PASSWORD_MASTER;
  EFI_STATUS Status = EFI_NOT_READY;
  if (Text != NULL && Text[0] != 0) {
    UINT8 Buffer[HDD_RECORD_PASSWORD_SIZE];
    DrivePasswordBytes(Text, Buffer);
    if (P->SetPassword != NULL) Status = P->SetPassword(P, Control, Buffer, 0);
    WipeMem(Buffer, sizeof Buffer);
  } else if (Device->Password[0] != 0 && P->DisablePassword != NULL) {
    // Clearing takes the current password, verified just before.
    Status = P->DisablePassword(P, Control, Device->Password);
  }
  WipeMem(Device->Password, sizeof Device->Password);
  DebugLog(DEBUG_INFO, "SetDrivePassword: drive %d: %r\n", (INT32)Index, Status);
  return EFI_ERROR(Status) ? FALSE : TRUE;
}

VOID EFIAPI GetHddSecurityStatus(VOID *ConfigBuffer, UINTN Size, UINT16 Index) {
  DriveSecurityState &S = gDriveSecurity;
  S.DriveSecurityIndex = Index;
  HDD_SECURITY_DEVICE *Device = GetSecurityDevice(Index);
  UINT8 *Config = (UINT8 *)ConfigBuffer;
  if (Device == NULL || Config == NULL) return;
  HDD_SECURITY_PROTOCOL *P = Device->Protocol;
  // One read per field; a read that fails keeps the previous field's value.
  const struct {
    UINTN Offset;
    UINT16 Bit;
  } Fields[] = {{HDD_CONFIG_SUPPORTED, HDD_SECURITY_SUPPORTED},
                {HDD_CONFIG_ENABLED, HDD_SECURITY_ENABLED},
                {HDD_CONFIG_LOCKED, HDD_SECURITY_LOCKED},
                {HDD_CONFIG_FROZEN, HDD_SECURITY_FROZEN}};
  UINT16 Value = 0;
  for (const auto &F : Fields) {
    UINT16 Status = 0;
    if (P->ReturnSecurityStatus != NULL && !EFI_ERROR(P->ReturnSecurityStatus(P, &Status)))
      Value = (Status & F.Bit) ? 1 : 0;
    PutField(Config, Size, F.Offset, Value);
  }
  UINT32 Flags = 0;
  if (P->ReturnExtendedFlags == NULL || EFI_ERROR(P->ReturnExtendedFlags(P, &Flags))) return;
  UINT16 MasterUnlocks = (Flags & HDD_SECURITY_FLAG_MASTER_UNLOCKS) ? 1 : 0;
  UINT16 UserPassword = (Flags & HDD_SECURITY_FLAG_USER_PASSWORD) ? 1 : 0;
  PutField(Config, Size, HDD_CONFIG_USER_PASSWORD, UserPassword);
  PutField(Config, Size, HDD_CONFIG_MASTER_UNLOCKS, MasterUnlocks);
  BOOLEAN ShowMaster = GetField(Config, Size, HDD_CONFIG_LOCKED) != 0 || Device->MasterUnlocked || !UserPassword;
  PutField(Config, Size, HDD_CONFIG_SHOW_MASTER, ShowMaster ? 1 : 0);
  UINTN ItemsSize = 0;
  PoolPtr<UINT8> Items((UINT8 *)GetVariableAlloc(u"SIBoardItemControl", &gBoardItemGuid, NULL, &ItemsSize));
  if (Items && ItemsSize > BOARD_ITEM_MASTER_BYTE && Items[BOARD_ITEM_MASTER_BYTE] == 1)
    PutField(Config, Size, HDD_CONFIG_BOARD_MASTER, MasterUnlocks);
}

VOID EFIAPI RefreshHddSecurityPage(VOID) {
  if (GetVariableCount() <= VAR_INDEX_DRIVE_SECURITY) return;
  UINT64 Size = 0;
  PoolPtr<UINT8> Copy((UINT8 *)GetCachedVariableCopy(VAR_INDEX_DRIVE_SECURITY, &Size));
  if (!Copy || Size == 0) return;
  GetHddSecurityStatus(Copy, (UINTN)Size, gDriveSecurity.DriveSecurityIndex);
  LOG_IF_FAILED(SetVariableValue(VAR_INDEX_DRIVE_SECURITY, 0, Size, Copy));
}

UINT16 EFIAPI RefreshIdeSecDevEntry(UINT16 Index) {
  EFI_GUID Guid = IDE_SECURITY_DEVICE_VARIABLE_GUID;
  UINTN Size = 0;
  PoolPtr<UINT8> Entry((UINT8 *)GetVariableAlloc(u"IDESecDev", &Guid, NULL, &Size));
  if (Entry) {
    GetHddSecurityStatus(Entry, Size, Index);
    EFI_STATUS Status =
        Rt()->SetVariable((CHAR16 *)u"IDESecDev", &Guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, Size, Entry.Get());
    if (EFI_ERROR(Status)) DebugLog(DEBUG_WARN, "IDESecDev: %r\n", Status);
  }
  HDD_SECURITY_DEVICE *Device = GetSecurityDevice(Index);
  return Device != NULL ? Device->DisplayNameId : 0;
}

EFI_STATUS EFIAPI VerifyHddPassword(const CONTROL_INFO *Control, const CHAR16 *Text, UINTN Check) {
  (VOID) Check;
  if (Control == NULL || GetVariableCount() <= VAR_INDEX_DRIVE_SECURITY) return EFI_NOT_FOUND;
  UINT16 Enabled = 0, MasterUnlocks = 0;
  if (!ReadConfigField(HDD_CONFIG_ENABLED, &Enabled) || !ReadConfigField(HDD_CONFIG_MASTER_UNLOCKS, &MasterUnlocks))
    return EFI_NOT_FOUND;
  // Without a text the question is only whether there is a password to ask for.
  if (Text == NULL) return Enabled == 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
  if (Enabled == 0) return EFI_UNSUPPORTED;
  BOOLEAN User = Control->QuestionId == HDD_USER_PASSWORD_QUESTION;
  if (!User && MasterUnlocks == 0) return EFI_UNSUPPORTED;
  HDD_SECURITY_DEVICE *Device = GetSecurityDevice(gDriveSecurity.DriveSecurityIndex);
  if (Device == NULL) return EFI_UNSUPPORTED;
  return EFI_ERROR(UnlockDrive(Text, Device, User, TRUE)) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetHddPassword(const CONTROL_INFO *Control, const CHAR16 *Text) {
  if (Control == NULL || Control->VariableIndex != VAR_INDEX_DRIVE_SECURITY) return EFI_UNSUPPORTED;
  BOOLEAN User = Control->QuestionId == HDD_USER_PASSWORD_QUESTION;
  return SetDrivePassword(gDriveSecurity.DriveSecurityIndex, Text, User) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

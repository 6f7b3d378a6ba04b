// The setup-variable protocol's instance and what it takes from the graphical
// front end and the toolkit (the edit box, the volume list, the message popup
// and the user-profile page).
#pragma once
#include "SetupVariableProtocol.h"
#include "efi/Efi.h"
#include "engine/store/VariableStore.h"

struct SetupVariableLinks {
  // The word the graphical edit control sets while it passes a confirmed
  // edit on (bit 0 for input code 10, bit 1 for any other); 0 otherwise.
  UINT64(EFIAPI *GuiInputFlags)(VOID);
  // The graphical edit-box popup over a buffer of TextSize bytes, run until it closes.
  VOID(EFIAPI *RunEditBoxPopup)(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text,
                                UINTN TextSize);
  // Rebuilds the list of file-system volumes; EFI_UNSUPPORTED when it cannot.
  EFI_STATUS(EFIAPI *RefreshVolumeList)(VOID);
  // The USB volumes the last rebuild found.
  UINTN(EFIAPI *UsbVolumeCount)(VOID);
  VOID(EFIAPI *FreeVolumeList)(VOID);
  // The graphical message box (type 1 OK, 3 Yes/No); Choice may be NULL.
  VOID(EFIAPI *ShowMessagePopup)(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type, UINT8 *Choice);
  // The user-profile page in place of the current one, with Callback as the
  // profile callback, until it closes; the page and item shown before are
  // shown again.
  VOID(EFIAPI *RunUserProfilePage)(USER_PROFILE_CALLBACK Callback);
};
extern SetupVariableLinks gSetupVariableLinks;

struct SetupVariableProtocolState {
  // The POST services the message boxes go through: located on the first box.
  VOID *PostServices;
  // The cache as other drivers see it: the same buffers, but none for the
  // password variable and the drive-security state. Its header stays where it
  // is; its entries are rebuilt on every request for the tables.
  SETUP_VARIABLE_ARRAY Shared;
  UINT32 SharedCapacity;
  // A copy of the variable list in the list's own form, rebuilt with the
  // entries: a driver that changes a record (a name, a GUID) changes only its
  // copy, never where the protocol's writes go.
  SETUP_OFFSET_TABLE *SharedList;
  UINTN SharedListCapacity;  // bytes
};
extern SetupVariableProtocolState gSetupVariableProtocol;
VOID EFIAPI ResetSetupVariableProtocolState(VOID);
VOID EFIAPI FreeSetupVariableProtocolState(VOID);

extern SETUP_VARIABLE_PROTOCOL gSetupVariableProtocolInstance;

// SetupDataLoadedLateHook's handler: installs the protocol on the driver's
// image handle (a second installation there fails and changes nothing) and
// signals that it is there.
VOID EFIAPI InstallSetupVariableProtocol(VOID);

// The variables other drivers cannot write or reach by pointer.
BOOLEAN EFIAPI IsProtectedSetupVariable(UINT32 Index);

// The slots.
EFI_STATUS EFIAPI GetSetupVariableTables(SETUP_VARIABLE_TABLES *Tables);
EFI_STATUS EFIAPI ProtocolWriteSetupVariable(UINT32 Index, VOID *Buffer, UINT64 Size);
VOID *EFIAPI ProtocolReadSetupVariable(UINT32 Index, UINT64 *Size);
UINT8 EFIAPI ShowHiiMessageBox(const SETUP_VARIABLE_MESSAGE *Message, UINT8 BoxType);
EFI_STATUS EFIAPI FindSetupVariableByName(const CHAR16 *Name, const EFI_GUID *VendorGuid, VOID **Buffer,
                                          UINT64 *Size);
UINT64 EFIAPI GetGuiInputFlags(VOID);
VOID *EFIAPI SetupVarShowEditBox(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text,
                                 UINTN TextSize);
EFI_STATUS EFIAPI LaunchUserProfilePage(USER_PROFILE_CALLBACK Callback);
VOID EFIAPI SetupVarLoadDefaults(VOID);

// Config-access callbacks: the drivers' EFI_HII_CONFIG_ACCESS_PROTOCOL
// Callback run for interactive controls at form open, to retrieve values, on
// a value change (CHANGING, then CHANGED), for defaults and at form close;
// the old-value snapshots that hold a control's value from before a change;
// the ActionRequest a driver returns, handed to the front end; and a package
// list's device path and its text.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/protocols/DevicePathToText.h"
#include "efi/protocols/HiiConfigAccess.h"

// Kinds of InvokeConfigAccessCallback. A value change runs CHANGING and then
// CHANGED; the other kinds are the browser action of the same value.
#define CALLBACK_KIND_VALUE_CHANGE 1
#define CALLBACK_KIND_RETRIEVE EFI_BROWSER_ACTION_RETRIEVE
#define CALLBACK_KIND_FORM_OPEN EFI_BROWSER_ACTION_FORM_OPEN
#define CALLBACK_KIND_FORM_CLOSE EFI_BROWSER_ACTION_FORM_CLOSE
#define CALLBACK_KIND_DEFAULT_STANDARD EFI_BROWSER_ACTION_DEFAULT_STANDARD
#define CALLBACK_KIND_DEFAULT_MANUFACTURING EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING

struct ConfigCallbackState {
  EFI_BROWSER_ACTION CurrentCallbackAction;  // of the Callback that runs
  BOOLEAN ActionRequestHandled;              // the request handler took over the value
  // The value of a control before the user changed it, and the string of a
  // password control (both wiped when freed).
  UINT8 *OldValue;
  UINTN OldValueSize;
  CHAR16 *OldString;
  UINTN OldStringSize;  // bytes, the terminator not counted
  // Items of the ordered list being edited, published by the list's screen;
  // 0 stands for the list's MaxContainers.
  UINT16 OrderedListItemCount;
};
extern ConfigCallbackState gConfigCallbacks;

// Calls the Callback of the driver that owns the package list: the HII
// database's GetPackageListHandle and the handle's Config Access protocol
// (their failures are returned), with ConfigCallbackActive, LoadingDefaults
// and CurrentCallbackAction set while it runs. A failed Callback returns its
// status; then the pending form updates are applied, and a non-zero
// ActionRequest goes to the front end's request handler, whose status is returned;
// otherwise the form updates' status.
EFI_STATUS EFIAPI CallConfigAccessCallback(EFI_HII_HANDLE HiiHandle, EFI_QUESTION_ID QuestionId, UINT8 Type,
                                           EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION Action);

// Runs a control's callback of the given kind (CALLBACK_KIND_*): the value
// is read from the cache (with the old-value snapshot written back first, so
// that the cache holds the old value while the driver decides), passed in
// the question's IFR type, and stored again afterwards unless the driver
// failed or its request handler took over. A value change that the driver
// accepts is followed by CHANGED and then gives EFI_SUCCESS. A control of the
// system's own strings does nothing (EFI_UNSUPPORTED); any other kind is
// EFI_UNSUPPORTED. Unused is not read.
EFI_STATUS EFIAPI InvokeConfigAccessCallback(CONTROL_INFO *Control, EFI_QUESTION_ID QuestionId, UINTN Unused,
                                             UINTN Kind);
// CHANGING with type 8 and the control's prompt string id as the value.
EFI_STATUS EFIAPI InvokeChangingCallback(CONTROL_INFO *Control, EFI_QUESTION_ID QuestionId);

// The snapshots a screen takes before it writes a new value: the current
// value of an interactive control, and (password controls) the string
// entered, cut to the question's width. Each frees the snapshot before it.
VOID EFIAPI SaveCallbackOldValue(CONTROL_INFO *Control);
VOID EFIAPI SaveCallbackOldString(CONTROL_INFO *Control, const CHAR16 *String);
// Wipes and frees both snapshots.
VOID EFIAPI FreeCallbackSnapshots(VOID);

// The callback of the given kind for every interactive control of every page
// with a handle, with LoadingDefaults set.
VOID EFIAPI InvokeCallbacksForAllControls(UINTN Kind);

// The device path of the driver handle that owns the package list.
// GetPackageListHandle's or HandleProtocol's failure.
EFI_STATUS EFIAPI GetHiiHandleDevicePath(EFI_HII_HANDLE HiiHandle, EFI_DEVICE_PATH_PROTOCOL **DevicePath);
// The full text of a device path, a new pool string the caller frees.
// EFI_INVALID_PARAMETER for a missing argument, the locate's failure without
// the Device Path To Text protocol, EFI_OUT_OF_RESOURCES when it gives none.
EFI_STATUS EFIAPI DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *DevicePath, CHAR16 **Text);
// The text of the device path of the driver that installed the package list
// (pool, the caller frees); NULL when the driver, its path or the text
// protocol is missing.
CHAR16 *EFIAPI GetHiiHandleDevicePathText(EFI_HII_HANDLE HiiHandle);

// Frees the snapshots, puts the request handler back to this module's own
// and forgets the located protocol (driver clean-up, tests).
VOID EFIAPI ResetConfigCallbackState(VOID);

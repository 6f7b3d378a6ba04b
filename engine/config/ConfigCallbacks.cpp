// Config-access callbacks of interactive controls, the old-value snapshots
// and device path text.
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/ConfigStrings.h"

#include "HookIds.h"
#include "efi/protocols/DevicePathToText.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "engine/strings/HiiStrings.h"
#include "engine/hooks/Hooks.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/passwords/Passwords.h"
#include "engine/config/PageValues.h"
#include "engine/forms/Questions.h"
#include "engine/store/SaveActions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"
#include "engine/core/TextUtil.h"

ConfigCallbackState gConfigCallbacks;

namespace {

// Clears a buffer that may hold an entered password, then frees it. The
// stores are volatile so that they are not dropped as dead before the free.
VOID WipeFree(VOID *Buffer, UINTN Size) {
  if (Buffer == NULL) return;
  volatile UINT8 *P = (volatile UINT8 *)Buffer;
  for (UINTN I = 0; I < Size; I++) P[I] = 0;
  FreePool(Buffer);
}

// A text of the cache or of the HII database, wiped when freed.
VOID WipeFreeText(CHAR16 *Text) { ZeroFreeString(&Text); }

BOOLEAN IsTextQuestion(const UINT8 *Opcode) {
  return Opcode[0] == EFI_IFR_STRING_OP || Opcode[0] == EFI_IFR_PASSWORD_OP;
}

// The question opcodes that hear CHANGED after an accepted CHANGING.
BOOLEAN HearsChanged(const UINT8 *Opcode) {
  switch (Opcode[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      return TRUE;
    default:
      return FALSE;
  }
}

// The bytes of a question's value that a callback carries: an ordered list
// holds its option width times the items being edited.
UINT64 CallbackWidth(CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL) return 0;
  if (Opcode[0] != EFI_IFR_ORDERED_LIST_OP) return IfrGetQuestionWidth(Opcode);
  UINT8 Type = 0;
  UINTN OptionWidth = 1;
  GetOptionValueType(Control, &Type, &OptionWidth);
  UINT64 Items = gConfigCallbacks.OrderedListItemCount;
  if (Items == 0) Items = IFR_FIELD(Opcode, EFI_IFR_ORDERED_LIST, MaxContainers);
  return Items * OptionWidth;
}

// The question's offset; a name/value store's depends on the current page.
UINT64 CallbackOffset(CONTROL_INFO *Control) {
  UINT32 Saved = gVariableStore.CurrentPageIndex;
  gVariableStore.CurrentPageIndex = Control->PageIndex;
  UINT64 Offset = IfrGetVarOffset(ControlOpcode(Control));
  gVariableStore.CurrentPageIndex = Saved;
  return Offset;
}

// What a callback is given and gets back: the IFR type and a zeroed buffer at
// least as large as an IFR value, so that a driver never reads past it (an
// ordered list longer than that carries all its bytes).
struct CallbackValue {
  UINT8 Type = EFI_IFR_TYPE_UNDEFINED;
  UINT8 *Bytes = NULL;
  UINTN Capacity = 0;
  UINT64 Offset = 0;
  UINT64 Width = 0;          // bytes read from the cache; 0 when none were
  CHAR16 *Text = NULL;       // a string or password question's text
  EFI_STRING_ID StringId = 0;  // its temporary string, 0 when none
  BOOLEAN Typed = FALSE;       // the text is the password the user entered
  BOOLEAN Restored = FALSE;    // the cache was set back to the old value
  EFI_HII_HANDLE Handle = NULL;

  ~CallbackValue() {
    // The temporary string is overwritten too, so the entered text does not
    // stay in the package list.
    if (StringId != 0 && StringId != 0xFFFF) SetStringAllLanguages(Handle, StringId, u"");
    if (Text != NULL) WipeFree(Text, (UINTN)Width + sizeof(CHAR16));
    WipeFree(Bytes, Capacity);
  }
  EFI_IFR_TYPE_VALUE *Value() const { return (EFI_IFR_TYPE_VALUE *)Bytes; }
};

EFI_STATUS AllocateValue(CallbackValue *V, UINT64 Width) {
  V->Capacity = Width > sizeof(EFI_IFR_TYPE_VALUE) ? (UINTN)Width : sizeof(EFI_IFR_TYPE_VALUE);
  V->Bytes = (UINT8 *)AllocateZeroPool(V->Capacity);
  return V->Bytes != NULL ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

// Step 2: the current value, then the old value back into the cache.
EFI_STATUS ReadCurrentValue(CONTROL_INFO *Control, CallbackValue *V) {
  const UINT8 *Opcode = ControlOpcode(Control);
  V->Offset = CallbackOffset(Control);
  V->Width = CallbackWidth(Control);
  EFI_STATUS Status = AllocateValue(V, V->Width);
  if (EFI_ERROR(Status) || V->Width == 0) return Status;
  ConfigCallbackState &S = gConfigCallbacks;
  if (IsTextQuestion(Opcode)) {
    V->Text = (CHAR16 *)AllocateZeroPool((UINTN)V->Width + sizeof(CHAR16));
    if (V->Text == NULL) return EFI_OUT_OF_RESOURCES;
    if (Opcode[0] == EFI_IFR_PASSWORD_OP && S.OldString != NULL) {
      CopyMem(V->Text, S.OldString, S.OldStringSize < V->Width ? S.OldStringSize : (UINTN)V->Width);
      V->Typed = TRUE;
    } else {
      Status = GetVariableValue(Control->VariableIndex, V->Offset, V->Width, V->Text, FALSE);
    }
  } else {
    Status = GetVariableValue(Control->VariableIndex, V->Offset, V->Width, V->Bytes, FALSE);
  }
  if (EFI_ERROR(Status)) return Status;
  if (S.OldValue != NULL) {
    UINT64 Old = S.OldValueSize < V->Width ? S.OldValueSize : V->Width;
    LOG_IF_FAILED(SetVariableValueQuiet(Control->VariableIndex, V->Offset, Old, S.OldValue));
    V->Restored = TRUE;
  }
  return EFI_SUCCESS;
}

// Step 3: the value in the question's IFR type.
EFI_STATUS BuildValue(CONTROL_INFO *Control, CallbackValue *V) {
  const UINT8 *Opcode = ControlOpcode(Control);
  switch (Opcode[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
      V->Type = (UINT8)(IFR_FIELD(Opcode, EFI_IFR_ONE_OF, Flags) & EFI_IFR_NUMERIC_SIZE);  // NUMERIC's alike
      return EFI_SUCCESS;
    case EFI_IFR_CHECKBOX_OP:
      V->Type = EFI_IFR_TYPE_BOOLEAN;
      return EFI_SUCCESS;
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_STRING_OP:
      V->Type = EFI_IFR_TYPE_STRING;
      if (V->Text == NULL) return EFI_SUCCESS;
      V->StringId = AddStringAllLanguages(V->Handle, V->Text);
      if (V->StringId == 0xFFFF) return EFI_OUT_OF_RESOURCES;
      V->Value()->string = V->StringId;
      return EFI_SUCCESS;
    case EFI_IFR_ACTION_OP:
      V->Type = EFI_IFR_TYPE_OTHER;
      V->Value()->u16 = IFR_FIELD(Opcode, EFI_IFR_ACTION, QuestionConfig);
      return EFI_SUCCESS;
    case EFI_IFR_REF_OP:
      V->Type = EFI_IFR_TYPE_REF;
      return EFI_SUCCESS;
    case EFI_IFR_DATE_OP:
      V->Type = EFI_IFR_TYPE_DATE;
      return EFI_SUCCESS;
    case EFI_IFR_TIME_OP:
      V->Type = EFI_IFR_TYPE_TIME;
      return EFI_SUCCESS;
    case EFI_IFR_ORDERED_LIST_OP:
      V->Type = EFI_IFR_TYPE_BUFFER;
      return EFI_SUCCESS;
    default:
      V->Type = EFI_IFR_TYPE_OTHER;
      return EFI_SUCCESS;
  }
}

// Writes a value into the cache unless the cache holds it already, so that a
// callback that changed nothing does not mark setup as changed.
EFI_STATUS StoreIfChanged(CONTROL_INFO *Control, UINT64 Offset, UINT64 Width, const VOID *Bytes) {
  PoolPtr<UINT8> Cached((UINT8 *)AllocateZeroPool((UINTN)Width));
  if (!Cached) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status = GetVariableValue(Control->VariableIndex, Offset, Width, Cached, FALSE);
  BOOLEAN Same = !EFI_ERROR(Status) && CompareMem(Cached, Bytes, (UINTN)Width) == 0;
  ZeroMem(Cached, (UINTN)Width);
  if (Same) return EFI_SUCCESS;
  return SetVariableValue(Control->VariableIndex, Offset, Width, Bytes);
}

// Step 5: the (possibly changed) value back into the cache. A string or
// password is the text of the string id the value now holds, in a buffer of
// the question's width; a password stored encoded is encoded first. Never
// more bytes are written than were read.
EFI_STATUS StoreValue(CONTROL_INFO *Control, CallbackValue *V) {
  // A question without storage keeps its value in its driver: none goes into
  // variable 0, the Setup variable its control names.
  if (V->Width == 0 || IfrHasNoStorage(ControlOpcode(Control))) return EFI_SUCCESS;
  if (!IsTextQuestion(ControlOpcode(Control)))
    return StoreIfChanged(Control, V->Offset, V->Width, V->Bytes);
  // The text read from the cache and left as it was goes back as it was read
  // (the cache holds the old text when it was set back): a stored password
  // is encoded, and encoding it again would spoil it.
  if (!V->Typed && V->Value()->string == V->StringId)
    return V->Restored ? StoreIfChanged(Control, V->Offset, V->Width, V->Text) : EFI_SUCCESS;
  CHAR16 *Fetched = GetStringInCurrentLanguage(V->Handle, V->Value()->string, NULL);
  UINTN Size = (UINTN)V->Width;
  UINT8 *Buffer = (UINT8 *)AllocateZeroPool(Size);
  EFI_STATUS Status = EFI_OUT_OF_RESOURCES;
  if (Buffer != NULL) {
    UINTN Bytes = StrLen(Fetched) * sizeof(CHAR16);
    if (Fetched != NULL) CopyMem(Buffer, Fetched, Bytes < Size ? Bytes : Size);
    // An empty password is stored as it is, never encoded.
    BOOLEAN Entered = Size >= sizeof(CHAR16) && ReadUint16(Buffer) != 0;
    // A password that could not be encoded is not stored at all: neither
    // its text nor the zeros left in its place.
    Status = Entered && IsEncodedPasswordControl(Control) ? EncodePasswordInPlace(Buffer, Size) : EFI_SUCCESS;
    if (!EFI_ERROR(Status)) Status = StoreIfChanged(Control, V->Offset, V->Width, Buffer);
  }
  WipeFreeText(Fetched);
  WipeFree(Buffer, (UINTN)V->Width);
  return Status;
}

// Calls the driver's Callback; *Ran tells whether it was reached at all.
EFI_STATUS RunCallback(EFI_HII_HANDLE Handle, EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                       EFI_BROWSER_ACTION Action, BOOLEAN *Ran) {
  *Ran = FALSE;
  // 1.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = NULL;
  EFI_STATUS Status = GetHiiHandleConfigAccess(Handle, &Access);
  if (EFI_ERROR(Status)) return Status;
  if (Access == NULL || Access->Callback == NULL) return EFI_UNSUPPORTED;
  // 2. The flags go back to what they were, so nested calls keep them.
  ConfigCallbackState &S = gConfigCallbacks;
  BOOLEAN WasActive = gVariableStore.ConfigCallbackActive;
  BOOLEAN WasLoading = gSaveActions.LoadingDefaults;
  EFI_BROWSER_ACTION WasAction = S.CurrentCallbackAction;
  gVariableStore.ConfigCallbackActive = TRUE;
  gSaveActions.LoadingDefaults = TRUE;
  S.CurrentCallbackAction = Action;
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  *Ran = TRUE;
  Status = Access->Callback(Access, Action, QuestionId, Type, Value, &Request);
  gVariableStore.ConfigCallbackActive = WasActive;
  gSaveActions.LoadingDefaults = WasLoading;
  S.CurrentCallbackAction = WasAction;
  if (EFI_ERROR(Status)) return Status;
  // 3.
  EFI_STATUS Updates = gStoreExternals.ApplyPendingFormUpdates();
  if (Request != EFI_BROWSER_ACTION_REQUEST_NONE) return gStoreExternals.HandleBrowserActionRequest(Request);
  return Updates;
}

// Step 4: the callback inside the control's formset context.
EFI_STATUS CallInContext(CONTROL_INFO *Control, EFI_QUESTION_ID QuestionId, CallbackValue *V,
                         EFI_BROWSER_ACTION Action, BOOLEAN *Ran) {
  *Ran = FALSE;
  EFI_STATUS Status = PushFormsetContext(V->Handle, Control->VariableIndex);
  if (EFI_ERROR(Status)) return Status;
  gConfigCallbacks.ActionRequestHandled = FALSE;
  Status = RunCallback(V->Handle, QuestionId, V->Type, V->Value(), Action, Ran);
  PopFormsetContext();
  return Status;
}

BOOLEAN KindToAction(UINTN Kind, EFI_BROWSER_ACTION *Action) {
  switch (Kind) {
    case CALLBACK_KIND_VALUE_CHANGE:
      *Action = EFI_BROWSER_ACTION_CHANGING;
      return TRUE;
    case CALLBACK_KIND_RETRIEVE:
    case CALLBACK_KIND_FORM_OPEN:
    case CALLBACK_KIND_FORM_CLOSE:
    case CALLBACK_KIND_DEFAULT_STANDARD:
    case CALLBACK_KIND_DEFAULT_MANUFACTURING:
      *Action = Kind;
      return TRUE;
    default:
      return FALSE;
  }
}

// A driver that answers EFI_UNSUPPORTED takes no part in the action: the
// value stands as the user set it.
BOOLEAN DriverAccepted(EFI_STATUS Status, BOOLEAN Ran) {
  return Ran && (Status == EFI_SUCCESS || Status == EFI_UNSUPPORTED);
}

}  // namespace

EFI_STATUS EFIAPI CallConfigAccessCallback(EFI_HII_HANDLE HiiHandle, EFI_QUESTION_ID QuestionId, UINT8 Type,
                                           EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION Action) {
  BOOLEAN Ran = FALSE;
  return RunCallback(HiiHandle, QuestionId, Type, Value, Action, &Ran);
}

EFI_STATUS EFIAPI InvokeConfigAccessCallback(CONTROL_INFO *Control, EFI_QUESTION_ID QuestionId, UINTN Unused,
                                             UINTN Kind) {
  (VOID) Unused;
  // 1.
  EFI_BROWSER_ACTION Action = 0;
  if (!KindToAction(Kind, &Action)) return EFI_UNSUPPORTED;
  if (Control == NULL) return EFI_INVALID_PARAMETER;
  ScopeExit Snapshots([] { FreeCallbackSnapshots(); });
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)Control->HiiHandle;
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Handle == HII_HANDLE_SYSTEM || Handle == NULL) return EFI_UNSUPPORTED;
  CallbackValue V;
  V.Handle = Handle;
  BOOLEAN Carried = Opcode != NULL && Opcode[0] != EFI_IFR_ACTION_OP && Opcode[0] != EFI_IFR_REF_OP;
  EFI_STATUS Status = EFI_SUCCESS;
  if (Action == EFI_BROWSER_ACTION_FORM_OPEN || Opcode == NULL) {
    Status = AllocateValue(&V, 0);
  } else {
    // 2. and 3.
    Status = Carried ? ReadCurrentValue(Control, &V) : AllocateValue(&V, 0);
    if (!EFI_ERROR(Status)) Status = BuildValue(Control, &V);
  }
  if (EFI_ERROR(Status)) return Status;
  if (Action == EFI_BROWSER_ACTION_FORM_OPEN) V.Type = EFI_IFR_TYPE_UNDEFINED;
  // 4.
  BOOLEAN Ran = FALSE;
  Status = CallInContext(Control, QuestionId, &V, Action, &Ran);
  // 5.
  if (Control->ControlType == CONTROL_TYPE_LINK) return Status;
  BOOLEAN Accepted = DriverAccepted(Status, Ran);
  if ((Accepted || (Ran && Status == EFI_NOT_FOUND)) && Carried && Action != EFI_BROWSER_ACTION_FORM_OPEN &&
      !gConfigCallbacks.ActionRequestHandled) {
    EFI_STATUS Stored = StoreValue(Control, &V);
    if (EFI_ERROR(Stored) && !EFI_ERROR(Status)) Status = Stored;
  }
  // 6.
  if (Kind == CALLBACK_KIND_VALUE_CHANGE && Accepted && Opcode != NULL && HearsChanged(Opcode)) {
    CallInContext(Control, QuestionId, &V, EFI_BROWSER_ACTION_CHANGED, &Ran);
    return EFI_SUCCESS;
  }
  // 7. The temporary string and the value buffers go with V.
  return Status;
}

EFI_STATUS EFIAPI InvokeChangingCallback(CONTROL_INFO *Control, EFI_QUESTION_ID QuestionId) {
  if (Control == NULL) return EFI_INVALID_PARAMETER;
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)Control->HiiHandle;
  EFI_IFR_TYPE_VALUE Value;
  ZeroMem(&Value, sizeof Value);
  Value.u16 = IFR_FIELD(ControlOpcode(Control), IFR_STATEMENT_HEAD, Statement.Prompt);
  EFI_STATUS Status = PushFormsetContext(Handle, Control->VariableIndex);
  if (EFI_ERROR(Status)) return Status;
  Status = CallConfigAccessCallback(Handle, QuestionId, EFI_IFR_TYPE_OTHER, &Value, EFI_BROWSER_ACTION_CHANGING);
  PopFormsetContext();
  return Status;
}

VOID EFIAPI FreeCallbackSnapshots(VOID) {
  ConfigCallbackState &S = gConfigCallbacks;
  WipeFree(S.OldValue, S.OldValueSize);
  S.OldValue = NULL;
  S.OldValueSize = 0;
  WipeFree(S.OldString, S.OldStringSize + sizeof(CHAR16));
  S.OldString = NULL;
  S.OldStringSize = 0;
}

VOID EFIAPI SaveCallbackOldValue(CONTROL_INFO *Control) {
  ConfigCallbackState &S = gConfigCallbacks;
  WipeFree(S.OldValue, S.OldValueSize);
  S.OldValue = NULL;
  S.OldValueSize = 0;
  if (Control == NULL || (Control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) return;
  UINT64 Width = CallbackWidth(Control);
  if (Width == 0) return;
  UINT8 *Snapshot = (UINT8 *)AllocateZeroPool((UINTN)Width);
  if (Snapshot == NULL) return;
  if (EFI_ERROR(GetVariableValue(Control->VariableIndex, CallbackOffset(Control), Width, Snapshot, FALSE))) {
    WipeFree(Snapshot, (UINTN)Width);
    return;
  }
  S.OldValue = Snapshot;
  S.OldValueSize = (UINTN)Width;
}

VOID EFIAPI SaveCallbackOldString(CONTROL_INFO *Control, const CHAR16 *String) {
  ConfigCallbackState &S = gConfigCallbacks;
  WipeFree(S.OldString, S.OldStringSize + sizeof(CHAR16));
  S.OldString = NULL;
  S.OldStringSize = 0;
  if (Control == NULL || (Control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) return;
  UINTN Width = IfrGetQuestionWidth(ControlOpcode(Control));
  CHAR16 *Snapshot = (CHAR16 *)AllocateZeroPool(Width + sizeof(CHAR16));
  if (Snapshot == NULL) return;
  // A string shorter than the question is not read past its end.
  UINTN Bytes = StrLen(String) * sizeof(CHAR16);
  if (String != NULL) CopyMem(Snapshot, String, Bytes < Width ? Bytes : Width);
  S.OldString = Snapshot;
  S.OldStringSize = Width;
}

VOID EFIAPI InvokeCallbacksForAllControls(UINTN Kind) {
  BOOLEAN WasLoading = gSaveActions.LoadingDefaults;
  gSaveActions.LoadingDefaults = TRUE;
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0 || Page->HiiHandle == 0xFFFF) continue;
    for (UINT32 I = 0; I < Page->ControlCount; I++) {
      CONTROL_INFO *Control = GetPageControl(Page, I);
      if (Control == NULL || (Control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) continue;
      FreeCallbackSnapshots();
      InvokeConfigAccessCallback(Control, Control->QuestionId, 0, Kind);
    }
  }
  gSaveActions.LoadingDefaults = WasLoading;
}

EFI_STATUS EFIAPI GetHiiHandleDevicePath(EFI_HII_HANDLE HiiHandle, EFI_DEVICE_PATH_PROTOCOL **DevicePath) {
  if (DevicePath == NULL) return EFI_INVALID_PARAMETER;
  *DevicePath = NULL;
  EFI_HANDLE Driver = NULL;
  EFI_STATUS Status = GetHiiHandleDriver(HiiHandle, &Driver);
  if (EFI_ERROR(Status)) return Status;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  return Bs()->HandleProtocol(Driver, &PathGuid, (VOID **)DevicePath);
}

EFI_STATUS EFIAPI DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *DevicePath, CHAR16 **Text) {
  if (DevicePath == NULL || Text == NULL) return EFI_INVALID_PARAMETER;
  *Text = NULL;
  // Located on each use: a lookup is cheap, and no pointer outlives the
  // protocol's provider.
  EFI_GUID Guid = EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID;
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *ToText = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&Guid, NULL, (VOID **)&ToText);
  if (EFI_ERROR(Status) || ToText == NULL) return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  *Text = ToText->ConvertDevicePathToText(DevicePath, FALSE, FALSE);
  return *Text != NULL ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

CHAR16 *EFIAPI GetHiiHandleDevicePathText(EFI_HII_HANDLE HiiHandle) {
  if (Bs() == NULL || HiiHandle == NULL) return NULL;
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  if (EFI_ERROR(GetHiiHandleDevicePath(HiiHandle, &Path)) || Path == NULL || GetDevicePathSize(Path) == 0) return NULL;
  CHAR16 *Text = NULL;
  return EFI_ERROR(DevicePathToText(Path, &Text)) ? NULL : Text;
}

VOID EFIAPI ResetConfigCallbackState(VOID) {
  FreeCallbackSnapshots();
  gConfigCallbacks = ConfigCallbackState{};
}

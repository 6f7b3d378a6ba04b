// Driver health lists, prompts and repairs. See DriverHealth.h.
#include "engine/health/DriverHealth.h"

#include "efi/protocols/ComponentName.h"
#include "efi/protocols/ComponentName2.h"
#include "efi/protocols/DiskIo.h"
#include "efi/protocols/FormBrowser2.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/core/Print.h"
#include "engine/blob/SetupData.h"
#include "engine/core/Support.h"
#include "engine/store/StoreExternals.h"

DriverHealthState gDriverHealth;

const CHAR16 HealthStateTexts[HEALTH_STATE_COUNT][HEALTH_STATE_TEXT_CHARS] = {
    u"Healthy", u"Repair Required",    u"Configuration Required",
    u"Failed",  u"Reconnect Required", u"Reboot Required",
};

namespace {

// Box types of the POST message box.

// Between a name and its state in a prompt.
#define NAME_STATE_FORMAT u"%s     %s"

EFI_GUID gDriverHealthGuid = EFI_DRIVER_HEALTH_PROTOCOL_GUID;
EFI_GUID gComponentName2Guid = EFI_COMPONENT_NAME2_PROTOCOL_GUID;
EFI_GUID gComponentNameGuid = EFI_COMPONENT_NAME_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gDiskIoGuid = EFI_DISK_IO_PROTOCOL_GUID;
EFI_GUID gFormBrowser2Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
EFI_GUID gPostServicesGuid = POST_SERVICES_PROTOCOL_GUID;

CHAR8 gLanguageEnUs[] = "en-US";
CHAR8 gLanguageEn[] = "en";
CHAR8 gLanguageEng[] = "eng";

// The handles that carry Driver Health, as LocateHandleBuffer gives them.
struct HandleBuffer {
  PoolPtr<EFI_HANDLE> Handles;
  UINTN Count = 0;
};

EFI_STATUS LocateHandles(EFI_LOCATE_SEARCH_TYPE Search, EFI_GUID *Protocol, HandleBuffer *Out) {
  EFI_HANDLE *Handles = NULL;
  EFI_STATUS Status = Bs()->LocateHandleBuffer(Search, Protocol, NULL, &Out->Count, &Handles);
  Out->Handles.Reset(Handles);
  if (EFI_ERROR(Status)) return Status;
  return Out->Count == 0 || Handles == NULL ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// Driver N: the N-th handle (from 0) of the Driver Health handles on which
// the protocol can be opened.
BOOLEAN FindHealthDriver(UINT16 N, EFI_HANDLE *Handle, EFI_DRIVER_HEALTH_PROTOCOL **Instance) {
  HandleBuffer Drivers;
  if (EFI_ERROR(LocateHandles(ByProtocol, &gDriverHealthGuid, &Drivers))) return FALSE;
  UINTN Seen = 0;
  for (UINTN K = 0; K < Drivers.Count; K++) {
    EFI_HANDLE H = Drivers.Handles[K];
    VOID *Interface = NULL;
    if (H == NULL || EFI_ERROR(Bs()->HandleProtocol(H, &gDriverHealthGuid, &Interface)) || Interface == NULL)
      continue;
    if (Seen++ == N) {
      *Handle = H;
      *Instance = (EFI_DRIVER_HEALTH_PROTOCOL *)Interface;
      return TRUE;
    }
  }
  return FALSE;
}

// The first tag of a Component Name 2 language list: up to the first ';' or
// the end, an empty text without a list. A tag too long for the buffer is
// cut; the driver then does not know it and the caller falls back.
VOID FirstLanguageTag(const CHAR8 *Languages, CHAR8 (&Tag)[DRIVER_HEALTH_LANGUAGE_CHARS]) {
  UINTN Length = 0;
  if (Languages != NULL)
    while (Length + 1 < DRIVER_HEALTH_LANGUAGE_CHARS && Languages[Length] != 0 && Languages[Length] != ';') {
      Tag[Length] = Languages[Length];
      Length++;
    }
  Tag[Length] = 0;
}

EFI_COMPONENT_NAME2_PROTOCOL *ComponentName2Of(EFI_HANDLE Handle) {
  VOID *Interface = NULL;
  if (Handle == NULL || EFI_ERROR(Bs()->HandleProtocol(Handle, &gComponentName2Guid, &Interface))) return NULL;
  return (EFI_COMPONENT_NAME2_PROTOCOL *)Interface;
}

CHAR16 *CopyText(const CHAR16 *Text) { return (CHAR16 *)AllocateCopyPool(StrSize(Text), Text); }

// "name     state" in a buffer of exactly its size.
CHAR16 *NameWithState(const CHAR16 *Name, UINT32 State) {
  const CHAR16 *StateText = HealthStateText(State);
  UINTN Chars = PrintLength(NAME_STATE_FORMAT, Name, StateText) + 1;
  CHAR16 *Text = (CHAR16 *)AllocatePool(Chars * sizeof(CHAR16));
  if (Text != NULL) PrintToBuffer(Text, Chars, NAME_STATE_FORMAT, Name, StateText);
  return Text;
}

// A driver's prompt: the name with its state, or the name alone when the
// state is unknown or the combined text cannot be allocated.
CHAR16 *DriverPrompt(const CHAR16 *Name, BOOLEAN HaveState, UINT32 State) {
  CHAR16 *Text = HaveState ? NameWithState(Name, State) : NULL;
  return Text != NULL ? Text : CopyText(Name);
}

// Keeps a returned prompt so that the next call of its builder frees it.
CHAR16 *KeepText(CHAR16 **Slot, CHAR16 *Text) {
  FreePool(*Slot);
  *Slot = Text;
  return Text;
}

// Appends a node's text to the path text; a text that does not fit is dropped.
// The prompt of a driver that gave no name.
CHAR16 *UnnamedDriverPrompt(EFI_HANDLE Handle, BOOLEAN HaveState, UINT32 State) {
  VOID *Path = NULL;
  if (!EFI_ERROR(Bs()->HandleProtocol(Handle, &gDevicePathGuid, &Path)) && Path != NULL) {
    PoolPtr<CHAR16> Name(gStoreExternals.DevicePathToDisplayText((const EFI_DEVICE_PATH_PROTOCOL *)Path));
    if (Name) return DriverPrompt(Name, HaveState, State);
  }
  // A handle value can be 16 digits; the print is cut to the buffer.
  CHAR16 *Text = (CHAR16 *)AllocatePool(DRIVER_AT_HANDLE_CHARS * sizeof(CHAR16));
  if (Text != NULL) PrintToBuffer(Text, DRIVER_AT_HANDLE_CHARS, u"Driver At Handle %lx", (UINT64)(UINTN)Handle);
  return Text;
}

}  // namespace

const CHAR16 *EFIAPI HealthStateText(UINT32 State) {
  if (State < HEALTH_STATE_COUNT) return HealthStateTexts[State];
  return u"Unknown";
}

CHAR16 *EFIAPI BuildDriverHealthMenu(UINT16 N) {
  // 1-2. The driver.
  EFI_HANDLE Handle = NULL;
  EFI_DRIVER_HEALTH_PROTOCOL *Instance = NULL;
  if (!FindHealthDriver(N, &Handle, &Instance)) return KeepText(&gDriverHealth.MenuText, NULL);
  // 3. Its overall state.
  EFI_DRIVER_HEALTH_STATUS State = EfiDriverHealthStatusHealthy;
  BOOLEAN HaveState = !EFI_ERROR(Instance->GetHealthStatus(Instance, NULL, NULL, &State, NULL, NULL));
  // 4. Its own name in its first language.
  CHAR16 *Text = NULL;
  if (EFI_COMPONENT_NAME2_PROTOCOL *Names = ComponentName2Of(Handle)) {
    CHAR8 Language[DRIVER_HEALTH_LANGUAGE_CHARS];
    FirstLanguageTag(Names->SupportedLanguages, Language);
    CHAR16 *Name = NULL;
    if (!EFI_ERROR(Names->GetDriverName(Names, Language, &Name)) && Name != NULL)
      Text = DriverPrompt(Name, HaveState, State);
  }
  // 5. Else its device path or its handle.
  if (Text == NULL) Text = UnnamedDriverPrompt(Handle, HaveState, State);
  return KeepText(&gDriverHealth.MenuText, Text);
}

EFI_STATUS EFIAPI SaveDriverHealthCount(UINT16 N) {
  FreeDriverHealthNodes();
  UINT64 Count = BuildDriverHealthControllerList(N);
  EFI_GUID Guid = DRIVER_HEALTH_COUNT_VARIABLE_GUID;
  return Rt()->SetVariable((CHAR16 *)DRIVER_HEALTH_COUNT_VARIABLE_NAME, &Guid, DRIVER_HEALTH_COUNT_VARIABLE_ATTRIBUTES,
                           sizeof(Count), &Count);
}

UINT16 EFIAPI BuildDriverHealthControllerList(UINT16 N) {
  // 1-2. The driver becomes current.
  EFI_HANDLE Driver = NULL;
  EFI_DRIVER_HEALTH_PROTOCOL *Instance = NULL;
  if (!FindHealthDriver(N, &Driver, &Instance)) return 0;
  gDriverHealth.HealthDriverHandle = Driver;
  gDriverHealth.HealthDriverInstance = Instance;
  // 3. Every handle of the system.
  HandleBuffer All;
  if (EFI_ERROR(LocateHandles(AllHandles, NULL, &All))) return 0;
  // 4. Each controller it reports on, then that controller's children.
  UINT16 Count = 0;
  for (UINTN K = 0; K < All.Count; K++) {
    EFI_HANDLE Controller = All.Handles[K];
    EFI_DRIVER_HEALTH_STATUS State;
    if (Controller == NULL || EFI_ERROR(Instance->GetHealthStatus(Instance, Controller, NULL, &State, NULL, NULL)))
      continue;
    if (Count == 0xFFFF || AddDriverHealthNode(Controller, NULL, State) == NULL) return Count;
    Count++;
    for (UINTN L = 0; L < All.Count; L++) {
      EFI_HANDLE Child = All.Handles[L];
      if (Child == NULL || EFI_ERROR(Instance->GetHealthStatus(Instance, Controller, Child, &State, NULL, NULL)))
        continue;
      if (Count == 0xFFFF || AddDriverHealthNode(Controller, Child, State) == NULL) return Count;
      Count++;
    }
  }
  return Count;
}

DRIVER_HEALTH_NODE *EFIAPI AddDriverHealthNode(EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle, UINT32 State) {
  auto *Node = (DRIVER_HEALTH_NODE *)AllocateZeroPool(sizeof(DRIVER_HEALTH_NODE));
  if (Node == NULL) return NULL;
  Node->ControllerHandle = ControllerHandle;
  Node->ChildHandle = ChildHandle;
  Node->HealthState = State;
  // From the last node appended: a driver that reports on every pair of
  // handles makes a long list.
  DRIVER_HEALTH_NODE **Link = gDriverHealth.NodeTail != NULL ? &gDriverHealth.NodeTail->Next : &gDriverHealth.NodeList;
  while (*Link != NULL) Link = &(*Link)->Next;
  *Link = Node;
  gDriverHealth.NodeTail = Node;
  return Node;
}

DRIVER_HEALTH_NODE *EFIAPI GetDriverHealthNode(UINT16 N) {
  DRIVER_HEALTH_NODE *Node = gDriverHealth.NodeList;
  for (UINT16 K = 0; K < N && Node != NULL; K++) Node = Node->Next;
  return Node;
}

VOID EFIAPI FreeDriverHealthNodes(VOID) {
  while (DRIVER_HEALTH_NODE *Node = gDriverHealth.NodeList) {
    gDriverHealth.NodeList = Node->Next;
    FreePool(Node);
  }
  gDriverHealth.NodeTail = NULL;
}

CHAR16 *EFIAPI GetDriverHealthNodeText(DRIVER_HEALTH_NODE *Node) {
  EFI_DRIVER_HEALTH_PROTOCOL *Instance = gDriverHealth.HealthDriverInstance;
  if (Node == NULL || Instance == NULL) return KeepText(&gDriverHealth.NodeText, NULL);
  // 1. The state now.
  EFI_DRIVER_HEALTH_STATUS State;
  if (EFI_ERROR(Instance->GetHealthStatus(Instance, Node->ControllerHandle, Node->ChildHandle, &State, NULL, NULL)))
    return KeepText(&gDriverHealth.NodeText, NULL);
  Node->HealthState = State;
  // 2. The driver's name for the controller or child.
  CHAR16 *Name = NULL;
  if (EFI_COMPONENT_NAME2_PROTOCOL *Names = ComponentName2Of(gDriverHealth.HealthDriverHandle)) {
    CHAR8 Language[DRIVER_HEALTH_LANGUAGE_CHARS];
    FirstLanguageTag(Names->SupportedLanguages, Language);
    if (EFI_ERROR(Names->GetControllerName(Names, Node->ControllerHandle, Node->ChildHandle, Language, &Name)))
      Name = NULL;
  }
  // 3. Or the two handle values, cut to the buffer when they are long.
  CHAR16 Fallback[CONTROLLER_CHILD_CHARS];
  if (Name == NULL) {
    PrintToBuffer(Fallback, ARRAY_SIZE(Fallback), u"Controller %lx Child %lx", (UINT64)(UINTN)Node->ControllerHandle,
                  (UINT64)(UINTN)Node->ChildHandle);
    Name = Fallback;
  }
  // 4. With the state.
  return KeepText(&gDriverHealth.NodeText, NameWithState(Name, State));
}

namespace {

// The POST services, located once.
POST_SERVICES_PROTOCOL *PostServices() {
  if (gDriverHealth.PostServices == NULL) {
    VOID *Interface = NULL;
    if (EFI_ERROR(Bs()->LocateProtocol(&gPostServicesGuid, NULL, &Interface))) return NULL;
    gDriverHealth.PostServices = (POST_SERVICES_PROTOCOL *)Interface;
  }
  return gDriverHealth.PostServices;
}

// Appends one message and a line feed to the growing text.
BOOLEAN AppendMessage(CHAR16 **Text, UINTN *Chars, const CHAR16 *Message) {
  UINTN Length = StrLen(Message);
  UINTN Old = *Chars;  // the text's characters, terminator not counted
  CHAR16 *Grown = (CHAR16 *)ReallocateBuffer(*Text, (Old + 1) * sizeof(CHAR16), (Old + Length + 2) * sizeof(CHAR16));
  if (Grown == NULL) return FALSE;
  CopyMem(Grown + Old, Message, Length * sizeof(CHAR16));
  Grown[Old + Length] = u'\n';
  Grown[Old + Length + 1] = 0;
  *Text = Grown;
  *Chars = Old + Length + 1;
  return TRUE;
}

}  // namespace

VOID EFIAPI ShowDriverHealthMessages(const EFI_DRIVER_HEALTH_HII_MESSAGE *MessageList) {
  if (MessageList == NULL || MessageList[0].HiiHandle == NULL) return;
  PoolPtr<CHAR16> Text;
  UINTN Chars = 0;
  for (UINTN K = 0; K < DRIVER_HEALTH_MAX_MESSAGES && MessageList[K].HiiHandle != NULL; K++) {
    if (MessageList[K].StringId == HII_STRING_ID_NONE) continue;
    PoolPtr<CHAR16> Message(GetStringInCurrentLanguage(MessageList[K].HiiHandle, MessageList[K].StringId, NULL));
    if (!Message) continue;
    CHAR16 *Grown = Text.Release();
    BOOLEAN Appended = AppendMessage(&Grown, &Chars, Message);
    Text.Reset(Grown);
    if (!Appended) break;
  }
  if (Chars == 0) return;
  POST_SERVICES_PROTOCOL *Post = PostServices();
  if (Post == NULL) return;
  PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, STR_DRIVER_HEALTH_TITLE, NULL));
  UINT8 Choice = 0;
  Post->PostShowMessageBox(Title ? Title.Get() : (CHAR16 *)u"", Text, MESSAGE_BOX_OK, &Choice);
}

namespace {

// One GetHealthStatus with messages and form handle; the message list is
// freed with the record.
struct HealthQuery {
  EFI_STATUS Status = EFI_NOT_STARTED;
  EFI_DRIVER_HEALTH_STATUS State = EfiDriverHealthStatusHealthy;
  EFI_DRIVER_HEALTH_HII_MESSAGE *Messages = NULL;
  EFI_HII_HANDLE Form = NULL;
  ~HealthQuery() { FreePool(Messages); }

  BOOLEAN Run(const DRIVER_HEALTH_NODE *Node) {
    EFI_DRIVER_HEALTH_PROTOCOL *Instance = gDriverHealth.HealthDriverInstance;
    Status = Instance->GetHealthStatus(Instance, Node->ControllerHandle, Node->ChildHandle, &State, &Messages, &Form);
    if (EFI_ERROR(Status)) {
      // A failed call owns nothing it may have written.
      Messages = NULL;
      Form = NULL;
    }
    return !EFI_ERROR(Status);
  }
  VOID Show() const { ShowDriverHealthMessages(Messages); }
};

EFI_STATUS RepairNode(const DRIVER_HEALTH_NODE *Node) {
  EFI_DRIVER_HEALTH_PROTOCOL *Instance = gDriverHealth.HealthDriverInstance;
  return Instance->Repair(Instance, Node->ControllerHandle, Node->ChildHandle, NULL);
}

// The control leads to the first page of the driver's form from now on,
// with the control's page as that page's parent.
VOID LinkToDriverForm(CONTROL_INFO *Control, EFI_HII_HANDLE Form) {
  if (Control == NULL || Form == NULL) return;
  PAGE_INFO *Page = NULL;
  for (UINT32 Index = 0; !EFI_ERROR(GetPageInfo(Index, &Page)); Index++) {
    if (Page->HiiHandle != (UINT64)(UINTN)Form) continue;
    Control->DestinationPage = (UINT16)Index;
    Page->Flags &= ~(UINT32)PAGE_FLAG_DYNAMIC_TOP;
    Page->ParentPageIndex = Control->PageIndex;
    return;
  }
}

// Asks the user with an Ok/Cancel box; TRUE for Ok.
BOOLEAN ConfirmWithUser(POST_SERVICES_PROTOCOL *Post, UINT16 TextId) {
  PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, STR_DRIVER_HEALTH_TITLE, NULL));
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, TextId, NULL));
  // Without its question the box would ask nothing; nothing happens then.
  if (!Text) return FALSE;
  UINT8 Choice = 0xFF;
  EFI_STATUS Status =
      Post->PostShowMessageBox(Title ? Title.Get() : (CHAR16 *)u"", Text, MESSAGE_BOX_OK_CANCEL, &Choice);
  return !EFI_ERROR(Status) && Choice == 0;
}

// Healthy and Repair Required: the messages of the new state; a new state of
// Configuration Required with a form makes the control a link to that form.
VOID AfterQuery(CONTROL_INFO *Control, const HealthQuery &Query) {
  Query.Show();
  if (Query.State == EfiDriverHealthStatusConfigurationRequired) LinkToDriverForm(Control, Query.Form);
}

VOID OnHealthy(CONTROL_INFO *Control, DRIVER_HEALTH_NODE *Node, POST_SERVICES_PROTOCOL *) {
  HealthQuery Query;
  if (Query.Run(Node)) AfterQuery(Control, Query);
}

VOID OnRepairRequired(CONTROL_INFO *Control, DRIVER_HEALTH_NODE *Node, POST_SERVICES_PROTOCOL *) {
  if (EFI_ERROR(RepairNode(Node))) return;
  HealthQuery Query;
  if (Query.Run(Node)) AfterQuery(Control, Query);
}

VOID OnConfigurationRequired(CONTROL_INFO *Control, DRIVER_HEALTH_NODE *Node, POST_SERVICES_PROTOCOL *) {
  HealthQuery Query;
  if (!Query.Run(Node) || Query.Form == NULL) return;
  Query.Show();
  LinkToDriverForm(Control, Query.Form);
}

VOID OnFailed(CONTROL_INFO *, DRIVER_HEALTH_NODE *Node, POST_SERVICES_PROTOCOL *) {
  HealthQuery Query;
  if (Query.Run(Node)) Query.Show();
}

VOID OnReconnectRequired(CONTROL_INFO *, DRIVER_HEALTH_NODE *Node, POST_SERVICES_PROTOCOL *Post) {
  if (!ConfirmWithUser(Post, STR_DRIVER_HEALTH_RECONNECT)) return;
  EFI_HANDLE Controller = Node->ControllerHandle;
  LOG_IF_FAILED(Bs()->DisconnectController(Controller, NULL, NULL));
  LOG_IF_FAILED(Bs()->ConnectController(Controller, NULL, NULL, TRUE));
}

VOID OnRebootRequired(CONTROL_INFO *, DRIVER_HEALTH_NODE *, POST_SERVICES_PROTOCOL *Post) {
  if (!ConfirmWithUser(Post, STR_DRIVER_HEALTH_REBOOT)) return;
  // The repairs that were waiting are done before the machine goes down.
  for (DRIVER_HEALTH_NODE *Other = gDriverHealth.NodeList; Other != NULL; Other = Other->Next)
    if (Other->HealthState == EfiDriverHealthStatusRepairRequired) RepairNode(Other);
  FreeDriverHealthNodes();
  Rt()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, NULL);
}

typedef VOID (*REPAIR_HANDLER)(CONTROL_INFO *Control, DRIVER_HEALTH_NODE *Node, POST_SERVICES_PROTOCOL *Post);

// By recorded health state.
const REPAIR_HANDLER kRepairHandlers[HEALTH_STATE_COUNT] = {
    OnHealthy, OnRepairRequired, OnConfigurationRequired, OnFailed, OnReconnectRequired, OnRebootRequired,
};

}  // namespace

VOID EFIAPI RepairDriverHealth(CONTROL_INFO *Control, UINT16 N) {
  // 1. The POST services show the boxes.
  POST_SERVICES_PROTOCOL *Post = PostServices();
  if (Post == NULL) return;
  // 2. The node; a number past the list does nothing.
  DRIVER_HEALTH_NODE *Node = GetDriverHealthNode(N);
  if (Node == NULL || gDriverHealth.HealthDriverInstance == NULL) return;
  // 3-8. By the state recorded when the node was read; a state a driver
  // made up has no action.
  if (Node->HealthState >= HEALTH_STATE_COUNT) {
    DebugLog(DEBUG_WARN, "Driver health: no action for state %d\n", Node->HealthState);
    return;
  }
  kRepairHandlers[Node->HealthState](Control, Node, Post);
}

namespace {

// The agents an opener-chain walk has entered, so that each is walked once.
struct ChainWalk {
  EFI_HANDLE Seen[OPENER_CHAIN_MAX_HANDLES];
  UINTN Count = 0;

  // FALSE when the handle was walked before or there is no room to note it.
  BOOLEAN Enter(EFI_HANDLE Handle) {
    for (UINTN K = 0; K < Count; K++)
      if (Seen[K] == Handle) return FALSE;
    if (Count == OPENER_CHAIN_MAX_HANDLES) return FALSE;
    Seen[Count++] = Handle;
    return TRUE;
  }
};

BOOLEAN IsDriverOpen(UINT32 Attributes) {
  return (Attributes & (EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)) != 0;
}

BOOLEAN WalkOpenerChain(EFI_HANDLE Handle, EFI_HANDLE Target, ChainWalk *Walk);

// Whether an entry of Handle's open information leads to Target.
BOOLEAN EntryLeadsTo(const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry, EFI_HANDLE Target, ChainWalk *Walk) {
  if (IsDriverOpen(Entry.Attributes)) return Entry.AgentHandle == Target || Entry.ControllerHandle == Target;
  return WalkOpenerChain(Entry.AgentHandle, Target, Walk);
}

BOOLEAN WalkOpenerChain(EFI_HANDLE Handle, EFI_HANDLE Target, ChainWalk *Walk) {
  if (Handle == NULL || !Walk->Enter(Handle)) return FALSE;
  PoolPtr<EFI_GUID *> Protocols;
  UINTN ProtocolCount = 0;
  if (EFI_ERROR(Bs()->ProtocolsPerHandle(Handle, (EFI_GUID ***)Protocols.Out(), &ProtocolCount))) return FALSE;
  BOOLEAN Found = FALSE;
  for (UINTN P = 0; P < ProtocolCount && !Found; P++) {
    PoolPtr<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> Entries;
    UINTN EntryCount = 0;
    if (EFI_ERROR(Bs()->OpenProtocolInformation(Handle, Protocols[P],
                                                (EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **)Entries.Out(), &EntryCount)))
      continue;
    for (UINTN E = 0; E < EntryCount && !Found; E++) Found = EntryLeadsTo(Entries[E], Target, Walk);
  }
  return Found;
}

}  // namespace

BOOLEAN EFIAPI IsHandleInOpenerChain(EFI_HANDLE Handle, EFI_HANDLE Target) {
  ChainWalk Walk;
  return WalkOpenerChain(Handle, Target, &Walk);
}

BOOLEAN EFIAPI IsManagedByDriverHealth(EFI_HANDLE Controller) {
  HandleBuffer Drivers;
  if (EFI_ERROR(LocateHandles(ByProtocol, &gDriverHealthGuid, &Drivers))) return FALSE;
  // One walk for every chain: the target is the same, so an agent walked once
  // gives no new answer.
  ChainWalk Walk;
  for (UINTN K = 0; K < Drivers.Count; K++) {
    EFI_HANDLE H = Drivers.Handles[K];
    PoolPtr<EFI_GUID *> Protocols;
    UINTN ProtocolCount = 0;
    if (EFI_ERROR(Bs()->ProtocolsPerHandle(H, (EFI_GUID ***)Protocols.Out(), &ProtocolCount))) return FALSE;
    for (UINTN P = 0; P < ProtocolCount; P++) {
      PoolPtr<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> Entries;
      UINTN EntryCount = 0;
      if (EFI_ERROR(Bs()->OpenProtocolInformation(H, Protocols[P],
                                                  (EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **)Entries.Out(), &EntryCount)))
        continue;
      for (UINTN E = 0; E < EntryCount; E++) {
        const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry = Entries[E];
        if (!IsDriverOpen(Entry.Attributes)) continue;
        if (Controller == Entry.AgentHandle || Controller == Entry.ControllerHandle ||
            WalkOpenerChain(Entry.AgentHandle, Controller, &Walk))
          return TRUE;
      }
    }
  }
  return FALSE;
}

EFI_STATUS EFIAPI RepairControllerHealth(EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  if (DevicePath == NULL) return EFI_INVALID_PARAMETER;
  // 1. The device.
  EFI_DEVICE_PATH_PROTOCOL *Remaining = DevicePath;
  EFI_HANDLE Handle = NULL;
  EFI_STATUS Status = Bs()->LocateDevicePath(&gDevicePathGuid, &Remaining, &Handle);
  if (EFI_ERROR(Status)) return Status;
  // 2-3. Its driver health.
  if (!IsManagedByDriverHealth(Handle)) return EFI_UNSUPPORTED;
  VOID *Interface = NULL;
  Status = Bs()->HandleProtocol(Handle, &gDriverHealthGuid, &Interface);
  if (EFI_ERROR(Status)) return Status;
  auto *Instance = (EFI_DRIVER_HEALTH_PROTOCOL *)Interface;
  // 4. Its state.
  EFI_DRIVER_HEALTH_STATUS State;
  EFI_HII_HANDLE Form = NULL;
  Status = Instance->GetHealthStatus(Instance, Handle, NULL, &State, NULL, &Form);
  if (EFI_ERROR(Status)) return Status;
  // 5. A form browser must be there for the forms a repair may need.
  VOID *Browser = NULL;
  Status = Bs()->LocateProtocol(&gFormBrowser2Guid, NULL, &Browser);
  if (EFI_ERROR(Status)) return Status;
  // 6. Repair.
  if (State == EfiDriverHealthStatusRepairRequired && EFI_ERROR(Instance->Repair(Instance, Handle, NULL, NULL)))
    return EFI_UNSUPPORTED;
  // 7. Healthy now?
  Status = Instance->GetHealthStatus(Instance, Handle, NULL, &State, NULL, &Form);
  if (EFI_ERROR(Status) || State != EfiDriverHealthStatusHealthy) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

namespace {

// The name a driver gives the controller (or its child): Component Name 2 in
// en-US, then en; then Component Name in eng.
BOOLEAN NameFromDriver(EFI_HANDLE Driver, EFI_HANDLE Controller, EFI_HANDLE Child, CHAR16 **Name) {
  CHAR16 *Found = NULL;
  if (EFI_COMPONENT_NAME2_PROTOCOL *Names = ComponentName2Of(Driver)) {
    if (EFI_ERROR(Names->GetControllerName(Names, Controller, Child, gLanguageEnUs, &Found))) Found = NULL;
    if (Found == NULL && EFI_ERROR(Names->GetControllerName(Names, Controller, Child, gLanguageEn, &Found)))
      Found = NULL;
  }
  VOID *Interface = NULL;
  if (Found == NULL && Driver != NULL &&
      !EFI_ERROR(Bs()->HandleProtocol(Driver, &gComponentNameGuid, &Interface)) && Interface != NULL) {
    auto *Names = (EFI_COMPONENT_NAME_PROTOCOL *)Interface;
    if (EFI_ERROR(Names->GetControllerName(Names, Controller, Child, gLanguageEng, &Found))) Found = NULL;
  }
  if (Found == NULL) return FALSE;
  *Name = Found;
  return TRUE;
}

BOOLEAN SameGuid(const EFI_GUID *A, const EFI_GUID *B) { return CompareMem(A, B, sizeof(EFI_GUID)) == 0; }

}  // namespace

BOOLEAN EFIAPI GetControllerName(EFI_HANDLE Controller, EFI_HANDLE ChildHandle, CHAR16 **Name, BOOLEAN *ChildFound) {
  if (Name == NULL) return FALSE;
  // 1. The controller's protocols.
  PoolPtr<EFI_GUID *> Protocols;
  UINTN ProtocolCount = 0;
  if (Controller == NULL) return FALSE;
  if (EFI_ERROR(Bs()->ProtocolsPerHandle(Controller, (EFI_GUID ***)Protocols.Out(), &ProtocolCount))) return FALSE;
  // 2. Not met yet.
  if (ChildFound != NULL) *ChildFound = FALSE;
  // 3. The drivers that opened them, for the controller or for the child.
  UINT32 Wanted = ChildHandle != NULL ? EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER : EFI_OPEN_PROTOCOL_BY_DRIVER;
  BOOLEAN Found = FALSE;
  for (UINTN P = 0; P < ProtocolCount && !Found; P++) {
    if (SameGuid(Protocols[P], &gDiskIoGuid)) continue;
    PoolPtr<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> Entries;
    UINTN EntryCount = 0;
    if (EFI_ERROR(Bs()->OpenProtocolInformation(Controller, Protocols[P],
                                                (EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **)Entries.Out(), &EntryCount)))
      continue;
    for (UINTN E = 0; E < EntryCount && !Found; E++) {
      const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry = Entries[E];
      if (Entry.Attributes != Wanted) continue;
      if (ChildHandle != NULL) {
        if (Entry.ControllerHandle != ChildHandle) continue;
        if (ChildFound != NULL) *ChildFound = TRUE;
      }
      Found = NameFromDriver(Entry.AgentHandle, Controller, ChildHandle, Name);
    }
  }
  // 4. The buffers go with their owners.
  return Found;
}

VOID EFIAPI ResetDriverHealthState(VOID) {
  FreeDriverHealthNodes();
  FreePool(gDriverHealth.MenuText);
  FreePool(gDriverHealth.NodeText);
  gDriverHealth = DriverHealthState{};
}

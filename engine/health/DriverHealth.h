// Driver health: the drivers that publish the Driver Health protocol, the
// controllers each one reports on, the prompt texts of the setup lines that
// stand for them, and the actions behind those lines (messages, repair, the
// driver's configuration form, reconnect, reboot). Two services for the boot
// side: a repair before an image is loaded again, and controller names.
//
// One driver is current at a time: the one whose controller list was built
// last. Node texts and repairs always use it.
#pragma once
#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/protocols/DriverHealth.h"

// The variable that holds the node count of the current driver.
#define DRIVER_HEALTH_COUNT_VARIABLE_NAME u"DrvHealthCtrlCnt"
#define DRIVER_HEALTH_COUNT_VARIABLE_ATTRIBUTES EFI_VARIABLE_BOOTSERVICE_ACCESS

// The driver's own strings used here.
#define STR_DRIVER_HEALTH_TITLE 123
#define STR_DRIVER_HEALTH_RECONNECT 124
#define STR_DRIVER_HEALTH_REBOOT 125

// At most this many records of a message list are shown.
#define DRIVER_HEALTH_MAX_MESSAGES 15

// The prompt texts of the states 0 to 5, 22 characters and the terminator at most.
#define HEALTH_STATE_COUNT 6
#define HEALTH_STATE_TEXT_CHARS 23
extern const CHAR16 HealthStateTexts[HEALTH_STATE_COUNT][HEALTH_STATE_TEXT_CHARS];

// The fall-back names, in buffers of these many characters.
#define DRIVER_AT_HANDLE_CHARS 30
#define CONTROLLER_CHILD_CHARS 50
// A language tag taken from a driver's list, terminator included.
#define DRIVER_HEALTH_LANGUAGE_CHARS 264

// How many agents the opener chain walk looks at; agents past this are not
// followed, so a cycle among agents or a very wide tree ends the walk.
#define OPENER_CHAIN_MAX_HANDLES 64

// One controller (ChildHandle NULL) or child of the current driver.
struct DRIVER_HEALTH_NODE {
  EFI_HANDLE ControllerHandle;
  EFI_HANDLE ChildHandle;
  UINT32 HealthState;  // as last read
  DRIVER_HEALTH_NODE *Next;
};

struct DriverHealthState {
  DRIVER_HEALTH_NODE *NodeList;  // in order of discovery
  DRIVER_HEALTH_NODE *NodeTail;  // the last node appended, NULL with the list empty
  EFI_HANDLE HealthDriverHandle;
  EFI_DRIVER_HEALTH_PROTOCOL *HealthDriverInstance;
  POST_SERVICES_PROTOCOL *PostServices;  // kept once found
  // The last texts the two prompt builders returned; each is freed by the
  // next call of its builder.
  CHAR16 *MenuText;
  CHAR16 *NodeText;
};
extern DriverHealthState gDriverHealth;

// The text of a health state; "Unknown" for a value outside the table.
const CHAR16 *EFIAPI HealthStateText(UINT32 State);

// The prompt of driver N (counted over the handles that carry Driver Health):
// its name with its state, the name alone when the state cannot be read,
// "Driver At Handle %x" without a name or device path. NULL when there is no
// driver N. The text stays this module's and is valid until the next call.
CHAR16 *EFIAPI BuildDriverHealthMenu(UINT16 N);

// Makes driver N current with a new node list and writes the node count to
// DrvHealthCtrlCnt (0 when there is no driver N). The write's status.
EFI_STATUS EFIAPI SaveDriverHealthCount(UINT16 N);

// Appends a node for every controller, and every child of a controller, that
// driver N reports on; the number appended. 0 when there is no driver N, which
// then leaves the current driver as it was.
UINT16 EFIAPI BuildDriverHealthControllerList(UINT16 N);

// Appends a node; NULL when the pool is exhausted.
DRIVER_HEALTH_NODE *EFIAPI AddDriverHealthNode(EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle, UINT32 State);
// Node number N of the list, or NULL past its end.
DRIVER_HEALTH_NODE *EFIAPI GetDriverHealthNode(UINT16 N);
// Frees every node; the list is empty afterwards.
VOID EFIAPI FreeDriverHealthNodes(VOID);

// The prompt of a node: its controller name (or "Controller %x Child %x") and
// the state, read again now and kept in the node. NULL for a NULL node, a
// failed read or an exhausted pool. The text stays this module's and is
// valid until the next call.
CHAR16 *EFIAPI GetDriverHealthNodeText(DRIVER_HEALTH_NODE *Node);

// Shows the first DRIVER_HEALTH_MAX_MESSAGES strings of a message list in one
// box titled "Driver Health"; missing strings are skipped, and nothing is
// shown when none is left.
VOID EFIAPI ShowDriverHealthMessages(const EFI_DRIVER_HEALTH_HII_MESSAGE *MessageList);

// Acts on node number N by its recorded state: shows messages, repairs, turns
// Control into a link to the driver's configuration page, reconnects or
// reboots after asking. Nothing for a node number past the list.
VOID EFIAPI RepairDriverHealth(CONTROL_INFO *Control, UINT16 N);

// Whether Target opened, by driver or as a child, a protocol of Handle or of
// an agent reached from Handle's openers.
BOOLEAN EFIAPI IsHandleInOpenerChain(EFI_HANDLE Handle, EFI_HANDLE Target);
// Whether a driver-health driver manages Controller, directly or through the
// chain of its openers.
BOOLEAN EFIAPI IsManagedByDriverHealth(EFI_HANDLE Controller);

// Repairs the device of DevicePath when its driver health asks for it.
// EFI_SUCCESS when the device is healthy afterwards; EFI_UNSUPPORTED when no
// driver health manages it or it stays unhealthy; the failing lookup's status.
EFI_STATUS EFIAPI RepairControllerHealth(EFI_DEVICE_PATH_PROTOCOL *DevicePath);

// The name that a driver of Controller gives it (or gives ChildHandle, when
// one is given) through Component Name 2 ("en-US", then "en") or Component
// Name ("eng"). *Name is the driver's own string. *ChildFound, when given,
// says whether a driver opened Controller for that child.
BOOLEAN EFIAPI GetControllerName(EFI_HANDLE Controller, EFI_HANDLE ChildHandle, CHAR16 **Name, BOOLEAN *ChildFound);

// Frees the list and the kept texts and forgets the current driver and the
// POST services (for a new machine).
VOID EFIAPI ResetDriverHealthState(VOID);

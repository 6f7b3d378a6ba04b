// What the simulator's tools reach in the copy of the driver that a boot
// loaded: one table of the driver's routines and data behind a signature, a
// version and a size. Each member has the very type of what it points at, so
// a routine whose signature changes no longer compiles into the table, and a
// tool built against another layout of the table refuses the driver instead
// of calling into it. Only the simulator's driver carries the table; the
// driver built for real firmware has none.
#pragma once
#include "boot/BootMenu.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/LegacyOrder.h"
#include "boot/OptionDeletion.h"
#include "boot/PlatformQueries.h"
#include "driver/Startup.h"
#include "engine/blob/SetupData.h"
#include "engine/browser/FormBrowser.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/health/DriverHealth.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/Defaults.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"

#define DRIVER_LINK_SIGNATURE 0x4B4E494C30303958ULL  // "X900LINK"
// One more whenever a member is added, removed or moved.
#define DRIVER_LINK_VERSION 4

struct DRIVER_LINK_TABLE {
  UINT64 Signature;
  UINT32 Version;
  UINT32 Size;  // sizeof (DRIVER_LINK_TABLE) as the driver was built

  // The modules' state that the tools read or set.
  SetupDataState *SetupData;
  VariableStoreState *VariableStore;
  DriverHealthState *DriverHealth;
  HandshakeState *Handshake;
  HandshakeLinks *HandshakeSlots;
  FormBrowserLinks *FormBrowserSlots;
  // The graphical setup's state: the page shown and the Advanced Mode page.
  NavigationState *Navigation;
  NodeWidgetsState *NodeWidgets;
  AdvancedModeState *AdvancedMode;
  BootMenuState *BootMenu;

  // The routines the tools call.
  decltype(&::ParseAllFormsets) ParseAllFormsets;
  decltype(&::InvokeCallbacksForAllControls) InvokeCallbacksForAllControls;
  decltype(&::InitSetupDefaults) InitSetupDefaults;
  decltype(&::InitVariableCache) InitVariableCache;
  decltype(&::SetupDriverCleanup) SetupDriverCleanup;
  decltype(&::OnNodeEvent) OnNodeEvent;
  decltype(&::ScriptedValueChange) ScriptedValueChange;
  decltype(&::GetPageInfo) GetPageInfo;
  decltype(&::GetPageControl) GetPageControl;
  decltype(&::GetVariableValue) GetVariableValue;
  decltype(&::BuildDriverHealthMenu) BuildDriverHealthMenu;
  decltype(&::SaveDriverHealthCount) SaveDriverHealthCount;
  decltype(&::GetDriverHealthNode) GetDriverHealthNode;
  decltype(&::GetDriverHealthNodeText) GetDriverHealthNodeText;
  decltype(&::RepairDriverHealth) RepairDriverHealth;
  // The boot side as the front end's boot pages and menus will reach it.
  decltype(&::SetVariableValue) SetVariableValue;
  decltype(&::SaveAllVariables) SaveAllVariables;
  decltype(&::BuiltBootOptionList) BootOptionList;
  decltype(&::SelectLegacyBootGroup) SelectLegacyBootGroup;
  decltype(&::CurrentLegacyGroup) CurrentLegacyGroup;
  decltype(&::UpdateBootOptionNames) UpdateBootOptionNames;
  decltype(&::DeleteBootOption) DeleteBootOption;
  decltype(&::PrepareBootMenuList) PrepareBootMenuList;
  decltype(&::BootChosenEntryThenOthers) BootChosenEntryThenOthers;
  decltype(&::TextBootMenu) TextBootMenu;
  decltype(&::InvokeHook) InvokeHook;
  decltype(&::SelectHookTable) SelectHookTable;
  // Tears down a graphical setup that a boot's end left open, while the
  // machine's memory is still there: on a board that memory goes with the
  // power, but the simulator keeps the 2D library (and its font caches) in
  // its process from one boot to the next.
  decltype(&::ResetGraphicalSetupState) ReleaseGraphicalSetup;
};

// The name the driver exports its table's getter under.
#define DRIVER_LINK_TABLE_SYMBOL "DriverLinkTable"
typedef const DRIVER_LINK_TABLE *(*DRIVER_LINK_TABLE_GETTER)(void);
extern "C" const DRIVER_LINK_TABLE *DriverLinkTable(void);

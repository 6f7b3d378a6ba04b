// The simulator's driver's link table.
#include "driver/host/LinkTable.h"

namespace {

const DRIVER_LINK_TABLE kLinkTable = {
    .Signature = DRIVER_LINK_SIGNATURE,
    .Version = DRIVER_LINK_VERSION,
    .Size = sizeof(DRIVER_LINK_TABLE),
    .SetupData = &gSetupData,
    .VariableStore = &gVariableStore,
    .DriverHealth = &gDriverHealth,
    .Handshake = &gHandshake,
    .HandshakeSlots = &gHandshakeLinks,
    .FormBrowserSlots = &gFormBrowserLinks,
    .Navigation = &gNavigation,
    .NodeWidgets = &gNodeWidgets,
    .AdvancedMode = &gAdvancedMode,
    .BootMenu = &gBootMenu,
    .ParseAllFormsets = ParseAllFormsets,
    .InvokeCallbacksForAllControls = InvokeCallbacksForAllControls,
    .InitSetupDefaults = InitSetupDefaults,
    .InitVariableCache = InitVariableCache,
    .SetupDriverCleanup = SetupDriverCleanup,
    .OnNodeEvent = OnNodeEvent,
    .ScriptedValueChange = ScriptedValueChange,
    .GetPageInfo = GetPageInfo,
    .GetPageControl = GetPageControl,
    .GetVariableValue = GetVariableValue,
    .BuildDriverHealthMenu = BuildDriverHealthMenu,
    .SaveDriverHealthCount = SaveDriverHealthCount,
    .GetDriverHealthNode = GetDriverHealthNode,
    .GetDriverHealthNodeText = GetDriverHealthNodeText,
    .RepairDriverHealth = RepairDriverHealth,
    .SetVariableValue = SetVariableValue,
    .SaveAllVariables = SaveAllVariables,
    .BootOptionList = BuiltBootOptionList,
    .SelectLegacyBootGroup = SelectLegacyBootGroup,
    .CurrentLegacyGroup = CurrentLegacyGroup,
    .UpdateBootOptionNames = UpdateBootOptionNames,
    .DeleteBootOption = DeleteBootOption,
    .PrepareBootMenuList = PrepareBootMenuList,
    .BootChosenEntryThenOthers = BootChosenEntryThenOthers,
    .TextBootMenu = TextBootMenu,
    .InvokeHook = InvokeHook,
    .SelectHookTable = SelectHookTable,
    .ReleaseGraphicalSetup = ResetGraphicalSetupState,
};

}  // namespace

extern "C" const DRIVER_LINK_TABLE *DriverLinkTable(void) { return &kLinkTable; }

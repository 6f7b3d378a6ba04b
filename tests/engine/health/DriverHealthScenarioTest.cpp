// A driver that needs repair, whose repair leaves it needing configuration,
// and a controller that needs a reboot: the setup lines from the first
// prompt to the reset.
#include "HealthFixture.h"
#include "core/Machine.h"
#include "core/Runtime.h"

namespace healthtest {
namespace {

class HealthScenarioTest : public HealthTest {};

TEST_F(HealthScenarioTest, RepairThenConfigurationLinkThenReboot) {
  EFI_HII_HANDLE Form = AddFormPackages();
  ASSERT_NE(Form, nullptr);
  host::DemoDriverHealth Demo = host::InstallDemoDriverHealth(Form, Messages, 9);
  ASSERT_NE(Demo.Driver->Handle(), nullptr);

  // The drivers page: one kind-16 line.
  EXPECT_EQ(Text(BuildDriverHealthMenu(0)), u"Sample Health Driver     Healthy");
  EXPECT_EQ(BuildDriverHealthMenu(1), nullptr);

  // Choosing the driver: its controllers page of kind-17 lines.
  ASSERT_EQ(SaveDriverHealthCount(0), EFI_SUCCESS);
  UINT64 Count = 0;
  UINTN Size = sizeof(Count);
  EFI_GUID CountGuid = DRIVER_HEALTH_COUNT_VARIABLE_GUID;
  ASSERT_EQ(M.RuntimeServices()->GetVariable((CHAR16 *)DRIVER_HEALTH_COUNT_VARIABLE_NAME, &CountGuid, nullptr, &Size,
                                             &Count),
            EFI_SUCCESS);
  EXPECT_EQ(Count, 2u);
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(0))), u"Sample Controller     Repair Required");
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(1))), u"Sample Reboot Controller     Reboot Required");

  // Page 0 holds the line; page 2 is the driver's form.
  HandPages Pages({(EFI_HII_HANDLE)(uintptr_t)0x11, (EFI_HII_HANDLE)(uintptr_t)0x22, Form});
  CONTROL_INFO *Line = Pages.Control();
  RepairDriverHealth(Line, 0);
  EXPECT_EQ(Line->DestinationPage, 2);
  EXPECT_EQ(Pages.Page(2)->ParentPageIndex, 0);
  EXPECT_EQ(Pages.Page(2)->Flags & PAGE_FLAG_DYNAMIC_TOP, 0u);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Message, u"Message 9\n");
  EXPECT_EQ(Text(GetDriverHealthNodeText(GetDriverHealthNode(0))), u"Sample Controller     Configuration Required");

  // The reboot line asks, then resets the machine.
  try {
    RepairDriverHealth(Line, 1);
    ADD_FAILURE() << "no reset";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Reset);
  }
  EXPECT_EQ(host::LastReset().Type, EfiResetCold);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Message, u"Proceed with Sytem Reboot");
  EXPECT_EQ(gDriverHealth.NodeList, nullptr);
}

}  // namespace
}  // namespace healthtest

// The setup prompt of the boot-logo hook reaches the console output.
#include <string>

#include "BootFixture.h"
#include "boot/BoardHooks.h"

namespace {

using PostPromptTest = BootTest;

TEST_F(PostPromptTest, TheSetupPromptIsWrittenThroughConOut) {
  ShowBootLogoAndPrompt();  // no console at all: nothing happens
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  ShowBootLogoAndPrompt();
  std::string Screen;
  for (uint32_t Row = 0; Row < host::TextRows(); Row++) Screen += host::TextRowUtf8(Row) + "\n";
  EXPECT_NE(Screen.find("Please press DEL or F2 to enter UEFI BIOS setting"), std::string::npos) << Screen;
}

}  // namespace

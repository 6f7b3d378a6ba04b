// Handshakes over and over on one machine, with the consoles connected: the
// first builds what stays resident, every later one gives back all it takes.
#include <string>
#include <vector>

#include "BlobBuilder.h"
#include "BootFixture.h"
#include "BootTestOptions.h"
#include "EngineBlob.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "console/Keyboard.h"
#include "engine/store/VariableStore.h"

namespace {

EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
const EFI_GUID kSetupGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
int gStarts;

// The live blocks allocated after the mark, by site, for a failure message.
std::string BlocksSince(uint64_t Mark) {
  std::string Out;
  for (const host::PoolLeak &L : host::PoolLeaks())
    if (L.Sequence > Mark)
      Out += "  " + std::to_string(L.Size) + " bytes at " + host::PoolSiteName(L.Site) + "\n";
  return Out;
}

class HandshakeMemoryTest : public BootTest {
 protected:
  HandshakeMemoryTest() {
    ResetHandshakeState();
    gStarts = 0;
    EXPECT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
    EXPECT_NE(host::InstallDisplay(), nullptr);
    EXPECT_NE(host::InstallConsoleControl(), nullptr);
    EXPECT_NE(host::InstallTextConsole(), nullptr);
    EXPECT_NE(host::InstallKeyboard(), nullptr);
    // The fixed variables a board's blob names, index 2 the boot timeout.
    blobtool::BlobSpec S;
    S.Variables = {{kSetupGuid, u"Setup", 7, 1, 0x1000, 456}, {kGlobal, u"PlatformLang"}, {kGlobal, u"Timeout", 7, 0, 0, 2}};
    EXPECT_EQ(blobtool::InstallEngineBlob(blobtool::BuildBlob(S)), EFI_SUCCESS);
    EXPECT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
    std::vector<uint8_t> Order;
    // Applications that return at once: the handshake goes on to the next.
    for (uint16_t I = 0; I < 3; I++) {
      EXPECT_TRUE(AddApplicationOption(I, "memory-os-" + std::to_string(I), [](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
        gStarts++;
        return EFI_SUCCESS;
      }));
      Put16(Order, I);
    }
    Set(u"BootOrder", Order);
    Set(u"Timeout", {1, 0});
  }
  ~HandshakeMemoryTest() override {
    FreeBootOptions();
    ResetHandshakeState();
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
  }
  void Set(const char16_t *Name, const std::vector<uint8_t> &Data) {
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name, &kGlobal, 7, Data.size(), (VOID *)Data.data()),
              EFI_SUCCESS);
  }
};

TEST_F(HandshakeMemoryTest, RepeatedHandshakesLeaveThePoolAsTheFirstLeftIt) {
  RunPostHandshake();
  ASSERT_GE(gStarts, 1) << "the handshake booted nothing";
  ASSERT_EQ(gHandshake.Depth, 0u);
  host::PoolStats First = host::GetPoolStats();
  uint64_t Mark = host::PoolLeaks().empty() ? 0 : host::PoolLeaks().back().Sequence;
  for (int I = 0; I < 10; I++) {
    int Starts = gStarts;
    RunPostHandshake();
    ASSERT_GT(gStarts, Starts) << "handshake " << I + 2 << " booted nothing";
  }
  host::PoolStats After = host::GetPoolStats();
  EXPECT_EQ(After.BytesInUse, First.BytesInUse) << BlocksSince(Mark);
  EXPECT_EQ(After.LiveBlocks, First.LiveBlocks) << BlocksSince(Mark);
  EXPECT_EQ(After.PagesInUse, First.PagesInUse);
}

}  // namespace

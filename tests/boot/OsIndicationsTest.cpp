// Driver start's board handler: the POST message area of the 80 x 24 text
// console and the operating system's request to boot into setup.
#include <optional>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "boot/BoardHooks.h"
#include "core/Variables.h"

namespace {

using Bytes = std::vector<uint8_t>;
const EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
const EFI_GUID kBootFlowGuid = BOOT_FLOW_VARIABLE_GUID;

std::optional<Bytes> Read(const std::u16string &Name, const EFI_GUID &Guid, UINT32 *Attributes = nullptr) {
  Bytes Data;
  if (!host::HostGetVariable(Name, Guid, &Data, Attributes)) return std::nullopt;
  return Data;
}

Bytes U64(uint64_t V) {
  Bytes B(8);
  for (int I = 0; I < 8; I++) B[I] = uint8_t(V >> (8 * I));
  return B;
}

using OsIndicationsTest = BootTest;

TEST_F(OsIndicationsTest, TheBootToSetupBitBecomesTheSetupFlowAndIsCleared) {
  struct Case {
    const char *What;
    std::optional<Bytes> Before;
    UINT32 Attributes;
    std::optional<Bytes> After;  // OsIndications afterwards
    UINT32 AttributesAfter;
    bool SetupFlow;
  } Cases[] = {
      {"absent: created empty", std::nullopt, 0, U64(0), 7, false},
      {"bit 0 with others", U64(0x8000000000000005ULL), 3, U64(0x8000000000000004ULL), 3, true},
      {"bit 0 alone", U64(1), 7, U64(0), 7, true},
      {"bit 0 clear", U64(6), 7, U64(6), 7, false},
      {"one byte, bit 0 set: its size is kept", Bytes{0x03}, 7, Bytes{0x02}, 7, true},
      {"longer than eight bytes: not this request", Bytes(16, 0xFF), 7, Bytes(16, 0xFF), 7, false},
  };
  for (const Case &C : Cases) {
    host::HostDeleteVariable(u"OsIndications", kGlobal);
    host::HostDeleteVariable(u"BootFlow", kBootFlowGuid);
    if (C.Before) ASSERT_EQ(host::HostSetVariable(u"OsIndications", kGlobal, C.Attributes, *C.Before), EFI_SUCCESS);
    EXPECT_EQ(HandleOsIndications(), EFI_SUCCESS) << C.What;
    UINT32 Attributes = 0;
    EXPECT_EQ(Read(u"OsIndications", kGlobal, &Attributes), C.After) << C.What;
    EXPECT_EQ(Attributes, C.AttributesAfter) << C.What;
    UINT32 FlowAttributes = 0;
    std::optional<Bytes> Flow = Read(u"BootFlow", kBootFlowGuid, &FlowAttributes);
    if (C.SetupFlow) {
      EXPECT_EQ(Flow, (Bytes{4, 0, 0, 0})) << C.What;
      EXPECT_EQ(FlowAttributes, (UINT32)EFI_VARIABLE_BOOTSERVICE_ACCESS) << C.What;
    } else {
      EXPECT_FALSE(Flow.has_value()) << C.What;
    }
    UINT32 SupportedAttributes = 0;
    EXPECT_EQ(Read(u"OsIndicationsSupported", kGlobal, &SupportedAttributes), U64(1)) << C.What;
    EXPECT_EQ(SupportedAttributes, (UINT32)(EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS));
  }
}

TEST_F(OsIndicationsTest, DriverStartPutsThePostMessageAreaToTheTextConsolesSize) {
  gPostMessage = {3, 31, 2, 100, 7, 9, 0x1F, TRUE};
  host::HostSetVariable(u"OsIndications", kGlobal, 7, U64(1));
  ResetPostScreenState();
  const PostMessageState &P = gPostMessage;
  EXPECT_EQ(P.PostMessageTop, 0);
  EXPECT_EQ(P.PostMessageBottom, 24);
  EXPECT_EQ(P.PostMessageLeft, 0);
  EXPECT_EQ(P.PostMessageRight, 80);
  EXPECT_EQ(P.PostCursorRow, 0);
  EXPECT_EQ(P.PostCursorColumn, 0);
  // Then the request.
  EXPECT_EQ(Read(u"BootFlow", kBootFlowGuid), (Bytes{4, 0, 0, 0}));
}

}  // namespace

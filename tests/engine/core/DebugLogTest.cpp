#include "engine/core/DebugLog.h"

#include <string>

#include "../EngineFixture.h"
#include "core/StatusCode.h"
#include "core/Trace.h"
#include "efi/protocols/StatusCode.h"

namespace {

// The status-code records can outlive a machine, so tests look at what they add.
class DebugLogTest : public EngineTest {
 protected:
  size_t Base = host::StatusCodes().size();
  const host::StatusCodeRecord &Record(size_t I) { return host::StatusCodes()[Base + I]; }
  size_t Added() { return host::StatusCodes().size() - Base; }
};

// A call whose status nobody acts on: only a failure is logged, with the
// calling function and the call as written.
EFI_STATUS EFIAPI Returns(EFI_STATUS Status) { return Status; }

TEST_F(DebugLogTest, AStatusNobodyActsOnIsLoggedOnlyWhenItIsAFailure) {
  host::InstallStatusCodeProtocol();
  struct Case {
    EFI_STATUS Status;
    const char *Line;  // nullptr: nothing logged
  } Cases[] = {
      {EFI_SUCCESS, nullptr},
      {EFI_WARN_UNKNOWN_GLYPH, nullptr},
      {EFI_NOT_FOUND, "TestBody: Returns(C.Status): Not Found"},
      {EFI_DEVICE_ERROR, "TestBody: Returns(C.Status): Device Error"},
  };
  for (const Case &C : Cases) {
    size_t Before = Added();
    LOG_IF_FAILED(Returns(C.Status));
    if (C.Line == nullptr) {
      EXPECT_EQ(Added(), Before) << C.Status;
      continue;
    }
    ASSERT_EQ(Added(), Before + 1) << C.Line;
    EXPECT_EQ(Record(Before).Text, C.Line);
  }
}

TEST_F(DebugLogTest, NothingIsLoggedWithoutTheStatusCodeProtocol) {
  EXPECT_EQ(DebugLog(DEBUG_ERROR, "lost %r\n", EFI_NOT_FOUND), EFI_NOT_FOUND);
  EXPECT_EQ(Added(), 0u);
  EXPECT_TRUE(host::TraceLinesOfKind("status").empty());
}

TEST_F(DebugLogTest, ALineBecomesADebugStatusCodeWithItsText) {
  host::InstallStatusCodeProtocol();
  uint64_t Before = LiveBlocks();
  EXPECT_EQ(DebugLog(DEBUG_INFO, "Locate Handle Buffer support Ip4 Config = %r\n", EFI_NOT_FOUND), EFI_SUCCESS);
  ASSERT_EQ(Added(), 1u);
  const host::StatusCodeRecord &R = Record(0);
  EXPECT_EQ(R.Type, (UINT32)EFI_DEBUG_CODE);
  EXPECT_EQ(R.Value, DEBUG_STATUS_CODE_VALUE);
  EXPECT_EQ(R.Text, "Locate Handle Buffer support Ip4 Config = Not Found");
  EXPECT_EQ(LiveBlocks(), Before);
}

// What the protocol receives: the debug data type, the error level, then the
// terminated text, with sizes that cover exactly that.
EFI_STATUS EFIAPI CaptureReport(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, EFI_GUID *,
                                EFI_STATUS_CODE_DATA *Data);
struct Captured {
  UINT16 HeaderSize = 0, Size = 0;
  EFI_GUID Type{};
  UINT32 Level = 0;
  std::string Text;
} gCaptured;
EFI_STATUS EFIAPI CaptureReport(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, EFI_GUID *,
                                EFI_STATUS_CODE_DATA *Data) {
  gCaptured.HeaderSize = Data->HeaderSize;
  gCaptured.Size = Data->Size;
  gCaptured.Type = Data->Type;
  const UINT8 *Body = (const UINT8 *)Data + Data->HeaderSize;
  memcpy(&gCaptured.Level, Body, 4);
  gCaptured.Text.assign((const char *)Body + 4);
  return EFI_SUCCESS;
}

TEST_F(DebugLogTest, TheReportCarriesTheErrorLevelAndTheTerminatedText) {
  EFI_STATUS_CODE_PROTOCOL Protocol = {CaptureReport};
  EFI_GUID Guid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Protocol), EFI_SUCCESS);
  EXPECT_EQ(DebugLog(DEBUG_ERROR, "abc %d", 7), EFI_SUCCESS);
  EFI_GUID DebugType = EFI_STATUS_CODE_DATA_TYPE_DEBUG_GUID;
  EXPECT_EQ(gCaptured.HeaderSize, sizeof(EFI_STATUS_CODE_DATA));
  EXPECT_EQ(gCaptured.Size, 4 + 5 + 1);
  EXPECT_TRUE(gCaptured.Type == DebugType);
  EXPECT_EQ(gCaptured.Level, DEBUG_ERROR);
  EXPECT_EQ(gCaptured.Text, "abc 7");
  Bs->UninstallProtocolInterface(Handle, &Guid, &Protocol);
  EXPECT_EQ(DebugLog(DEBUG_ERROR, "gone"), EFI_NOT_FOUND);
}

TEST_F(DebugLogTest, AnOverlongLineEndsWithTheOverflowText) {
  host::InstallStatusCodeProtocol();
  const std::string Fits(DEBUG_BUFFER_SIZE - 1, 'a');
  const std::string TooLong(DEBUG_BUFFER_SIZE, 'b');
  DebugLog(DEBUG_INFO, "%a", Fits.c_str());
  DebugLog(DEBUG_INFO, "%a", TooLong.c_str());
  DebugLog(DEBUG_INFO, "%a%a", Fits.c_str(), Fits.c_str());
  ASSERT_EQ(Added(), 3u);
  EXPECT_EQ(Record(0).Text, Fits);  // exactly full: not cut

  const std::string Tail = DEBUG_OVERFLOW_TEXT;
  for (size_t I = 1; I < 3; I++) {
    const std::string &Text = Record(I).Text;
    EXPECT_EQ(Text.size(), DEBUG_BUFFER_SIZE - 1u);
    EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
    EXPECT_EQ(Text[0], I == 1 ? 'b' : 'a');
  }
}

}  // namespace

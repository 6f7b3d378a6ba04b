/*
 * Turns each status-code report into a record with its text pulled out, writes it as a "status"
 * trace line and appends it to the list that StatusCodes() hands back. ReportStatusCode gets no
 * context pointer, so the protocol structure and the records live in one static device that the
 * functions reach through Device(). A machine must be current before any of them runs, because
 * Device() asks it for its serial.
 */
#include "core/StatusCode.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/StatusCode.h"

namespace host {
namespace {

struct StatusCodeDevice {
  EFI_STATUS_CODE_PROTOCOL Protocol;
  std::vector<StatusCodeRecord> Records;
  uint64_t Owner = 0;
};

// Records belong to one machine: when the current serial differs from Owner, the list is emptied
// before anyone sees it. Protocol is left as it was.
StatusCodeDevice &Device() {
  static StatusCodeDevice D;
  if (D.Owner != Current().Serial()) {
    D.Records.clear();
    D.Owner = Current().Serial();
  }
  return D;
}

// Reads the text a report carries: a string record, or a debug record
// (error level, then the NUL-terminated ASCII text) as debug output uses.
std::string DataText(const EFI_STATUS_CODE_DATA *Data) {
  if (Data == nullptr || Data->HeaderSize < sizeof(EFI_STATUS_CODE_DATA)) return std::string();
  const EFI_GUID StringGuid = EFI_STATUS_CODE_DATA_TYPE_STRING_GUID;
  const EFI_GUID DebugGuid = EFI_STATUS_CODE_DATA_TYPE_DEBUG_GUID;
  const UINT8 *Body = (const UINT8 *)Data + Data->HeaderSize;
  if (Data->Type == StringGuid && Data->Size >= sizeof(EFI_STRING_TYPE) + sizeof(void *)) {
    const auto *S = (const EFI_STATUS_CODE_STRING_DATA *)Data;
    if (S->StringType == EfiStringAscii && S->String.Ascii != nullptr) return std::string(S->String.Ascii);
    if (S->StringType == EfiStringUnicode && S->String.Unicode != nullptr) return Utf16ToUtf8(S->String.Unicode);
    return std::string();
  }
  // The body starts with a four-byte error level, so a Size of 4 or less holds no text. strnlen
  // keeps the read inside the record even without a terminator: a Size of 10 yields at most 6
  // characters.
  if (Data->Type == DebugGuid && Data->Size > 4) {
    const char *Text = (const char *)Body + 4;
    size_t Max = Data->Size - 4;
    return std::string(Text, strnlen(Text, Max));
  }
  return std::string();
}

EFI_STATUS EFIAPI ReportStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                                   EFI_GUID *, EFI_STATUS_CODE_DATA *Data) {
  // Trailing line ends are stripped because a trace entry is one line: "Start\r\n" is kept as
  // "Start".
  StatusCodeRecord R{Type, Value, Instance, DataText(Data)};
  while (!R.Text.empty() && (R.Text.back() == '\n' || R.Text.back() == '\r')) R.Text.pop_back();
  if (R.Text.empty())
    TraceLine("status", "type=0x%08X value=0x%08X", Type, Value);
  else
    TraceLine("status", "type=0x%08X value=0x%08X %s", Type, Value, R.Text.c_str());
  // The record is moved only now, since the trace call above still reads R.Text.
  Device().Records.push_back(std::move(R));
  return EFI_SUCCESS;
}

}  // namespace

EFI_HANDLE InstallStatusCodeProtocol() {
  StatusCodeDevice &D = Device();
  D.Protocol.ReportStatusCode = ReportStatusCode;
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;
  // The null handle asks for a new one. The interface points into the static device, so it must
  // not become a local.
  Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &D.Protocol);
  return Handle;
}

// This is the live list, not a copy: later reports may move its elements, and a change of machine
// empties it.
const std::vector<StatusCodeRecord> &StatusCodes() { return Device().Records; }

}  // namespace host

// Configuration strings of HII configuration routing, parsed and built.
//
//   <ConfigHdr>     GUID=<32 hex>&NAME=<4 hex per character>&PATH=<hex of the device path bytes>
//   <ConfigRequest> <ConfigHdr>{&OFFSET=<n>&WIDTH=<n> | &<label>}
//   <ConfigResp>    <ConfigHdr>{&OFFSET=<n>&WIDTH=<n>&VALUE=<n> | &<label>=<value>}
//   <AltResp>       <ConfigHdr>&ALTCFG=<4 hex><ConfigBody>
//
// Headers are written with lower-case hex digits and values with upper-case
// ones; both cases are read. A VALUE is one little-endian number: its last two
// digits are the byte at the lowest offset. Positions reported on failure are
// those of the '&' that starts the failing name/value pair (0 for the first
// pair), as routing reports them in Progress.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "efi/Hii.h"

namespace host::hii {

using ConfigView = std::u16string_view;

// 0-15, or -1 for a character that is no hex digit.
int HexDigit(char16_t C);

// Bytes in memory order, two lower-case digits each.
std::u16string BytesToHex(const uint8_t *Data, size_t Size);
// Bytes as one little-endian number (the last byte first), upper-case digits.
std::u16string ValueToHex(const uint8_t *Data, size_t Size);
// A name as four lower-case digits per character, high byte first.
std::u16string NameToHex(std::u16string_view Name);
// "GUID=...&NAME=...&PATH=..." for the store; Path may be null (PATH empty).
std::u16string BuildConfigHeader(const EFI_GUID &Guid, std::u16string_view Name, const EFI_DEVICE_PATH_PROTOCOL *Path);

struct ConfigHeader {
  EFI_GUID Guid{};
  std::u16string Name;
  std::vector<uint8_t> Path;
  size_t End = 0;  // index just past the PATH digits
};

// Parses a <ConfigHdr> at Pos. On failure *Fault is the position to report.
EFI_STATUS ParseConfigHeader(ConfigView S, size_t Pos, ConfigHeader *Out, size_t *Fault);

// The [begin, end) ranges of the configuration strings in a multi-string:
// each begins with "GUID=" at the start or right after an '&'.
std::vector<std::pair<size_t, size_t>> SplitConfigStrings(ConfigView S);

// One OFFSET/WIDTH block of a request or a response.
struct ConfigBlock {
  uint64_t Offset = 0;
  uint64_t Width = 0;
  std::vector<uint8_t> Value;  // responses only: Width bytes
  size_t Start = 0;            // position of the block's '&' (or 0)
  size_t WidthEnd = 0;         // position just past the WIDTH digits
};

// Parses the blocks after an optional header of one request (WithValues false)
// or response (true); a response ends at the next "&GUID=".
EFI_STATUS ParseConfigBlocks(ConfigView S, bool WithValues, std::vector<ConfigBlock> *Out, size_t *BodyStart,
                             size_t *Fault);

// The response to a block request: every block of the request followed by
// its VALUE from Block. EFI_DEVICE_ERROR when a block lies past BlockSize.
EFI_STATUS BlockToConfigString(ConfigView Request, const uint8_t *Block, size_t BlockSize, std::u16string *Out,
                               size_t *Fault);

// Writes the VALUEs of a response into Block. *BlockSize: in, the block's
// size; out, the largest index written, or the size needed with
// EFI_BUFFER_TOO_SMALL.
EFI_STATUS ConfigToBlockBytes(ConfigView Response, uint8_t *Block, size_t *BlockSize, size_t *Fault);

// The configuration of one store in a <MultiConfigAltResp>, as
// <ConfigHdr><ConfigBody>: the default one without AltId, else the ALTCFG one.
// Null arguments match any. EFI_NOT_FOUND when none matches.
EFI_STATUS FindAltConfig(ConfigView Config, const EFI_GUID *Guid, const std::u16string *Name, const uint8_t *Path,
                         size_t PathSize, const uint16_t *AltId, std::u16string *Out);

// Name/value bodies: "&name=value" pairs, values as hex text.
struct NameValue {
  std::u16string Name;
  std::u16string Value;  // the hex digits; empty for a request label
  bool HasValue = false;
};
EFI_STATUS ParseNameValues(ConfigView S, size_t BodyStart, std::vector<NameValue> *Out, size_t *Fault);

// Name/value encoding of a value: up to 8 bytes as one little-endian number,
// a longer one as UTF-16 text, four digits per character (upper-case digits).
std::u16string EncodeNameValue(const uint8_t *Data, size_t Size);
bool DecodeNameValue(std::u16string_view Hex, size_t Size, std::vector<uint8_t> *Out);

}  // namespace host::hii

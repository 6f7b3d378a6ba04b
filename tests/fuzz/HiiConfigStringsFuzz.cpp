// Feeds arbitrary UTF-16 text to the configuration string parsers: blocks,
// responses into a small buffer, alternative configurations and name/value
// bodies. Whatever is accepted stays within the buffers it names.
#include <cstdlib>
#include <cstring>
#include <string>

#include "hii/ConfigString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::u16string Text(Size / 2, u'\0');
  if (!Text.empty()) std::memcpy(Text.data(), Data, Text.size() * 2);
  using namespace host::hii;
  size_t Fault = 0;
  uint8_t Block[64];
  std::memset(Block, 0x5A, sizeof Block);
  std::u16string Out;
  if (!EFI_ERROR(BlockToConfigString(Text, Block, sizeof Block, &Out, &Fault)) && Out.size() < Text.size())
    std::abort();  // a response holds its request
  if (Fault > Text.size()) std::abort();
  size_t BlockSize = sizeof Block;
  EFI_STATUS Status = ConfigToBlockBytes(Text, Block, &BlockSize, &Fault);
  if (Status == EFI_SUCCESS && BlockSize >= sizeof Block) std::abort();
  if (Status != EFI_BUFFER_TOO_SMALL && Fault > Text.size()) std::abort();
  uint16_t Alt = 1;
  FindAltConfig(Text, nullptr, nullptr, nullptr, 0, nullptr, &Out);
  FindAltConfig(Text, nullptr, nullptr, nullptr, 0, &Alt, &Out);
  ConfigHeader Header;
  if (!EFI_ERROR(ParseConfigHeader(Text, 0, &Header, &Fault))) {
    std::vector<NameValue> Items;
    if (!EFI_ERROR(ParseNameValues(Text, Header.End, &Items, &Fault)))
      for (const NameValue &Item : Items) {
        std::vector<uint8_t> Value;
        DecodeNameValue(Item.Value, 12, &Value);
      }
  }
  return 0;
}

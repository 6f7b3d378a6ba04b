// The SMBIOS structure table of the simulated board, and a bounded walker
// over such tables for tests and tools.
#include <cstring>

#include "core/ConfigTable.h"

namespace host {
namespace {

constexpr UINT16 kUnknownHandle = 0xFFFE;
constexpr UINT16 kNoHandle = 0xFFFF;

// One structure under construction: the formatted area, then its strings.
class StructureWriter {
 public:
  StructureWriter(UINT8 Type, UINT8 Length, UINT16 Handle) : Bytes(Length, 0) {
    Bytes[0] = Type;
    Bytes[1] = Length;
    Put16(2, Handle);
  }
  void Put8(size_t Offset, uint8_t V) { Bytes[Offset] = V; }
  void Put16(size_t Offset, uint16_t V) { std::memcpy(&Bytes[Offset], &V, 2); }
  void Put32(size_t Offset, uint32_t V) { std::memcpy(&Bytes[Offset], &V, 4); }
  void Put64(size_t Offset, uint64_t V) { std::memcpy(&Bytes[Offset], &V, 8); }
  void PutBytes(size_t Offset, const void *Data, size_t Size) { std::memcpy(&Bytes[Offset], Data, Size); }
  // Adds a string and stores its number at Offset; an empty string is "none" (0).
  void PutString(size_t Offset, const std::string &Text) {
    std::string Clean = Text.substr(0, Text.find('\0'));
    if (Clean.empty()) {
      Bytes[Offset] = 0;
      return;
    }
    Strings.push_back(Clean);
    Bytes[Offset] = (uint8_t)Strings.size();
  }
  void AppendTo(std::vector<uint8_t> *Table, size_t *MaxStructure) const {
    size_t Start = Table->size();
    Table->insert(Table->end(), Bytes.begin(), Bytes.end());
    for (const std::string &S : Strings) {
      Table->insert(Table->end(), S.begin(), S.end());
      Table->push_back(0);
    }
    // A structure without strings still ends with two zero bytes.
    if (Strings.empty()) Table->push_back(0);
    Table->push_back(0);
    if (Table->size() - Start > *MaxStructure) *MaxStructure = Table->size() - Start;
  }

 private:
  std::vector<uint8_t> Bytes;
  std::vector<std::string> Strings;
};

StructureWriter BiosInformation(const SmbiosBoard &B) {
  StructureWriter W(0, 0x18, 0);
  W.PutString(0x04, B.BiosVendor);
  W.PutString(0x05, B.BiosVersion);
  W.Put16(0x06, 0xF000);  // starting segment
  W.PutString(0x08, B.BiosReleaseDate);
  W.Put8(0x09, 0xFF);  // 16 MiB of ROM
  // PCI, upgradeable, boot from CD, selectable boot.
  W.Put64(0x0A, (1ULL << 7) | (1ULL << 11) | (1ULL << 15) | (1ULL << 16));
  W.Put8(0x12, 0x03);  // ACPI, USB legacy
  W.Put8(0x13, 0x09);  // legacy boot order, UEFI
  W.Put8(0x14, B.BiosMajorRelease);
  W.Put8(0x15, B.BiosMinorRelease);
  W.Put8(0x16, 0xFF);  // no embedded controller firmware
  W.Put8(0x17, 0xFF);
  return W;
}

StructureWriter SystemInformation(const SmbiosBoard &B) {
  StructureWriter W(1, 0x1B, 1);
  W.PutString(0x04, B.Manufacturer);
  W.PutString(0x05, B.ProductName);
  W.PutString(0x06, B.Version);
  W.PutString(0x07, B.SerialNumber);
  W.PutBytes(0x08, &B.Uuid, sizeof B.Uuid);
  W.Put8(0x18, 0x06);  // woken by the power switch
  W.PutString(0x19, "Default string");
  W.PutString(0x1A, "Desktop");
  return W;
}

StructureWriter Baseboard(const SmbiosBoard &B, UINT16 ChassisHandle) {
  StructureWriter W(2, 0x0F, 2);
  W.PutString(0x04, B.Manufacturer);
  W.PutString(0x05, B.ProductName);
  W.PutString(0x06, B.Version);
  W.PutString(0x07, B.SerialNumber);
  W.PutString(0x08, "Default string");
  W.Put8(0x09, 0x01);  // a hosting board
  W.PutString(0x0A, "Default string");
  W.Put16(0x0B, ChassisHandle);
  W.Put8(0x0D, 0x0A);  // motherboard
  W.Put8(0x0E, 0);     // no contained objects
  return W;
}

StructureWriter Chassis(const SmbiosBoard &B) {
  StructureWriter W(3, 0x16, 3);
  W.PutString(0x04, B.Manufacturer);
  W.Put8(0x05, 0x03);  // desktop
  W.PutString(0x06, B.Version);
  W.PutString(0x07, B.SerialNumber);
  W.PutString(0x08, "Default string");
  W.Put8(0x09, 0x03);  // boot-up, power supply and thermal state: safe
  W.Put8(0x0A, 0x03);
  W.Put8(0x0B, 0x03);
  W.Put8(0x0C, 0x03);  // no security
  W.PutString(0x15, "Default string");
  return W;
}

StructureWriter Processor(const SmbiosBoard &B) {
  StructureWriter W(4, 0x30, 4);
  W.PutString(0x04, B.SocketDesignation);
  W.Put8(0x05, 0x03);  // central processor
  W.Put8(0x06, 0xFE);  // family given at 0x28
  W.PutString(0x07, B.ProcessorManufacturer);
  W.PutString(0x10, B.ProcessorVersion);
  W.Put8(0x11, 0x80 | 11);  // 1.1 V
  W.Put16(0x12, 100);       // external clock, MHz
  W.Put16(0x14, B.MaxSpeedMhz);
  W.Put16(0x16, B.MaxSpeedMhz);
  W.Put8(0x18, 0x41);  // socket populated, enabled
  W.Put8(0x19, 0x01);  // other socket
  W.Put16(0x1A, kNoHandle);
  W.Put16(0x1C, kNoHandle);
  W.Put16(0x1E, kNoHandle);
  W.PutString(0x20, "Unknown");
  W.PutString(0x21, "Unknown");
  W.PutString(0x22, "Unknown");
  W.Put8(0x23, (uint8_t)(B.CoreCount > 255 ? 0xFF : B.CoreCount));
  W.Put8(0x24, (uint8_t)(B.CoreCount > 255 ? 0xFF : B.CoreCount));
  W.Put8(0x25, (uint8_t)(B.ThreadCount > 255 ? 0xFF : B.ThreadCount));
  W.Put16(0x26, 0x00FC);  // 64-bit, multi-core, multi-thread, NX, virtualization, power control
  W.Put16(0x28, 0x0001);  // other
  W.Put16(0x2A, B.CoreCount);
  W.Put16(0x2C, B.CoreCount);
  W.Put16(0x2E, B.ThreadCount);
  return W;
}

StructureWriter MemoryArray(const SmbiosBoard &B, UINT16 Handle) {
  StructureWriter W(16, 0x17, Handle);
  W.Put8(0x04, 0x03);  // system board
  W.Put8(0x05, 0x03);  // system memory
  W.Put8(0x06, 0x03);  // no error correction
  W.Put32(0x07, 128u * 1024 * 1024);  // 128 GiB, in KiB
  W.Put16(0x0B, kUnknownHandle);
  W.Put16(0x0D, (uint16_t)B.Memory.size());
  return W;
}

StructureWriter MemoryDevice(const SmbiosMemoryDevice &D, UINT16 Handle, UINT16 ArrayHandle) {
  StructureWriter W(17, 0x28, Handle);
  bool Present = D.SizeMiB != 0;
  W.Put16(0x04, ArrayHandle);
  W.Put16(0x06, kUnknownHandle);
  W.Put16(0x08, Present ? 64 : 0xFFFF);
  W.Put16(0x0A, Present ? 64 : 0xFFFF);
  // Sizes of 32 GiB and more go to the extended size field.
  W.Put16(0x0C, (uint16_t)(D.SizeMiB < 0x7FFF ? D.SizeMiB : 0x7FFF));
  W.Put8(0x0E, 0x09);  // DIMM
  W.PutString(0x10, D.Locator);
  W.PutString(0x11, D.BankLocator);
  W.Put8(0x12, Present ? 0x22 : 0x02);  // DDR5, or unknown for an empty slot
  W.Put16(0x13, Present ? 0x0080 : 0x0004);  // synchronous, or unknown
  W.Put16(0x15, D.SpeedMts);
  W.PutString(0x17, Present ? D.Manufacturer : "");
  W.PutString(0x18, Present ? "00000000" : "");
  W.PutString(0x1A, Present ? D.PartNumber : "");
  W.Put8(0x1B, Present ? 1 : 0);  // one rank
  W.Put32(0x1C, D.SizeMiB < 0x7FFF ? 0 : D.SizeMiB);
  W.Put16(0x20, D.SpeedMts);
  W.Put16(0x22, Present ? 1100 : 0);
  W.Put16(0x24, Present ? 1100 : 0);
  W.Put16(0x26, Present ? 1100 : 0);
  return W;
}

}  // namespace

std::vector<uint8_t> BuildSmbiosTable(const SmbiosBoard &Board, unsigned *Count, size_t *MaxStructure) {
  std::vector<uint8_t> Table;
  size_t Largest = 0;
  unsigned N = 0;
  auto Add = [&](const StructureWriter &W) {
    W.AppendTo(&Table, &Largest);
    N++;
  };
  Add(BiosInformation(Board));
  Add(SystemInformation(Board));
  Add(Baseboard(Board, 3));
  Add(Chassis(Board));
  Add(Processor(Board));
  UINT16 ArrayHandle = 5;
  Add(MemoryArray(Board, ArrayHandle));
  UINT16 Handle = ArrayHandle + 1;
  for (const SmbiosMemoryDevice &D : Board.Memory) Add(MemoryDevice(D, Handle++, ArrayHandle));
  Add(StructureWriter(127, 4, Handle));
  if (Count != nullptr) *Count = N;
  if (MaxStructure != nullptr) *MaxStructure = Largest;
  return Table;
}

std::vector<SmbiosStructure> WalkSmbiosTable(const void *Table, size_t Size) {
  std::vector<SmbiosStructure> Out;
  const uint8_t *Base = static_cast<const uint8_t *>(Table);
  size_t Pos = 0;
  while (Table != nullptr && Pos + sizeof(SmbiosHeader) <= Size) {
    const auto *H = reinterpret_cast<const SmbiosHeader *>(Base + Pos);
    if (H->Length < sizeof(SmbiosHeader) || Pos + H->Length + 2 > Size) break;
    // The string set ends at the first double zero after the formatted area.
    size_t End = Pos + H->Length;
    while (End + 1 < Size && !(Base[End] == 0 && Base[End + 1] == 0)) End++;
    if (End + 1 >= Size) break;
    Out.push_back({H, End + 2 - Pos});
    if (H->Type == 127) break;
    Pos = End + 2;
  }
  return Out;
}

std::string SmbiosString(const SmbiosStructure &Structure, UINT8 Index) {
  if (Index == 0) return std::string();
  const char *P = reinterpret_cast<const char *>(Structure.Header) + Structure.Header->Length;
  const char *End = reinterpret_cast<const char *>(Structure.Header) + Structure.Size;
  for (UINT8 N = 1; P < End && *P != 0; N++) {
    size_t Len = strnlen(P, (size_t)(End - P));
    if (N == Index) return std::string(P, Len);
    P += Len + 1;
  }
  return std::string();
}

}  // namespace host

#include "storage/Partitions.h"

#include <cstring>
#include <string>

namespace host::storage {
namespace {

constexpr size_t kMbrEntries = 446;
constexpr UINT8 kProtectiveType = 0xEE;
constexpr UINT32 kGptHeaderSize = 92;
constexpr UINT32 kGptEntrySize = 128;
constexpr UINT32 kGptEntryCount = 128;
// A table larger than this is refused rather than read.
constexpr UINT64 kMaxGptArrayBytes = 1ULL << 20;

template <class T> T Get(const UINT8 *P) {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

template <class T> void Put(UINT8 *P, T V) { std::memcpy(P, &V, sizeof V); }

bool IsZeroGuid(const UINT8 *P) {
  for (int I = 0; I < 16; I++)
    if (P[I] != 0) return false;
  return true;
}

struct GptHeader {
  UINT64 MyLba, AlternateLba, FirstUsable, LastUsable, EntryLba;
  UINT32 EntryCount, EntrySize;
};

bool ReadGptHeader(const ReadBlockFn &Read, UINT32 BlockSize, UINT64 BlockCount, UINT64 Lba, GptHeader *H) {
  std::vector<UINT8> Block(BlockSize);
  if (!Read(Lba, Block.data())) return false;
  if (std::memcmp(Block.data(), "EFI PART", 8) != 0) return false;
  UINT32 HeaderSize = Get<UINT32>(&Block[12]);
  if (HeaderSize < kGptHeaderSize || HeaderSize > BlockSize) return false;
  UINT32 Crc = Get<UINT32>(&Block[16]);
  Put<UINT32>(&Block[16], 0);
  if (Crc32(Block.data(), HeaderSize) != Crc) return false;
  H->MyLba = Get<UINT64>(&Block[24]);
  H->AlternateLba = Get<UINT64>(&Block[32]);
  H->FirstUsable = Get<UINT64>(&Block[40]);
  H->LastUsable = Get<UINT64>(&Block[48]);
  H->EntryLba = Get<UINT64>(&Block[72]);
  H->EntryCount = Get<UINT32>(&Block[80]);
  H->EntrySize = Get<UINT32>(&Block[84]);
  UINT32 ArrayCrc = Get<UINT32>(&Block[88]);
  if (H->MyLba != Lba || H->FirstUsable > H->LastUsable || H->LastUsable >= BlockCount) return false;
  if (H->EntrySize < kGptEntrySize || H->EntrySize % 8 != 0 || H->EntryCount == 0) return false;
  UINT64 ArrayBytes = (UINT64)H->EntryCount * H->EntrySize;
  if (ArrayBytes > kMaxGptArrayBytes) return false;
  UINT64 ArrayBlocks = (ArrayBytes + BlockSize - 1) / BlockSize;
  if (H->EntryLba >= BlockCount || ArrayBlocks > BlockCount - H->EntryLba) return false;
  std::vector<UINT8> Array(ArrayBlocks * BlockSize);
  for (UINT64 I = 0; I < ArrayBlocks; I++)
    if (!Read(H->EntryLba + I, Array.data() + I * BlockSize)) return false;
  return Crc32(Array.data(), (size_t)ArrayBytes) == ArrayCrc;
}

std::vector<PartitionInfo> ReadGptEntries(const ReadBlockFn &Read, UINT32 BlockSize, const GptHeader &H) {
  std::vector<PartitionInfo> Out;
  UINT64 ArrayBytes = (UINT64)H.EntryCount * H.EntrySize;
  UINT64 ArrayBlocks = (ArrayBytes + BlockSize - 1) / BlockSize;
  std::vector<UINT8> Array(ArrayBlocks * BlockSize);
  for (UINT64 I = 0; I < ArrayBlocks; I++)
    if (!Read(H.EntryLba + I, Array.data() + I * BlockSize)) return Out;
  for (UINT32 I = 0; I < H.EntryCount; I++) {
    const UINT8 *E = Array.data() + (size_t)I * H.EntrySize;
    if (IsZeroGuid(E)) continue;
    UINT64 Start = Get<UINT64>(E + 32), End = Get<UINT64>(E + 40);
    if (Start < H.FirstUsable || End > H.LastUsable || Start > End) continue;
    PartitionInfo P;
    P.Number = I + 1;
    P.StartLba = Start;
    P.Blocks = End - Start + 1;
    P.MbrType = 2;
    P.SignatureType = 2;
    std::memcpy(P.Signature, E + 16, 16);
    Out.push_back(P);
  }
  return Out;
}

std::vector<PartitionInfo> ReadMbrEntries(const UINT8 *Mbr, UINT64 BlockCount) {
  std::vector<PartitionInfo> Out;
  UINT32 DiskSignature = Get<UINT32>(Mbr + 440);
  for (UINT32 I = 0; I < 4; I++) {
    const UINT8 *E = Mbr + kMbrEntries + 16 * I;
    UINT8 Type = E[4];
    UINT64 Start = Get<UINT32>(E + 8), Size = Get<UINT32>(E + 12);
    if (Type == 0 || Type == 0x05 || Type == 0x0F || Type == 0x85) continue;
    if (Start == 0 || Size == 0 || Start >= BlockCount || Size > BlockCount - Start) continue;
    bool Overlaps = false;
    for (const PartitionInfo &P : Out)
      if (Start < P.StartLba + P.Blocks && P.StartLba < Start + Size) Overlaps = true;
    if (Overlaps) continue;
    PartitionInfo P;
    P.Number = I + 1;
    P.StartLba = Start;
    P.Blocks = Size;
    P.MbrType = 1;
    P.SignatureType = 1;
    Put<UINT32>(P.Signature, DiskSignature);
    Out.push_back(P);
  }
  return Out;
}

void PutChs(UINT8 *P) {
  // Beyond what CHS can address, as every large disk reports.
  P[0] = 0xFE;
  P[1] = 0xFF;
  P[2] = 0xFF;
}

void PutMbrEntry(UINT8 *Mbr, int Index, UINT8 Type, UINT64 Start, UINT64 Size) {
  UINT8 *E = Mbr + kMbrEntries + 16 * Index;
  E[0] = 0;
  PutChs(E + 1);
  E[4] = Type;
  PutChs(E + 5);
  Put<UINT32>(E + 8, (UINT32)Start);
  Put<UINT32>(E + 12, (UINT32)Size);
  Mbr[510] = 0x55;
  Mbr[511] = 0xAA;
}

void PutGuid(UINT8 *P, const EFI_GUID &G) { std::memcpy(P, &G, 16); }

std::vector<UINT8> GptHeaderBlock(const EFI_GUID &DiskGuid, UINT64 My, UINT64 Alternate, UINT64 FirstUsable,
                                  UINT64 LastUsable, UINT64 EntryLba, UINT32 ArrayCrc) {
  std::vector<UINT8> B(512, 0);
  std::memcpy(B.data(), "EFI PART", 8);
  Put<UINT32>(&B[8], 0x00010000);
  Put<UINT32>(&B[12], kGptHeaderSize);
  Put<UINT64>(&B[24], My);
  Put<UINT64>(&B[32], Alternate);
  Put<UINT64>(&B[40], FirstUsable);
  Put<UINT64>(&B[48], LastUsable);
  PutGuid(&B[56], DiskGuid);
  Put<UINT64>(&B[72], EntryLba);
  Put<UINT32>(&B[80], kGptEntryCount);
  Put<UINT32>(&B[84], kGptEntrySize);
  Put<UINT32>(&B[88], ArrayCrc);
  Put<UINT32>(&B[16], Crc32(B.data(), kGptHeaderSize));
  return B;
}

}  // namespace

UINT32 Crc32(const void *Data, size_t Size) {
  static const auto Table = [] {
    std::vector<UINT32> T(256);
    for (UINT32 I = 0; I < 256; I++) {
      UINT32 C = I;
      for (int K = 0; K < 8; K++) C = (C & 1) ? 0xEDB88320U ^ (C >> 1) : C >> 1;
      T[I] = C;
    }
    return T;
  }();
  UINT32 Crc = 0xFFFFFFFFU;
  const auto *P = (const UINT8 *)Data;
  for (size_t I = 0; I < Size; I++) Crc = Table[(Crc ^ P[I]) & 0xFF] ^ (Crc >> 8);
  return Crc ^ 0xFFFFFFFFU;
}

std::vector<PartitionInfo> ScanPartitions(const ReadBlockFn &Read, UINT32 BlockSize, UINT64 BlockCount) {
  if (BlockSize < 512 || BlockCount < 2) return {};
  std::vector<UINT8> Mbr(BlockSize);
  if (!Read(0, Mbr.data()) || Mbr[510] != 0x55 || Mbr[511] != 0xAA) return {};
  bool Protective = false;
  for (int I = 0; I < 4; I++)
    if (Mbr[kMbrEntries + 16 * I + 4] == kProtectiveType) Protective = true;
  if (!Protective) return ReadMbrEntries(Mbr.data(), BlockCount);
  GptHeader H;
  if (ReadGptHeader(Read, BlockSize, BlockCount, 1, &H) ||
      ReadGptHeader(Read, BlockSize, BlockCount, BlockCount - 1, &H))
    return ReadGptEntries(Read, BlockSize, H);
  return {};
}

bool WriteMbrTable(const WriteBlockFn &Write, UINT32 DiskSignature, UINT64 StartLba, UINT64 Blocks, UINT8 Type) {
  if (StartLba == 0 || StartLba > 0xFFFFFFFFULL || Blocks == 0 || Blocks > 0xFFFFFFFFULL) return false;
  std::vector<UINT8> Mbr(512, 0);
  Put<UINT32>(&Mbr[440], DiskSignature);
  PutMbrEntry(Mbr.data(), 0, Type, StartLba, Blocks);
  return Write(0, Mbr.data());
}

bool WriteGptTable(const WriteBlockFn &Write, const EFI_GUID &DiskGuid, const EFI_GUID &TypeGuid,
                   const EFI_GUID &PartGuid, UINT64 StartLba, UINT64 Blocks, UINT64 DiskBlocks) {
  const UINT64 ArrayBlocks = kGptEntryCount * kGptEntrySize / 512;
  const UINT64 FirstUsable = 2 + ArrayBlocks;
  if (DiskBlocks < 2 * FirstUsable + 1) return false;
  const UINT64 Last = DiskBlocks - 1, LastUsable = Last - ArrayBlocks - 1;
  if (StartLba < FirstUsable || Blocks == 0 || StartLba > LastUsable || Blocks > LastUsable - StartLba + 1)
    return false;

  std::vector<UINT8> Mbr(512, 0);
  PutMbrEntry(Mbr.data(), 0, kProtectiveType, 1, Last > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : Last);
  if (!Write(0, Mbr.data())) return false;

  std::vector<UINT8> Array(ArrayBlocks * 512, 0);
  PutGuid(&Array[0], TypeGuid);
  PutGuid(&Array[16], PartGuid);
  Put<UINT64>(&Array[32], StartLba);
  Put<UINT64>(&Array[40], StartLba + Blocks - 1);
  const std::u16string Name = u"X900 data";
  std::memcpy(&Array[56], Name.data(), Name.size() * 2);
  UINT32 ArrayCrc = Crc32(Array.data(), Array.size());

  std::vector<UINT8> Primary = GptHeaderBlock(DiskGuid, 1, Last, FirstUsable, LastUsable, 2, ArrayCrc);
  std::vector<UINT8> Backup = GptHeaderBlock(DiskGuid, Last, 1, FirstUsable, LastUsable, Last - ArrayBlocks, ArrayCrc);
  if (!Write(1, Primary.data()) || !Write(Last, Backup.data())) return false;
  for (UINT64 I = 0; I < ArrayBlocks; I++)
    if (!Write(2 + I, &Array[I * 512]) || !Write(Last - ArrayBlocks + I, &Array[I * 512])) return false;
  return true;
}

}  // namespace host::storage

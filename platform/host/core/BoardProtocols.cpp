/*
 * Keeps the board's simulated protocols in one BoardState: the Install functions fill a part of it
 * and publish a pointer to that part, and the protocol entries later read and update the same
 * state. Every access goes through Board(), which starts afresh when the current machine changes.
 * Calls are counted, recorded or traced, and the query functions at the end of each group let a
 * scenario look at the results.
 */
#include "core/BoardProtocols.h"

#include <cstring>
#include <memory>

#include <mbedtls/sha256.h>

#include "SetupGuids.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

constexpr size_t kLegacyRegionSize = 0x20000;
constexpr uint64_t kLegacyRegionBase = 0xE0000;

// One SATA device as the bus driver keeps it: its record, whose list link
// lies SATA_DEVICE_LINK_OFFSET bytes in.
struct SataDevice {
  // The record is raw bytes just long enough to end with the link; its other fields are reached by
  // their distance before the link.
  std::array<uint8_t, SATA_DEVICE_LINK_OFFSET + sizeof(SATA_DEVICE_LINK)> Record{};
  uint16_t Port = 0;
  SATA_DEVICE_LINK *Link() { return reinterpret_cast<SATA_DEVICE_LINK *>(Record.data() + SATA_DEVICE_LINK_OFFSET); }
};

// Published interfaces and records point into this object, so their data must live here and not in
// the locals of an Install function.
struct BoardState {
  uint64_t Serial = 0;
  RESET_REQUEST_RECORD Reset{};
  bool ResetInstalled = false;
  BOARD_SETUP_PLATFORM_PROTOCOL Setup{};
  DirectBootConfig Direct;
  unsigned SetupEntryCalls = 0;
  BOARD_KEY_POLL_PROTOCOL KeyPoll{};
  unsigned KeyPollCalls = 0;
  BOARD_EFI_BOOT_PROTOCOL EfiBoot{};
  LEGACY_REGION_PROTOCOL Region{};
  std::vector<uint8_t> RegionBytes;
  size_t RegionUsed = 0;
  SATA_BUS_PROTOCOL Sata{};
  std::vector<std::unique_ptr<SataDevice>> SataDevices;
  std::vector<SataCommand> Commands;
  std::array<uint8_t, BOOT_TIME_POLICY_RECORD_SIZE> Policy{};
  std::array<uint8_t, TPM_INFO_RECORD_SIZE> Tpm{};
  FIRMWARE_HASH_PROTOCOL Hash{};
  unsigned HashCalls = 0;
};
BoardState gBoard;

// The state of the current machine: a new machine starts with none installed.
BoardState &Board() {
  // The state is rebuilt in place, so gBoard keeps its address while its contents return to their
  // defaults. The serial is stored last, because the new object starts with 0.
  if (gBoard.Serial != Current().Serial()) {
    gBoard.~BoardState();
    new (&gBoard) BoardState();
    gBoard.Serial = Current().Serial();
  }
  return gBoard;
}

// The boot services keep the Interface pointer itself, so it must point to storage that outlasts
// the call. The null handle asks for a new one, so each protocol installed here gets its own.
EFI_HANDLE Install(EFI_GUID Guid, const char *Name, void *Interface) {
  RegisterGuidName(Guid, Name);
  EFI_HANDLE Handle = nullptr;
  if (EFI_ERROR(Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface)))
    return nullptr;
  return Handle;
}

VOID EFIAPI SetupEntry() {
  Board().SetupEntryCalls++;
  TraceLine("board", "setup platform: setup entry");
}

BOOLEAN EFIAPI DirectBootEnabled() { return Board().Direct.Allowed ? TRUE : FALSE; }

VOID EFIAPI GetDirectBootRecord(DIRECT_BOOT_RECORD *Record) {
  const DirectBootConfig &C = Board().Direct;
  TraceLine("board", "setup platform: direct-boot record asked for");
  Record->Enabled = C.Enabled;
  // A terminator is written only when there is room: a directory of 4 characters gets its 0 at
  // index 4, while one that fills the field gets none.
  size_t N = std::min(C.Directory.size(), (size_t)DIRECT_BOOT_DIRECTORY_CHARS);
  std::memcpy(Record->Directory, C.Directory.data(), N * sizeof(CHAR16));
  if (N < DIRECT_BOOT_DIRECTORY_CHARS) Record->Directory[N] = 0;
}

VOID EFIAPI KeyPoll(BOARD_KEY_POLL_PROTOCOL *This, UINTN Reserved) {
  BoardState &S = Board();
  // The post-increment counts each call, but only the one that finds 0 leaves a trace line.
  if (S.KeyPollCalls++ == 0)
    TraceLine("board", "key poll: first call (%s, %llu)", This == &S.KeyPoll ? "its interface" : "another interface",
              (unsigned long long)Reserved);
}

VOID EFIAPI BeforeEfiBoot() { TraceLine("board", "EFI boot: before"); }
VOID EFIAPI AfterEfiBoot() { TraceLine("board", "EFI boot: after"); }

EFI_STATUS EFIAPI RegionCopy(UINTN Size, const VOID *Data, UINTN Alignment, LEGACY_REGION_RECORD *Result) {
  BoardState &S = Board();
  // Rounds the used size up to the alignment: with 20 bytes used and an alignment of 16, (20 + 15)
  // / 16 * 16 gives 32. An alignment of 0 or 1 skips this, which also avoids dividing by zero.
  size_t At = Alignment > 1 ? (S.RegionUsed + Alignment - 1) / Alignment * Alignment : S.RegionUsed;
  // At is checked before it is subtracted, since the unsigned difference would wrap if it were
  // past the end. A refused copy leaves RegionUsed unchanged.
  if (Data == nullptr || At > kLegacyRegionSize || Size > kLegacyRegionSize - At) return EFI_OUT_OF_RESOURCES;
  std::memcpy(S.RegionBytes.data() + At, Data, Size);
  S.RegionUsed = At + Size;
  // The trace shows the nominal address, so offset 0x20 reads as 0xE0020, while Result gets the
  // host address where the bytes can really be read.
  TraceLine("board", "legacy region: %llu bytes at 0x%05llX", (unsigned long long)Size,
            (unsigned long long)(kLegacyRegionBase + At));
  if (Result != nullptr) {
    Result->Address = (UINT64)(uintptr_t)(S.RegionBytes.data() + At);
    Result->Size = Size;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SataExecute(VOID *Device, UINT8 *Block) {
  BoardState &S = Board();
  for (const auto &D : S.SataDevices) {
    // A device is known by the address of its record's first byte, not by that of its link.
    if (D->Record.data() != Device) continue;
    SataCommand C{D->Port, {}};
    // A whole block is copied whatever the command, so the caller must pass one of full size. The
    // copy keeps the history intact when the caller reuses its buffer. Nothing is carried out: the
    // command is only recorded and reported as successful.
    std::memcpy(C.Block.data(), Block, C.Block.size());
    S.Commands.push_back(C);
    uint16_t Count = 0;
    std::memcpy(&Count, Block + ATA_BLOCK_SECTOR_COUNT, sizeof Count);
    TraceLine("board", "SATA port %u: command 0x%02X features 0x%02X count %u", D->Port, Block[ATA_BLOCK_COMMAND],
              Block[ATA_BLOCK_FEATURES], Count);
    return EFI_SUCCESS;
  }
  TraceLine("board", "SATA: command for a device the bus does not have");
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI Hash(const EFI_GUID *Algorithm, UINTN BlockCount, const UINT8 *const *Blocks, const UINTN *Sizes,
                       UINT8 *Digest) {
  const EFI_GUID Sha256 = HASH_ALGORITHM_SHA256_GUID;
  if (Algorithm == nullptr || std::memcmp(Algorithm, &Sha256, sizeof Sha256) != 0) return EFI_UNSUPPORTED;
  // With no blocks both arrays may be null, and the digest is that of an empty message.
  if ((BlockCount != 0 && (Blocks == nullptr || Sizes == nullptr)) || Digest == nullptr) return EFI_INVALID_PARAMETER;
  mbedtls_sha256_context C;
  mbedtls_sha256_init(&C);
  // The 0 selects SHA-256; a 1 would select SHA-224.
  mbedtls_sha256_starts_ret(&C, 0);
  size_t Total = 0;
  for (UINTN I = 0; I < BlockCount; I++) {
    // The blocks are hashed as one run of bytes, so "ab" followed by "c" gives the digest of
    // "abc".
    mbedtls_sha256_update_ret(&C, Blocks[I], Sizes[I]);
    Total += Sizes[I];
  }
  mbedtls_sha256_finish_ret(&C, Digest);
  mbedtls_sha256_free(&C);
  Board().HashCalls++;
  TraceLine("board", "firmware hash: SHA-256 of %zu bytes", Total);
  return EFI_SUCCESS;
}

}  // namespace

EFI_HANDLE InstallResetRequest(uint8_t Requested, uint8_t ResetType) {
  BoardState &S = Board();
  // The driver gets a pointer to this very record, so whatever it writes there shows up in
  // ResetRequestRecord.
  S.Reset = {Requested, ResetType};
  S.ResetInstalled = true;
  return Install(RESET_REQUEST_PROTOCOL_GUID, "BoardResetRequest", &S.Reset);
}

const RESET_REQUEST_RECORD *ResetRequestRecord() { return Board().ResetInstalled ? &Board().Reset : nullptr; }

EFI_HANDLE InstallBoardSetupPlatform(const DirectBootConfig &Config) {
  BoardState &S = Board();
  S.Direct = Config;
  S.Setup = {nullptr, SetupEntry, DirectBootEnabled, GetDirectBootRecord};
  return Install(BOARD_SETUP_PLATFORM_PROTOCOL_GUID, "BoardSetupPlatform", &S.Setup);
}

unsigned SetupEntryCalls() { return Board().SetupEntryCalls; }

EFI_HANDLE InstallBoardKeyPoll() {
  BoardState &S = Board();
  S.KeyPoll = {nullptr, KeyPoll};
  return Install(BOARD_KEY_POLL_PROTOCOL_GUID, "BoardKeyPoll", &S.KeyPoll);
}

unsigned BoardKeyPollCalls() { return Board().KeyPollCalls; }

EFI_HANDLE InstallBoardEfiBoot() {
  BoardState &S = Board();
  S.EfiBoot = {BeforeEfiBoot, AfterEfiBoot};
  return Install(BOARD_EFI_BOOT_PROTOCOL_GUID, "BoardEfiBoot", &S.EfiBoot);
}

EFI_HANDLE InstallLegacyRegion() {
  BoardState &S = Board();
  // The buffer gets its full size before the protocol is published, and RegionCopy never resizes
  // it, so the host addresses it hands out stay put.
  S.RegionBytes.assign(kLegacyRegionSize, 0);
  S.RegionUsed = 0;
  S.Region = {nullptr, RegionCopy};
  return Install(LEGACY_REGION_PROTOCOL_GUID, "LegacyRegion", &S.Region);
}

const std::vector<uint8_t> &LegacyRegionBytes() { return Board().RegionBytes; }

int64_t LegacyRegionOffset(uint64_t Address) {
  const std::vector<uint8_t> &R = Board().RegionBytes;
  uint64_t Base = (uint64_t)(uintptr_t)R.data();
  // The lower bound is tested first, because the subtraction is unsigned. Base + 0x20 gives 0x20,
  // and Base + 0x20000 is already outside and gives -1.
  return !R.empty() && Address >= Base && Address - Base < R.size() ? (int64_t)(Address - Base) : -1;
}

EFI_HANDLE InstallSataBus(const std::vector<SataDeviceConfig> &Devices, bool Loop) {
  BoardState &S = Board();
  S.SataDevices.clear();
  S.Commands.clear();
  S.Sata = {};
  SATA_DEVICE_LINK *Head = &S.Sata.DeviceList;
  // An empty list is a head linked to itself, so the first device is appended by the same steps as
  // the later ones.
  Head->ForwardLink = Head->BackLink = Head;
  for (const SataDeviceConfig &C : Devices) {
    // Each device has its own allocation, so its links and record address stay valid while the
    // vector grows.
    auto D = std::make_unique<SataDevice>();
    D->Port = C.Port;
    uint8_t *Link = (uint8_t *)D->Link();
    // Copied with memcpy because the field may lie at an unaligned address.
    std::memcpy(Link - SATA_DEVICE_PORT_BEFORE_LINK, &C.Port, sizeof C.Port);
    Link[-(ptrdiff_t)SATA_DEVICE_CAPS_BEFORE_LINK] = C.Capabilities;
    std::memcpy(Link - SATA_DEVICE_FEATURES_BEFORE_LINK, &C.Features, sizeof C.Features);
    // Appends before the head: with A already last, adding B sets B's links to the head and A,
    // then A's forward link and the head's back link to B.
    SATA_DEVICE_LINK *New = D->Link(), *Last = Head->BackLink;
    New->ForwardLink = Head;
    New->BackLink = Last;
    Last->ForwardLink = New;
    Head->BackLink = New;
    S.SataDevices.push_back(std::move(D));
  }
  // Only the last forward link changes, so a forward walk never returns to the head while the back
  // links stay whole. A single device ends up pointing at itself.
  if (Loop && !S.SataDevices.empty()) S.SataDevices.back()->Link()->ForwardLink = S.SataDevices.front()->Link();
  S.Sata.ExecuteCommand = SataExecute;
  return Install(SATA_BUS_PROTOCOL_GUID, "SataBus", &S.Sata);
}

const std::vector<SataCommand> &SataCommands() { return Board().Commands; }

EFI_HANDLE InstallBootTimePolicy(uint8_t Enabled, uint8_t AskPassword) {
  BoardState &S = Board();
  S.Policy.fill(0);
  S.Policy[BOOT_TIME_POLICY_ENABLED] = Enabled;
  S.Policy[BOOT_TIME_POLICY_ASK_PASSWORD] = AskPassword;
  return Install(BOOT_TIME_POLICY_PROTOCOL_GUID, "BootTimePolicy", S.Policy.data());
}

EFI_HANDLE InstallTpmInfo(const std::array<uint8_t, TPM_INFO_RECORD_SIZE> &Record) {
  BoardState &S = Board();
  // The record is copied, so the caller's array need not outlive this call.
  S.Tpm = Record;
  return Install(TPM_INFO_PROTOCOL_GUID, "TpmInfo", S.Tpm.data());
}

EFI_HANDLE InstallFirmwareHash() {
  BoardState &S = Board();
  S.Hash = {nullptr, nullptr, Hash};
  return Install(FIRMWARE_HASH_PROTOCOL_GUID, "FirmwareHash", &S.Hash);
}

unsigned FirmwareHashCalls() { return Board().HashCalls; }

}  // namespace host

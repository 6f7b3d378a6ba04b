// The salt of a stored password: the platform's random numbers, or, on a
// platform without them, the time-stamp counter mixed with what tells this
// machine from others (its SMBIOS tables: serial numbers and UUID).
#include "Hardware.h"
#include "efi/Guids.h"
#include "efi/protocols/Rng.h"
#include "engine/core/DriverLib.h"
#include "engine/passwords/PasswordHash.h"
#include "engine/passwords/Passwords.h"

namespace {

// The SMBIOS entry points, as far as they are read here.
#define SMBIOS3_ANCHOR_SIZE 5
#define SMBIOS3_ENTRY_MIN_LENGTH 24
#define SMBIOS3_TABLE_SIZE_OFFSET 12
#define SMBIOS3_TABLE_ADDRESS_OFFSET 16
#define SMBIOS_ANCHOR_SIZE 4
#define SMBIOS_ENTRY_MIN_LENGTH 31
#define SMBIOS_TABLE_SIZE_OFFSET 22
#define SMBIOS_TABLE_ADDRESS_OFFSET 24
// More than any board's structure table; a larger claim is cut here.
#define SMBIOS_MIX_LIMIT 0x10000

struct MixInput {
  UINT64 Tsc;
  UINT64 Count;
  UINT8 TableDigest[SHA256_DIGEST_SIZE];
  UINT64 TscAfter;
};

UINT64 ReadUnaligned(const UINT8 *P, UINTN Bytes) {
  UINT64 V = 0;
  for (UINTN I = 0; I < Bytes; I++) V |= (UINT64)P[I] << (8 * I);
  return V;
}

// SHA-256 of the SMBIOS structure table (with its entry point), or zeros
// when the platform has none. The table is the platform's own, found through
// the configuration table; only its claimed size is trusted, and only up to
// SMBIOS_MIX_LIMIT bytes.
VOID DigestSmbiosTables(UINT8 Digest[SHA256_DIGEST_SIZE]) {
  ZeroMem(Digest, SHA256_DIGEST_SIZE);
  EFI_GUID Guid3 = SMBIOS3_TABLE_GUID;
  EFI_GUID Guid2 = SMBIOS_TABLE_GUID;
  const UINT8 *Entry = (const UINT8 *)GetConfigurationTable(&Guid3);
  UINT64 Address = 0, Size = 0;
  if (Entry != NULL && CompareMem(Entry, "_SM3_", SMBIOS3_ANCHOR_SIZE) == 0 &&
      Entry[6] >= SMBIOS3_ENTRY_MIN_LENGTH) {
    Size = ReadUnaligned(Entry + SMBIOS3_TABLE_SIZE_OFFSET, 4);
    Address = ReadUnaligned(Entry + SMBIOS3_TABLE_ADDRESS_OFFSET, 8);
  } else {
    Entry = (const UINT8 *)GetConfigurationTable(&Guid2);
    if (Entry == NULL || CompareMem(Entry, "_SM_", SMBIOS_ANCHOR_SIZE) != 0 || Entry[5] < SMBIOS_ENTRY_MIN_LENGTH)
      return;
    Size = ReadUnaligned(Entry + SMBIOS_TABLE_SIZE_OFFSET, 2);
    Address = ReadUnaligned(Entry + SMBIOS_TABLE_ADDRESS_OFFSET, 4);
  }
  if (Address == 0 || Size == 0) return;
  if (Size > SMBIOS_MIX_LIMIT) Size = SMBIOS_MIX_LIMIT;
  Sha256((const VOID *)(UINTN)Address, (UINTN)Size, Digest);
}

}  // namespace

EFI_STATUS EFIAPI NewPasswordSalt(UINT8 Salt[PASSWORD_SALT_SIZE]) {
  if (Salt == NULL) return EFI_INVALID_PARAMETER;
  EFI_GUID RngGuid = EFI_RNG_PROTOCOL_GUID;
  EFI_RNG_PROTOCOL *Rng = NULL;
  BOOLEAN Drawn = FALSE;
  if (Bs() != NULL && !EFI_ERROR(Bs()->LocateProtocol(&RngGuid, NULL, (VOID **)&Rng)) && Rng != NULL &&
      Rng->GetRNG != NULL)
    Drawn = !EFI_ERROR(Rng->GetRNG(Rng, NULL, PASSWORD_SALT_SIZE, Salt));
  if (!Drawn) {
    MixInput Mix;
    ZeroMem(&Mix, sizeof Mix);
    Mix.Tsc = AsmReadTsc();
    Mix.Count = ++gPasswords.SaltCount;
    DigestSmbiosTables(Mix.TableDigest);
    Mix.TscAfter = AsmReadTsc();
    UINT8 Digest[SHA256_DIGEST_SIZE];
    EFI_STATUS Status = Sha256(&Mix, sizeof Mix, Digest);
    if (EFI_ERROR(Status)) return Status;
    CopyMem(Salt, Digest, PASSWORD_SALT_SIZE);
  }
  // A stored form never begins with a zero character: that means "none".
  if (Salt[0] == 0 && Salt[1] == 0) Salt[0] = 1;
  return EFI_SUCCESS;
}

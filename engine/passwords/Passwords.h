// The setup passwords: the password variable (variable 5), which passwords
// are installed, the encoding that turns a typed password into its stored
// form, and which controls hold stored forms.
//
// The stored form of a password is one-way: an 8-byte salt followed by a
// PBKDF2-HMAC-SHA256 digest of the text with the letters a to z folded to
// upper case, in the 40 bytes of the password's field. The salt's first two
// bytes are never both zero, so a stored form never begins with a zero
// character and an all-zero field still means "no password". A stored form
// is checked by encoding the typed text again with the stored salt
// (PasswordMatchesStored), never by decoding.
//
// Every copy of a typed text made here is wiped before it is freed.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "engine/store/Defaults.h"

// The password variable: user password, administrator password, quiet-boot byte.
#define PASSWORD_FIELD_SIZE 40
#define PASSWORD_USER_OFFSET 0
#define PASSWORD_ADMIN_OFFSET 40
#define PASSWORD_QUIET_BOOT_OFFSET 80
// Characters of a typed setup password.
#define PASSWORD_MAX_CHARS (PASSWORD_FIELD_SIZE / 2)

// Bits of GetInstalledPasswords.
#define PASSWORD_USER_INSTALLED 0x01
#define PASSWORD_ADMIN_INSTALLED 0x02

// The stored form: the salt, then the digest in the rest of the field (32
// bytes in a 40-byte field; a smaller field keeps a shorter digest, at
// least PASSWORD_MIN_DIGEST_SIZE bytes).
#define PASSWORD_SALT_SIZE 8
#define PASSWORD_MIN_DIGEST_SIZE 8
#define PASSWORD_MAX_STORED_SIZE 40
// Rounds of PBKDF2: some tens of milliseconds per check on the board, so
// that guessing from a copy of the variable is slow.
#define PASSWORD_HASH_ITERATIONS 20000

struct PasswordState {
  // While a comparison runs: the salt of the stored form, which the default
  // encoding uses instead of drawing a new one. NULL otherwise.
  const UINT8 *CompareSalt;
  // Set by the default encoding when it could not encode (the buffer is
  // then all zeros), so that the callers never store or accept that.
  BOOLEAN EncodeFailed;
  // Mixed into every salt made without the platform's RNG, so that two
  // salts in a row differ even with a coarse time-stamp counter.
  UINT64 SaltCount;
};
extern PasswordState gPasswords;
VOID EFIAPI ResetPasswordState(VOID);

// Overwrites Size bytes with zeros in a way the compiler keeps before a free.
VOID EFIAPI WipeMem(VOID *Buffer, UINTN Size);
// WipeMem, then FreePool; nothing for NULL.
VOID EFIAPI WipeFreePool(VOID *Buffer, UINTN Size);

// Changes "a" to "z" to "A" to "Z" in the first Chars characters (up to the
// first zero character).
VOID EFIAPI UpcasePasswordText(CHAR16 *Text, UINTN Chars);

// The password variable in a new pool buffer (the caller frees it): the
// cached copy when the variable list has more than five variables and the
// copy is exactly 81 bytes, otherwise a fresh read. EFI_INVALID_PARAMETER
// for missing arguments; EFI_NOT_FOUND when nothing can be read.
EFI_STATUS EFIAPI ReadPasswordVariable(VOID **Buffer, UINTN *Size);

// PASSWORD_USER_INSTALLED and PASSWORD_ADMIN_INSTALLED for the fields that
// are not all zero; 0 when the variable cannot be read or is not exactly 81
// bytes.
UINT32 EFIAPI GetInstalledPasswords(VOID);

// Runs the password-encode hook over Size bytes of Buffer (the typed text,
// zero-filled), which then hold the stored form. EFI_DEVICE_ERROR when the
// default encoding could not encode (Buffer is then all zeros): a caller
// never stores or compares that.
EFI_STATUS EFIAPI EncodePasswordInPlace(VOID *Buffer, UINTN Size);

// The stored form of Size bytes of Password in a new pool buffer of Size
// bytes, made by the password-encode hook. An empty password (first
// character 0) comes back as it came, not copied: the caller frees the
// result only when it is not Password. NULL when the pool is exhausted or
// the encoding failed.
VOID *EFIAPI EncodePassword(const VOID *Password, UINTN Size);

// Whether Typed, encoded with the salt of Stored (StoredSize bytes, the size
// the stored form was made for), equals Stored. False for an all-zero Stored
// and whenever the encoding fails. Typed is read up to its terminator or
// StoredSize / 2 characters; it is not changed.
BOOLEAN EFIAPI PasswordMatchesStored(const CHAR16 *Typed, const UINT8 *Stored, UINTN StoredSize);

// The default routine of the password-encode hook (and its only handler):
// Buffer holds *Size bytes of UTF-16 text (Size points at a UINTN byte
// count) and receives the stored form in its first min(Size, 40)
// bytes, zeros after them. The salt is CompareSalt during a comparison, else
// a new one. A field too small for the salt and the shortest digest, or a
// failure of the salt or the hash, leaves all zeros and sets EncodeFailed.
VOID EFIAPI EncodePasswordDefault(VOID *Buffer, VOID *Size);

// The stored form of the first Chars characters of Text (up to a zero
// character) with Salt, in OutSize bytes (the salt, then the digest; at most
// 40 bytes are written, the rest is zeroed). EFI_INVALID_PARAMETER for a
// missing buffer or an OutSize below the salt and the shortest digest;
// EFI_OUT_OF_RESOURCES; EFI_DEVICE_ERROR from the hash.
EFI_STATUS EFIAPI HashPasswordText(const CHAR16 *Text, UINTN Chars, const UINT8 Salt[PASSWORD_SALT_SIZE], UINT8 *Out,
                                   UINTN OutSize);

// A new salt whose first two bytes are not both zero: from the platform's RNG
// protocol when there is one, else from the time-stamp counter mixed with
// the machine's SMBIOS tables (serial numbers and UUID) through SHA-256.
EFI_STATUS EFIAPI NewPasswordSalt(UINT8 Salt[PASSWORD_SALT_SIZE]);

// Whether the password control's stored value begins with a non-zero
// character (its maximum size read at its offset from the cache).
BOOLEAN EFIAPI IsPasswordControlSet(const CONTROL_INFO *Control);
// Whether the control's value is stored encoded: its variable is the
// password variable (5) or the drive-security state (6).
BOOLEAN EFIAPI IsEncodedPasswordControl(const CONTROL_INFO *Control);

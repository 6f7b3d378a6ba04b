// The one-way functions behind the stored passwords: SHA-256 and
// PBKDF2-HMAC-SHA256, both from Mbed TLS. Nothing here keeps a copy of what it
// is given; the library wipes its HMAC pads before it frees them.
#pragma once
#include "efi/Efi.h"

#define SHA256_DIGEST_SIZE 32

// SHA-256 of Size bytes. EFI_INVALID_PARAMETER for a missing buffer;
// EFI_DEVICE_ERROR when the library fails.
EFI_STATUS EFIAPI Sha256(const VOID *Data, UINTN Size, UINT8 Digest[SHA256_DIGEST_SIZE]);

// PBKDF2 with HMAC-SHA256: KeySize bytes derived from the password and the
// salt with Iterations rounds. EFI_INVALID_PARAMETER for a missing buffer, no
// rounds or no key; EFI_OUT_OF_RESOURCES when the HMAC context cannot be
// allocated; EFI_DEVICE_ERROR when the library fails. The key is zero on
// failure.
EFI_STATUS EFIAPI Pbkdf2HmacSha256(const VOID *Password, UINTN PasswordSize, const VOID *Salt, UINTN SaltSize,
                                   UINT32 Iterations, UINT8 *Key, UINTN KeySize);

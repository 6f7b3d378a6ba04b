// SHA-256 and PBKDF2-HMAC-SHA256 through Mbed TLS: Debian's library on the
// host, its sources built bare-metal for the firmware.
#include "engine/passwords/PasswordHash.h"

#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/sha256.h>

#include "engine/core/DriverLib.h"

EFI_STATUS EFIAPI Sha256(const VOID *Data, UINTN Size, UINT8 Digest[SHA256_DIGEST_SIZE]) {
  if ((Data == NULL && Size != 0) || Digest == NULL) return EFI_INVALID_PARAMETER;
  // The last argument selects the variant: 0 is SHA-256, whose 32 bytes fill Digest, while 1 would
  // be SHA-224.
  if (mbedtls_sha256_ret((const unsigned char *)Data, Size, Digest, 0) != 0) return EFI_DEVICE_ERROR;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Pbkdf2HmacSha256(const VOID *Password, UINTN PasswordSize, const VOID *Salt, UINTN SaltSize,
                                   UINT32 Iterations, UINT8 *Key, UINTN KeySize) {
  // A NULL password or salt is accepted when its size is 0. The upper bound on KeySize keeps the
  // later cast to UINT32 from cutting it short.
  if ((Password == NULL && PasswordSize != 0) || (Salt == NULL && SaltSize != 0) || Key == NULL || KeySize == 0 ||
      Iterations == 0 || KeySize > 0xFFFFFFFFULL)
    return EFI_INVALID_PARAMETER;
  // Cleared up front, so that the early returns below also leave a zero key.
  ZeroMem(Key, KeySize);
  const mbedtls_md_info_t *Info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  if (Info == NULL) return EFI_DEVICE_ERROR;
  mbedtls_md_context_t Context;
  // Init comes before setup, so that the context can be freed even when setup fails.
  mbedtls_md_init(&Context);
  // The 1 asks for the HMAC pads as well, which PBKDF2 needs.
  int Result = mbedtls_md_setup(&Context, Info, 1);
  if (Result == MBEDTLS_ERR_MD_ALLOC_FAILED) {
    mbedtls_md_free(&Context);
    return EFI_OUT_OF_RESOURCES;
  }
  if (Result == 0)
    Result = mbedtls_pkcs5_pbkdf2_hmac(&Context, (const unsigned char *)Password, PasswordSize,
                                       (const unsigned char *)Salt, SaltSize, Iterations, (UINT32)KeySize, Key);
  // Wipes the pads and the digest state, which hold what the password keyed.
  mbedtls_md_free(&Context);
  if (Result != 0) {
    // The library may have written part of the key before it failed.
    ZeroMem(Key, KeySize);
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

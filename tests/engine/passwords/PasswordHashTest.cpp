// SHA-256 and PBKDF2-HMAC-SHA256 against their published test vectors.
#include "engine/passwords/PasswordHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HexText.h"

namespace {

struct ShaCase {
  std::string Message;
  const char *Digest;
};

TEST(PasswordHashTest, Sha256MatchesThePublishedVectors) {
  const ShaCase Cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const ShaCase &C : Cases) {
    uint8_t Digest[SHA256_DIGEST_SIZE];
    ASSERT_EQ(Sha256(C.Message.data(), C.Message.size(), Digest), EFI_SUCCESS);
    EXPECT_EQ(HexText(Digest, sizeof Digest), C.Digest) << C.Message.size() << " bytes";
  }
}

struct Pbkdf2Case {
  std::string Password;
  std::string Salt;
  uint32_t Iterations;
  const char *Key;  // its length is the key size asked for
};

// RFC 7914 section 11 and the vectors published beside RFC 6070's for SHA-256.
TEST(PasswordHashTest, Pbkdf2HmacSha256MatchesThePublishedVectors) {
  const Pbkdf2Case Cases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd5"
       "09112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078"
       "478f62b397f33c8d"},
      {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
  };
  for (const Pbkdf2Case &C : Cases) {
    std::vector<uint8_t> Key(strlen(C.Key) / 2, 0xEE);
    ASSERT_EQ(Pbkdf2HmacSha256(C.Password.data(), C.Password.size(), C.Salt.data(), C.Salt.size(), C.Iterations,
                               Key.data(), Key.size()),
              EFI_SUCCESS);
    EXPECT_EQ(HexText(Key.data(), Key.size()), C.Key) << C.Password << " / " << C.Iterations;
  }
}

TEST(PasswordHashTest, Pbkdf2RefusesWhatItCannotDerive) {
  uint8_t Key[32];
  memset(Key, 0xEE, sizeof Key);
  const char *P = "password";
  EXPECT_EQ(Pbkdf2HmacSha256(P, 8, "salt", 4, 0, Key, sizeof Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Pbkdf2HmacSha256(P, 8, "salt", 4, 1, nullptr, sizeof Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Pbkdf2HmacSha256(P, 8, "salt", 4, 1, Key, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Pbkdf2HmacSha256(nullptr, 8, "salt", 4, 1, Key, sizeof Key), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Pbkdf2HmacSha256(P, 8, nullptr, 4, 1, Key, sizeof Key), EFI_INVALID_PARAMETER);
  // An empty password and an empty salt are valid input.
  EXPECT_EQ(Pbkdf2HmacSha256(nullptr, 0, nullptr, 0, 1, Key, sizeof Key), EFI_SUCCESS);
  uint8_t Digest[SHA256_DIGEST_SIZE];
  EXPECT_EQ(Sha256(nullptr, 1, Digest), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Sha256("abc", 3, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace

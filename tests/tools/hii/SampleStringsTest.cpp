// The package list that x900_string_package compiled at build time.
#include "HiiFixture.h"
#include "SampleStringIds.h"

namespace sample {
// The array has no bound here, so sizeof cannot be used on it; the length comes from the separate
// symbol.
extern const unsigned char kSampleStrings[];
extern const unsigned long kSampleStringsSize;
}  // namespace sample

namespace hiitool {
namespace {

class SampleStringsTest : public HiiFixture {};

TEST_F(SampleStringsTest, BuildTimePackagesServeEveryLanguage) {
  // Checked at compile time, so ids that no longer match the string source stop the build instead
  // of failing at run time.
  static_assert(sample::STR_TITLE == 3 && sample::STR_SAVE_EXIT == 0x20, "ids from the source");
  Bytes List(sample::kSampleStrings, sample::kSampleStrings + sample::kSampleStringsSize);
  EFI_HII_HANDLE H = Add(List);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(Languages(H), "en-US;fr-FR;zh-cht;chs;ja-JP;de-DE;es-ES;ru-RU;ko-KR");
  std::u16string T;
  // Id 1 holds each language's own name.
  ASSERT_EQ(Get(H, "ko-KR", 1, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"\uD55C\uAD6D\uC5B4");
  ASSERT_EQ(Get(H, "de-DE", sample::STR_TITLE, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"KVT UEFI-BIOS-Dienstprogramm");
  ASSERT_EQ(Get(H, "en-US", sample::STR_SAVE_EXIT, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"\x1B[1;37;40mSave & Exit\x1B[0m");
  ASSERT_EQ(Get(H, "ja-JP", sample::STR_SAVE_EXIT, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"\u4FDD\u5B58\u3057\u3066\u7D42\u4E86");
  // ru-RU is in the list but has no title, so the lookup fails rather than returning another
  // language's text.
  EXPECT_EQ(Get(H, "ru-RU", sample::STR_TITLE, &T), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace hiitool

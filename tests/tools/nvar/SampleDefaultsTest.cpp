// The store that x900_nvar_store built at build time.
#include <gtest/gtest.h>

#include "NvarReader.h"
#include "NvarStore.h"
#include "SetupGuids.h"
#include "core/NvramFile.h"
#include "efi/Guids.h"

namespace sample {
extern const unsigned char kSampleDefaults[];
extern const unsigned long kSampleDefaultsSize;
extern const unsigned char kSampleDefaultsEntry[];
extern const unsigned long kSampleDefaultsEntrySize;
}  // namespace sample

namespace nvartool {
namespace {

constexpr EFI_GUID kSetup = SETUP_VARIABLE_GUID;
constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;

TEST(SampleDefaultsTest, BuildTimeStoreHoldsTheLatestVersions) {
  nvartest::NvarReader R(sample::kSampleDefaults, sample::kSampleDefaultsSize);
  uint8_t D[16];
  size_t Size = sizeof D;
  ASSERT_EQ(R.GetVariable(u"Setup", kSetup, &Size, D), EFI_SUCCESS);
  EXPECT_EQ(Bytes(D, D + Size), (Bytes{1, 1, 2, 0, 't', 'a', 'i', 'l'}));
  Size = sizeof D;
  ASSERT_EQ(R.GetVariable(u"Timeout", kGlobal, &Size, D), EFI_SUCCESS);
  EXPECT_EQ(Bytes(D, D + Size), (Bytes{5, 0}));

  std::vector<host::NvramVariable> Vars;
  std::string Error;
  std::string Entry((const char *)sample::kSampleDefaultsEntry, sample::kSampleDefaultsEntrySize);
  ASSERT_TRUE(host::ParseNvramText("x900-nvram 1\n" + Entry, &Vars, &Error)) << Error;
  ASSERT_EQ(Vars.size(), 1u);
  EXPECT_EQ(Vars[0].Name, u"StdDefaults");
  EXPECT_EQ(Vars[0].Data, Bytes(sample::kSampleDefaults, sample::kSampleDefaults + sample::kSampleDefaultsSize));
}

}  // namespace
}  // namespace nvartool

// Forms and string packages built by the tools go through the simulated HII
// database unchanged.
#include <cstring>

#include "HiiFixture.h"
#include "IfrSample.h"
#include "PackageList.h"
#include "StringPackage.h"
#include "hii/PackageReader.h"

namespace hiitool {
namespace {

constexpr EFI_GUID kList = {0x7F4A0B12, 0x9C5D, 0x4E3F, {0xB0, 0x21, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98}};

class IfrDatabaseTest : public HiiFixture {};

// The first package of the type in a package list, or empty.
Bytes FindPackage(const Bytes &List, uint8_t Type) {
  // Offset counts from the start of the list and Length includes the package header, so the slice
  // is the whole package, ready to be compared with the builder's output.
  host::hii::PackageListInfo Info;
  EXPECT_EQ(host::hii::ReadPackageList(List.data(), List.size(), &Info), EFI_SUCCESS);
  for (const host::hii::PackageSpan &P : Info.Packages)
    if (P.Type == Type) return Bytes(List.begin() + (long)P.Offset, List.begin() + (long)(P.Offset + P.Length));
  return {};
}

TEST_F(IfrDatabaseTest, FormsPackageExportsBackIdentically) {
  Bytes Forms = BuildSampleFormSet().Package();
  std::vector<Bytes> Packages = {Forms};
  // fr-FR deliberately has no id 2, which the last check of this test relies on.
  for (Bytes &S : BuildStringPackages({{"en-US", 1, {{1, u"English"}, {2, u"Sample"}}},
                                       {"fr-FR", 1, {{1, u"Fran\u00E7ais"}}}}))
    Packages.push_back(S);
  Bytes List = BuildPackageList(kList, Packages);
  EFI_HII_HANDLE H = Add(List);
  ASSERT_NE(H, nullptr);

  Bytes Exported = Export(H);
  EXPECT_EQ(FindPackage(Exported, EFI_HII_PACKAGE_FORMS), Forms);
  EXPECT_EQ(std::memcmp(Exported.data(), &kList, sizeof kList), 0);

  // Size goes in as the room in bytes, here four handles, and comes back as the bytes used. One
  // handle's worth means that no other list with a forms package is registered.
  UINTN Size = sizeof(EFI_HII_HANDLE) * 4;
  EFI_HII_HANDLE Handles[4] = {};
  ASSERT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FORMS, nullptr, &Size, Handles), EFI_SUCCESS);
  EXPECT_EQ(Size, sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(Handles[0], H);

  std::u16string T;
  ASSERT_EQ(Get(H, "en-US", 2, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"Sample");
  // The fr-FR package exists but lacks this id, so the answer is "not found" and no other
  // language's text is put in its place.
  EXPECT_EQ(Get(H, "fr-FR", 2, &T), EFI_NOT_FOUND);
}

TEST_F(IfrDatabaseTest, SmallestFormsetIsAcceptedAndExportedUnchanged) {
  IfrBuilder B;
  // The checkbox opens its scope only because of Scope::Open. The three End calls close the
  // checkbox, the form and the formset, in that order.
  B.FormSet(kSampleFormSet, 1, 2).Class(1).SubClass(0).Form(1, 3).Checkbox({.Prompt = 4, .Id = 1}, 0, Scope::Open)
      .SwitchCheckbox().End().End().End();
  Bytes Forms = B.Package();
  EFI_HII_HANDLE H = Add(BuildPackageList(kList, {Forms}));
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(FindPackage(Export(H), EFI_HII_PACKAGE_FORMS), Forms);
}

}  // namespace
}  // namespace hiitool

// The generator of the board's blob, end to end in one process: the engine
// parses the board's formsets at "build time", and a later machine loads the
// blob and builds its pages from it. The pages built from the blob must be
// the pages that parsing gives.
#include "BlobGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "EngineBlob.h"
#include "board/forms/BoardDriver.h"
#include "board/forms/FormPageListing.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Variables.h"
#include "engine/store/Defaults.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/blob/SetupBlobCheck.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace {

using blobtool::Bytes;

const blobtool::BlobSpec &BaseDescription() {
  static const blobtool::BlobSpec Base =
      blobtool::LoadBlobDescription(std::string(X900_SOURCE_DIR) + "/sim/board/board-blob.txt");
  return Base;
}

const Bytes &GeneratedBlob() {
  static const Bytes Blob =
      blobtool::BuildBlob(blobtool::GenerateBlob(BaseDescription(), boardforms::BuildTimeFormsets()));
  return Blob;
}

EFI_STATUS Check(const Bytes &B) {
  std::vector<uint64_t> Aligned((B.size() + 7) / 8 + 1);
  memcpy(Aligned.data(), B.data(), B.size());
  return ValidateSetupDataBlob((const UINT8 *)Aligned.data(), B.size());
}

// A machine with the board's drivers and the engine on it, the blob
// installed as start-up installs it; the listing of ParseAllFormsets.
std::string ParseWithBlob(const Bytes &Blob, const boardforms::BoardVariant &V) {
  host::Machine M{host::MachineConfig{}};
  EXPECT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
  host::HostSetVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE_GUID, 7, {'e', 'n', '-', 'U', 'S', 0});
  LocateHiiProtocols();
  EXPECT_EQ(boardforms::InstallBoardFormDrivers(V), EFI_SUCCESS);
  EXPECT_EQ(blobtool::InstallEngineBlob(Blob), EFI_SUCCESS);
  std::string Listing;
  if (ParseAllFormsets() == EFI_SUCCESS)
    Listing = boardforms::FormatFormPages(gSetupData, boardforms::StoredDynamicPageCount(),
                                          boardforms::HiiDatabaseStrings());
  ResetFormTables();
  boardforms::ForgetBoardFormDrivers();
  FreeVariableCache();
  FreeVariableReadCopies();
  FreeDefaultsState();
  ReleaseSetupDataBlob();
  ResetLanguageCaches();
  FreeExprStacks();
  DriverLibDestructor();
  return Listing;
}

// The listing's pages after page 0 (the main page's links are built
// differently from the blob and from a parse).
std::string PagesAfterMain(const std::string &Listing) {
  size_t At = Listing.find("\npage 1 ");
  return At == std::string::npos ? "" : Listing.substr(At);
}

std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) Out.push_back(L);
  return Out;
}

// The lines where two listings differ, for a message that shows only them.
std::string Differences(const std::string &A, const std::string &B) {
  std::vector<std::string> L = Lines(A), R = Lines(B);
  std::string Out;
  for (size_t I = 0; I < std::max(L.size(), R.size()); I++) {
    const std::string &X = I < L.size() ? L[I] : "(none)", &Y = I < R.size() ? R[I] : "(none)";
    if (X != Y) Out += "  blob:   " + X + "\n  parsed: " + Y + "\n";
  }
  return Out;
}

TEST(BlobGenerator, TheBoardsBlobHoldsTogetherAndIsTheSameEveryTime) {
  const Bytes &Blob = GeneratedBlob();
  ASSERT_EQ(Check(Blob), EFI_SUCCESS);
  EXPECT_EQ(blobtool::BuildBlob(blobtool::GenerateBlob(BaseDescription(), boardforms::BuildTimeFormsets())), Blob);

  blobtool::BlobSpec S = blobtool::GenerateBlob(BaseDescription(), boardforms::BuildTimeFormsets());
  // The base's fixed variables stay where the engine looks for them.
  ASSERT_GE(S.Variables.size(), 24u);
  for (size_t I = 0; I < 24; I++) EXPECT_EQ(S.Variables[I].Name, BaseDescription().Variables[I].Name) << I;
  // One formset record per board formset after the main page's, each with
  // the length of the package its driver registers.
  std::vector<boardforms::FormsetSpec> Forms = boardforms::BuildTimeFormsets();
  ASSERT_EQ(S.Formsets.size(), Forms.size() + 1);
  for (size_t I = 0; I < Forms.size(); I++) {
    EXPECT_EQ(memcmp(&S.Formsets[I + 1].Guid, &Forms[I].FormsetGuid, sizeof(EFI_GUID)), 0);
    EXPECT_EQ(S.Formsets[I + 1].PackageLength, boardforms::FormsetFormsPackage(Forms[I]).size());
  }
  // The main page links every formset's first page.
  size_t TopLevel = 0;
  for (size_t J = 1; J < S.Pages.size(); J++) TopLevel += S.Pages[J].ParentPage == 0;
  EXPECT_EQ(TopLevel, Forms.size());
  EXPECT_EQ(S.Pages[0].Controls.size(), Forms.size());
}

TEST(BlobGenerator, PagesFromTheBlobAreThePagesParsingGives) {
  const Bytes &Blob = GeneratedBlob();
  std::string FromBlob = ParseWithBlob(Blob, {});
  std::string Parsed =
      ParseWithBlob(blobtool::BuildBlob(blobtool::StartingBlob(BaseDescription(), boardforms::BuildTimeFormsets())), {});
  ASSERT_NE(FromBlob, "");
  EXPECT_EQ(FromBlob.substr(0, FromBlob.find('\n')), "dynamic-page-count 0");
  EXPECT_EQ(Parsed.substr(0, Parsed.find('\n')), "dynamic-page-count 5");
  // Conditions too: a control inside a SUPPRESS_IF or GRAY_OUT_IF keeps it.
  EXPECT_NE(PagesAfterMain(Parsed).find("prompt \"IOMMU\" variable 0 \"Setup\" offset 0x0001 width 1 flags 0x00000001 "
                                        "op ONE_OF cond SUPPRESS_IF"),
            std::string::npos);
  EXPECT_EQ(Differences(PagesAfterMain(FromBlob), PagesAfterMain(Parsed)), "");
}

TEST(BlobGenerator, StartingBlobKnowsEveryFormsetAndMatchesNone) {
  blobtool::BlobSpec S = blobtool::StartingBlob(BaseDescription(), boardforms::BuildTimeFormsets());
  std::vector<boardforms::FormsetSpec> Forms = boardforms::BuildTimeFormsets();
  ASSERT_EQ(S.Pages.size(), Forms.size() + 1);
  for (size_t I = 0; I < Forms.size(); I++) {
    EXPECT_EQ(S.Pages[I + 1].FormsetIndex, I + 1);
    EXPECT_EQ(S.Formsets[I + 1].PackageLength, 0u);
  }
  EXPECT_EQ(S.Pages[1].FormId, 0x1000);
  EXPECT_EQ(S.Formsets[2].Class, 1);
  EXPECT_EQ(S.Formsets[2].SubClass, 1);
  // A base with pages beyond page 0 cannot be merged.
  blobtool::BlobSpec Two = BaseDescription();
  Two.Pages.push_back({});
  EXPECT_THROW(blobtool::StartingBlob(Two, Forms), blobtool::BlobError);
  // Malformed opcodes in a formset are refused, not walked past.
  Forms[0].Ifr[1] = 0x01;
  EXPECT_THROW(blobtool::StartingBlob(BaseDescription(), Forms), blobtool::BlobError);
}

TEST(BlobGenerator, ToolWritesTheBlobOrExplainsWhy) {
  auto Dir = std::filesystem::temp_directory_path() / ("x900blobgen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::string Out = (Dir / "blob.bin").string();
  std::string Desc = std::string(X900_SOURCE_DIR) + "/sim/board/board-blob.txt";
  std::ostringstream Err;
  ASSERT_EQ(blobtool::RunBlobGenerator({"generate", Desc, "-o", Out}, Err), 0) << Err.str();
  std::ifstream In(Out, std::ios::binary);
  Bytes Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Written, GeneratedBlob());
  EXPECT_EQ(blobtool::RunBlobGenerator({"generate", Desc}, Err), 2);
  EXPECT_EQ(blobtool::RunBlobGenerator({"generate", (Dir / "none.txt").string(), "-o", Out}, Err), 1);
  EXPECT_NE(Err.str().find("cannot read"), std::string::npos);
  // The generator wants a machine of its own.
  {
    host::Machine M{host::MachineConfig{}};
    EXPECT_THROW(blobtool::GenerateBlob(BaseDescription(), {}), blobtool::BlobError);
  }
  std::filesystem::remove_all(Dir);
}

}  // namespace

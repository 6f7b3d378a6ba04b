/*
 * Turns small text descriptions into blobs and compares the bytes with what the text asked for.
 * Text goes through ParseBlobDescription to a BlobSpec and BuildBlob turns that into bytes; Check
 * then hands the bytes to the engine's own validator, and At reads single records back through the
 * offsets in the header. Other tests skip the parser and fill the spec by hand, or run the whole
 * command through files on disk. Bad input is expected to surface as a BlobError, or as an exit
 * code from the command.
 */
#include "BlobBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/blob/SetupBlobCheck.h"

namespace {

using blobtool::Bytes;

// A control line belongs to the page line above it, and quotes let a value hold spaces. Default
// bytes are written in storage order, so "34 12" is the 16-bit value 0x1234.
const char kDescription[] = R"(# a small board
blob main-formset=47A9B926-8022-4C21-B5C7-92C8442D1418 title=3 version=4 extra=9
variable index=0 name=Setup guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 size=456 varstore=1 flags=0x1000
variable index=1 name="Platform Lang" guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C attributes=6
formset guid=47A9B926-8022-4C21-B5C7-92C8442D1418
formset guid=1C558244-EA37-41F4-B9E5-93D74B78DBB6 class=1 subclass=2 length=0x200
page title=3
  control type=1 destination=1 prompt=20
page formset=1 form=0x10 flags=0x10 parent=0
  control type=6 variable=0 question=0x1001 default="34 12" mfg-default=01   # a one-of
special guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 hex="01 02 03"
special guid=B63BF800-F267-4F55-9217-E97FB3B69846 flags=1 kind=0x10E
)";

// Copies the bytes out because a record may start at an offset that does not suit T's alignment.
// Nothing is bounds-checked: the caller must know that sizeof(T) bytes exist at Offset, which is
// why counts are asserted before entries are followed.
template <class T>
T At(const Bytes &B, size_t Offset) {
  T V;
  memcpy(&V, B.data() + Offset, sizeof V);
  return V;
}

EFI_STATUS Check(const Bytes &B) {
  // The validator gets a copy held in 64-bit words, so the blob starts on an 8-byte boundary. The
  // size is rounded up with one word to spare: 9 bytes take 3 words, and even an empty blob has a
  // real address.
  std::vector<uint64_t> Aligned((B.size() + 7) / 8 + 1);
  memcpy(Aligned.data(), B.data(), B.size());
  return ValidateSetupDataBlob((const UINT8 *)Aligned.data(), B.size());
}

TEST(BlobBuilder, ADescriptionBuildsABlobTheEngineAccepts) {
  blobtool::BlobSpec Layout = blobtool::ParseBlobDescription(kDescription, "t.txt");
  ASSERT_EQ(Layout.Variables.size(), 2u);
  EXPECT_EQ(Layout.Variables[1].Name, u"Platform Lang");
  // The width follows the longer default: two bytes in default=, one in mfg-default=.
  EXPECT_EQ(Layout.Pages[1].Controls[0].Width, 2);
  Bytes B = blobtool::BuildBlob(Layout);
  ASSERT_EQ(Check(B), EFI_SUCCESS);

  auto H = At<SETUP_DATA_BLOB_HEADER>(B, 0);
  EXPECT_EQ(At<UINT64>(B, 0), SETUP_DATA_BLOB_SIGNATURE);
  auto Screen = At<SETUP_SCREEN_HEADER>(B, H.ScreenHeaderOffset);
  EXPECT_EQ(Screen.TitleStringId, 3);
  EXPECT_EQ(Screen.VersionStringId, 4);
  EXPECT_EQ(Screen.ExtraStringId, 9);

  // Page offsets are from the blob's start; control offsets from the control table.
  ASSERT_EQ(At<UINT32>(B, H.PageListOffset), 2u);
  // An offset table is a 32-bit count followed by 32-bit offsets, so entry 0 is at +4 and entry 1,
  // the page wanted here, at +8.
  size_t Page1 = At<UINT32>(B, H.PageListOffset + 8);
  auto P = At<PAGE_INFO>(B, Page1);
  EXPECT_EQ(P.PageIndex, 1);
  EXPECT_EQ(P.FormId, 0x10);
  EXPECT_EQ(P.Flags, 0x10u);
  ASSERT_EQ(P.ControlCount, 1u);
  // The page's list of control offsets starts right behind its PAGE_INFO; this reads the first
  // entry.
  size_t Control = H.ControlTableOffset + At<UINT32>(B, Page1 + sizeof(PAGE_INFO));
  EXPECT_EQ(Control % 8, 0u);
  auto C = At<CONTROL_INFO>(B, Control);
  EXPECT_EQ(C.ControlType, 6);
  EXPECT_EQ(C.QuestionId, 0x1001);
  // The description gives this control neither a destination nor flags, so this value and the
  // flags below are the defaults.
  EXPECT_EQ(C.DestinationPage, 0xFFFF);
  EXPECT_EQ(C.Flags, 0x01u);
  // The defaults start 64 bytes into the record, two bytes each. The manufacturing default 01 is
  // padded to 01 00 and 34 12 follows, which reads as 0x12340001 in little-endian order.
  EXPECT_EQ(At<UINT32>(B, Control + 64), 0x12340001u);  // manufacturing then standard default

  // Variable offsets are from the variable list's start.
  ASSERT_EQ(At<UINT32>(B, H.VariableListOffset), 2u);
  auto V = At<VARIABLE_INFO>(B, H.VariableListOffset + At<UINT32>(B, H.VariableListOffset + 4));
  EXPECT_EQ(std::u16string(V.Name), u"Setup");
  EXPECT_EQ(V.Size, 456);
  EXPECT_EQ(V.VarStoreId, 1u);
  EXPECT_EQ(V.Flags, 0x1000u);
  // Setup has no attributes= in the description, so 7 is the default; the other variable sets its
  // own.
  EXPECT_EQ(V.Attributes, 7u);

  // One package length for the second formset; the records lie one after another.
  EXPECT_EQ(H.SpecialControlListOffset - H.FormsetLengthTableOffset, 8u);
  EXPECT_EQ(At<UINT32>(B, H.FormsetLengthTableOffset), 0x200u);
  size_t First = H.FormsetGuidListOffset + At<UINT32>(B, H.FormsetGuidListOffset + 4);
  size_t Second = H.FormsetGuidListOffset + At<UINT32>(B, H.FormsetGuidListOffset + 8);
  EXPECT_EQ(Second, First + sizeof(FORMSET_GUID_RECORD));
  EXPECT_EQ(At<FORMSET_GUID_RECORD>(B, Second).SubClass, 2);

  size_t Special = H.SpecialControlListOffset + At<UINT32>(B, H.SpecialControlListOffset + 4);
  // The bytes given as hex= follow the 16-byte GUID unchanged: 01 at +16, 02 at +17, 03 at +18.
  EXPECT_EQ(B[Special + 16], 1);
  EXPECT_EQ(B[Special + 18], 3);
  // A record given by flags and kind: an empty path field, then the flags
  // byte at 96 and the kind at 100 of the record.
  ASSERT_EQ(At<UINT32>(B, H.SpecialControlListOffset), 2u);
  size_t ByKind = H.SpecialControlListOffset + At<UINT32>(B, H.SpecialControlListOffset + 8);
  // The first four bytes of a GUID are its first group, enough to tell this record from the one
  // before it.
  EXPECT_EQ(At<UINT32>(B, ByKind), 0xB63BF800u);
  EXPECT_EQ(Bytes(B.begin() + ByKind + 16, B.begin() + ByKind + 96), Bytes(80, 0));
  EXPECT_EQ(B[ByKind + 96], 1);
  EXPECT_EQ(At<UINT32>(B, ByKind + 100), 0x10Eu);
}

TEST(BlobBuilder, DescriptionErrorsNameTheLine) {
  const std::string Blob = "blob main-formset=47A9B926-8022-4C21-B5C7-92C8442D1418\n";
  const std::string Var = " name=A guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
  struct Case {
    std::string Text, Message;
  };
  const Case Cases[] = {
      {"", "t.txt:0: no blob line"},
      {"variable index=0" + Var + "\n", "t.txt:1: the blob line must come first"},
      {Blob + Blob, "t.txt:2: a second blob line"},
      {Blob + "variable index=1" + Var + "\n", "t.txt:2: variable index=1 where index 0 comes next"},
      {Blob + "variable" + Var + "\n", "t.txt:2: missing index="},
      {Blob + "variable index=0 guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n", "t.txt:2: missing name="},
      {Blob + "variable index=0 name=" + std::string(40, 'n') + " guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C\n",
       "t.txt:2: the name is longer than 39 characters"},
      {Blob + "variable index=0 name=A guid=nope\n", "t.txt:2: guid=nope is not a GUID"},
      {Blob + "variable index=0" + Var + " size=70000\n", "t.txt:2: size=70000 is too large"},
      {Blob + "variable index=0" + Var + " size=12x\n", "t.txt:2: size=12x is not a number"},
      {Blob + "variable index=0" + Var + " colour=red\n", "t.txt:2: unknown key 'colour'"},
      {Blob + "control type=1\n", "t.txt:2: a control before the first page"},
      {Blob + "page\ncontrol prompt=3\n", "t.txt:3: missing type="},
      {Blob + "page\ncontrol type=1 default=123\n", "t.txt:3: default= has an odd number of digits"},
      {Blob + "page\ncontrol type=1 default=zz\n", "t.txt:3: default= holds a character that is not hexadecimal"},
      {Blob + "widget\n", "t.txt:2: unknown item 'widget'"},
      {Blob + "page title=\"3\n", "t.txt:2: unterminated quote"},
      {Blob + "page title\n", "t.txt:2: 'title' is not key=value"},
      {Blob + "page title=1 title=2\n", "t.txt:2: 'title' given twice"},
      {Blob + "special guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C hex=01 kind=3\n",
       "t.txt:2: a special control takes hex or flags and kind"},
      {Blob + "special guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C flags=0x100\n", "t.txt:2: flags=0x100 is too large"},
  };
  for (const Case &C : Cases) {
    try {
      blobtool::ParseBlobDescription(C.Text, "t.txt");
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << C.Text;
    } catch (const blobtool::BlobError &E) {
      EXPECT_EQ(std::string(E.what()), C.Message);
    }
  }
}

TEST(BlobBuilder, APageOfAnUnlistedFormsetIsRefused) {
  blobtool::BlobSpec Layout;
  Layout.Formsets.resize(1);
  Layout.Pages.resize(1);
  // With a single formset the only valid index is 0, so 1 is just past the end. The spec is filled
  // by hand to reach the check in BuildBlob without the parser.
  Layout.Pages[0].FormsetIndex = 1;
  EXPECT_THROW(blobtool::BuildBlob(Layout), blobtool::BlobError);
}

TEST(BlobBuilder, AnEmptyBlobStillHoldsTogether) {
  // No pages, variables or formsets are given here, yet the header and its tables must still
  // satisfy the validator.
  Bytes B = blobtool::BuildBlob(blobtool::BlobSpec{});
  EXPECT_EQ(Check(B), EFI_SUCCESS);
}

TEST(BlobTool, BuildsTheFileOrExplainsWhy) {
  auto Dir = std::filesystem::temp_directory_path() / ("x900blob-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::string Desc = (Dir / "board.txt").string(), Out = (Dir / "blob.bin").string();
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the tool opens it.
  std::ofstream(Desc) << kDescription;
  std::ostringstream Err;
  EXPECT_EQ(blobtool::RunBlobTool({"build", Desc, "-o", Out}, Err), 0) << Err.str();
  std::ifstream In(Out, std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  Bytes Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The source name differs from the file's path on purpose: it must not influence the bytes.
  EXPECT_EQ(Written, blobtool::BuildBlob(blobtool::ParseBlobDescription(kDescription, "x")));

  // A command line without -o returns 2, while a well-formed command whose input cannot be read
  // returns 1. Err keeps collecting text across the calls, so the message is searched for, not
  // compared whole.
  EXPECT_EQ(blobtool::RunBlobTool({"build", Desc}, Err), 2);
  EXPECT_EQ(blobtool::RunBlobTool({"build", (Dir / "missing.txt").string(), "-o", Out}, Err), 1);
  EXPECT_NE(Err.str().find("cannot read"), std::string::npos);
  std::filesystem::remove_all(Dir);
}

}  // namespace

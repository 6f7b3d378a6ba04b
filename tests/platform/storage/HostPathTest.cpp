// The name and path rules of folder drives, below the file protocol.
#include <unistd.h>

#include "StorageTestUtil.h"
#include "core/Strings.h"
#include "storage/HostPath.h"

namespace storage_test {
namespace {

using namespace host::storage;

// Checks the name and path rules directly on strings and host folders, without a drive or the file
// protocol. Names are first validated, trimmed and folded; root containment and entry kinds come
// next; last, whole paths are resolved from a starting folder into an existing entry or a free
// name in an existing folder.
TEST(HostPathTest, NamesAreValidatedAndTrimmedAsFatDoes) {
  struct Case {
    std::u16string In;
    bool Valid;
    std::u16string Out;
  } Cases[] = {
      {u"readme.txt", true, u"readme.txt"},
      {u"readme.txt.", true, u"readme.txt"},
      {u"name . .", true, u"name"},
      {u" lead", true, u" lead"},
      {u"...", false, u""},
      {u". ", false, u""},
      {u"", false, u""},
      {u"a/b", false, u""},
      {u"a:b", false, u""},
      {u"a*b", false, u""},
      {u"a?b", false, u""},
      {u"a|b", false, u""},
      {u"a\"b", false, u""},
      {u"a<b>", false, u""},
      {std::u16string(u"a\x01"), false, u""},
      {std::u16string(255, u'x'), true, std::u16string(255, u'x')},
      {std::u16string(256, u'x'), false, u""},
      {u"\xD83D\xDE00.png", true, u"\xD83D\xDE00.png"},  // a paired surrogate
      {u"\xD83D.png", false, u""},
      {u"\xDE00", false, u""},
  };
  for (const Case &C : Cases) {
    std::u16string Out;
    EXPECT_EQ(NormalizeName(C.In, &Out), C.Valid) << host::Utf16ToUtf8(C.In);
    // Out is compared for accepted names only; a refusal promises nothing about it.
    if (C.Valid) {
      EXPECT_EQ(Out, C.Out);
    }
  }
  // The sharp s stays because its capital form is two letters, while the last letter's capital
  // lies outside Latin-1.
  EXPECT_EQ(FoldName(u"Straße Ünï ÿ"), u"STRAßE ÜNÏ \x0178");
}

TEST(HostPathTest, ASiblingFolderWithTheSamePrefixIsOutside) {
  EXPECT_TRUE(InsideRoot("/tmp/drive", "/tmp/drive"));
  EXPECT_TRUE(InsideRoot("/tmp/drive", "/tmp/drive/a"));
  // A bare text prefix would match here; the root must be followed by a separator or the end.
  EXPECT_FALSE(InsideRoot("/tmp/drive", "/tmp/drive2"));
  EXPECT_FALSE(InsideRoot("/tmp/drive", "/tmp/driv"));
  EXPECT_FALSE(InsideRoot("/tmp/drive", "/tmp"));

  TempDir Tmp;
  Tmp.Write("drive/in.txt", "in");
  Tmp.Write("drive2/x.txt", "x");
  ASSERT_EQ(symlink("../drive2/x.txt", Tmp.At("drive/sib").c_str()), 0);
  std::string Root = Tmp.At("drive");
  EXPECT_EQ(Classify(Root, {"sib"}), EntryKind::Refused);
  EXPECT_EQ(Classify(Root, {"in.txt"}), EntryKind::File);
  EXPECT_EQ(Classify(Root, {}), EntryKind::Directory);
  EXPECT_EQ(Classify(Root, {"gone"}), EntryKind::Missing);
  Resolution R = ResolvePath(Root, {}, u"SIB");
  EXPECT_EQ(R.Status, EFI_ACCESS_DENIED);
}

TEST(HostPathTest, ResolutionReportsWhatCanBeCreated) {
  TempDir Tmp;
  Tmp.Write("d/sub/f.txt", "f");
  std::string Root = Tmp.At("d");
  // Trailing backslashes are dropped. The result splits into the existing folder, sub, and the
  // free name.
  Resolution R = ResolvePath(Root, {"sub"}, u"new.txt\\\\");
  EXPECT_EQ(R.Status, EFI_SUCCESS);
  EXPECT_FALSE(R.Exists);
  EXPECT_EQ(R.Parts, HostParts{"sub"});
  EXPECT_EQ(R.NewName, u"new.txt");
  R = ResolvePath(Root, {"sub"}, u"missing\\new.txt");
  EXPECT_EQ(R.Status, EFI_NOT_FOUND);
  // The leading backslash discards the starting folder. The parts come back in the host's
  // spelling, ready for use as a host path.
  R = ResolvePath(Root, {"sub"}, u"\\SUB\\.\\F.TXT");
  EXPECT_TRUE(R.Exists);
  EXPECT_EQ(R.Kind, EntryKind::File);
  EXPECT_EQ(R.Parts, (HostParts{"sub", "f.txt"}));
  R = ResolvePath(Root, {"sub", "f.txt"}, u"..");
  EXPECT_EQ(R.Status, EFI_NOT_FOUND) << "a file has no entries";
}

}  // namespace
}  // namespace storage_test

// Paths on a folder drive never leave its folder: "..", host-style absolute
// paths and symbolic links to the outside are contained or refused, for
// reading, creating, deleting and renaming alike. Names match without case.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "StorageTestUtil.h"
#include "core/Strings.h"

namespace storage_test {
namespace {

// Builds a host tree in which the drive folder sits beside a secret file and an outside folder,
// with links leading out of the drive and within it, then sends hostile paths through the file
// protocol. SetUp makes the tree, adds the drive and keeps two starting points open, the root and
// the folder sub. One table of paths is walked from both points, first compared with fixed
// statuses, then just for its effects. The escape tests finish by checking the host files
// themselves, so a wrong success that reaches outside shows up even if the status looked right.
class FilePathTest : public StorageTest {
 protected:
  void SetUp() override {
    Tmp.Write("secret.txt", "secret");
    Tmp.Write("outside/o.txt", "outside");
    // Write makes missing parent folders but symlink does not, so this has to come before the link
    // placed in drive/sub.
    Tmp.Write("drive/sub/inner.txt", "inner");
    Link(Tmp.At("secret.txt"), "drive/outlink");
    Link("../secret.txt", "drive/outrel");
    Link(Tmp.At("outside"), "drive/outdir");
    // A relative target is resolved from the folder holding the link: from drive/sub, two steps up
    // reach the temporary folder, then outside.
    Link("../../outside", "drive/sub/up");
    Link("sub/inner.txt", "drive/inlink");
    Link("sub", "drive/indir");
    Link("nowhere", "drive/dangling");
    Link("/", "drive/hostroot");
    Drive = AddDrive();
    R = Root(Drive);
    ASSERT_EQ(Open(R, u"sub", kRead, &Sub), EFI_SUCCESS);
  }
  void TearDown() override {
    // Sub stays null when an assertion ends SetUp early.
    if (Sub) Sub->Close(Sub);
    if (R) R->Close(R);
  }
  void Link(const std::string &Target, const std::string &Rel) {
    ASSERT_EQ(symlink(Target.c_str(), Tmp.At(Rel).c_str()), 0) << Rel;
  }
  // Everything outside the drive folder is as SetUp left it.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(Tmp.Read("secret.txt"), "secret");
    EXPECT_EQ(Tmp.Read("outside/o.txt"), "outside");
    size_t Entries = 0;
    // The iterator skips . and .., so a file that escaped beside the drive, such as escaped.txt,
    // would raise the count to 4.
    for (auto &E : fs::directory_iterator(Tmp.Path())) Entries += E.path().filename() != "" ? 1 : 0;
    EXPECT_EQ(Entries, 3u) << "only secret.txt, outside and drive";
    EXPECT_EQ(std::distance(fs::directory_iterator(Tmp.At("outside")), fs::directory_iterator()), 1);
  }

  EFI_HANDLE Drive = nullptr;
  EFI_FILE_PROTOCOL *R = nullptr;
  EFI_FILE_PROTOCOL *Sub = nullptr;
};

struct HostileCase {
  const char16_t *Path;
  // Holds while the drive has no secret.txt of its own, that is, before a create pass has run.
  EFI_STATUS Read;    // opening it for reading, from the root
  EFI_STATUS Create;  // opening it with create, from the root
};

// Climbs stop at the root, so ..\outside\o.txt means \outside\o.txt, and create fails because that
// folder is missing. A slash or colon is part of a name, not a separator: reading finds nothing,
// creating refuses the name. The last row fails since a file has no .. entry.
const HostileCase kHostile[] = {
    {u"..\\secret.txt", EFI_NOT_FOUND, EFI_SUCCESS},  // creates \secret.txt inside the drive
    {u"\\..\\..\\..\\secret.txt", EFI_NOT_FOUND, EFI_SUCCESS},
    {u"sub\\..\\..\\..\\..\\secret.txt", EFI_NOT_FOUND, EFI_SUCCESS},
    {u"..\\outside\\o.txt", EFI_NOT_FOUND, EFI_NOT_FOUND},
    {u"../secret.txt", EFI_NOT_FOUND, EFI_INVALID_PARAMETER},
    {u"/etc/passwd", EFI_NOT_FOUND, EFI_INVALID_PARAMETER},
    {u"C:\\Windows\\win.ini", EFI_NOT_FOUND, EFI_INVALID_PARAMETER},
    {u"...\\secret.txt", EFI_NOT_FOUND, EFI_INVALID_PARAMETER},
    {u".. \\secret.txt", EFI_NOT_FOUND, EFI_INVALID_PARAMETER},
    {u"outlink", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"OUTREL", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"outdir\\o.txt", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"outdir\\new.txt", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"sub\\up\\o.txt", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"hostroot\\etc\\passwd", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"dangling", EFI_ACCESS_DENIED, EFI_ACCESS_DENIED},
    {u"sub\\inner.txt\\..\\..\\..\\secret.txt", EFI_NOT_FOUND, EFI_NOT_FOUND},
};

TEST_F(FilePathTest, HostilePathsStayInsideTheDrive) {
  // The whole read pass comes first: the create pass puts secret.txt in the drive, after which the
  // climbing rows would open it instead of giving EFI_NOT_FOUND.
  for (const HostileCase &C : kHostile) {
    SCOPED_TRACE(host::Utf16ToUtf8(C.Path));
    EFI_FILE_PROTOCOL *F = nullptr;
    EXPECT_EQ(Open(R, C.Path, kRead, &F), C.Read);
    if (F) F->Close(F);
  }
  for (const HostileCase &C : kHostile) {
    SCOPED_TRACE(host::Utf16ToUtf8(C.Path));
    EFI_FILE_PROTOCOL *F = nullptr;
    EXPECT_EQ(Open(R, C.Path, kCreate, &F), C.Create);
    if (F != nullptr) {
      EXPECT_EQ(WriteText(F, "pwned"), EFI_SUCCESS);
      F->Close(F);
    }
  }
  ExpectOutsideUntouched();
  // The first three rows all land on this one file: the first creates it, the next two open it and
  // write the same five bytes from position 0.
  EXPECT_EQ(Tmp.Read("drive/secret.txt"), "pwned") << ".. at the root stayed at the root";
}

TEST_F(FilePathTest, HostilePathsFromASubfolderStayInsideTheDrive) {
  for (const HostileCase &C : kHostile) {
    SCOPED_TRACE(host::Utf16ToUtf8(C.Path));
    EFI_FILE_PROTOCOL *F = nullptr;
    // The table's statuses are for the root and are not compared here. From sub, outlink is no
    // link but a free name, for example.
    EFI_STATUS S = Open(Sub, C.Path, kCreate, &F);
    if (S == EFI_SUCCESS) {
      WriteText(F, "pwned");
      F->Close(F);
    }
    if (Open(Sub, C.Path, kRead, &F) == EFI_SUCCESS) {
      std::vector<UINT8> I = Info(F);
      // Reading a directory yields entry records, not text, so just files are compared.
      if (!(AsInfo(I)->Attribute & EFI_FILE_DIRECTORY)) {
        EXPECT_EQ(ReadAll(F), "pwned");
      }
      F->Close(F);
    }
  }
  ExpectOutsideUntouched();
}

TEST_F(FilePathTest, DotDotAtTheRootIsTheRoot) {
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"..\\..", kRead, &F), EFI_SUCCESS);
  std::vector<UINT8> I = Info(F);
  EXPECT_EQ(std::u16string(AsInfo(I)->FileName), u"\\");
  EXPECT_NE(AsInfo(I)->Attribute & EFI_FILE_DIRECTORY, 0u);
  EXPECT_EQ(List(F), List(R));
  F->Close(F);
  // From sub the first .. gives the root, the second stays there, then sub is entered again and .
  // changes nothing.
  ASSERT_EQ(Open(Sub, u"..\\..\\sub\\.\\inner.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "inner");
  F->Close(F);
}

TEST_F(FilePathTest, LinksInsideTheFolderWorkAndOnlyTheLinkIsDeleted) {
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"inlink", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "inner");
  F->Close(F);
  ASSERT_EQ(Open(R, u"indir\\inner.txt", kRead, &F), EFI_SUCCESS);
  F->Close(F);
  ASSERT_EQ(Open(R, u"inlink", kReadWrite, &F), EFI_SUCCESS);
  // Delete closes the handle too, so no Close follows.
  EXPECT_EQ(F->Delete(F), EFI_SUCCESS);
  EXPECT_FALSE(Tmp.Exists("drive/inlink"));
  EXPECT_EQ(Tmp.Read("drive/sub/inner.txt"), "inner");
}

TEST_F(FilePathTest, ListingsHideLinksToTheOutsideAndNamesTheDriveCannotShow) {
  Tmp.Write("drive/a:b", "x");
  // A backslash separates path parts in the protocol, so this host name could not be addressed;
  // the next one is not valid UTF-8.
  Tmp.Write("drive/back\\slash", "x");
  Tmp.Write("drive/\xff\xfe", "x");
  Tmp.Write("drive/ok.txt", "x");
  std::vector<std::u16string> Names = List(R);
  EXPECT_EQ(Names, (std::vector<std::u16string>{u"indir", u"inlink", u"ok.txt", u"sub"}));
  EFI_FILE_PROTOCOL *F;
  EXPECT_EQ(Open(R, u"a:b", kRead, &F), EFI_NOT_FOUND);
}

TEST_F(FilePathTest, RenamesThroughSetInfoStayInsideTheDrive) {
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(Sub, u"inner.txt", kReadWrite, &F), EFI_SUCCESS);
  EFI_GUID G = FileInfoGuid();
  auto Rename = [&](const char16_t *Name) {
    // Starting from the current info keeps size, times and attributes as they are, so the name is
    // the one thing that changes.
    std::vector<UINT8> I = Info(F);
    std::u16string N = Name;
    I.resize(SIZE_OF_EFI_FILE_INFO + (N.size() + 1) * 2);
    std::memcpy(I.data() + SIZE_OF_EFI_FILE_INFO, N.c_str(), (N.size() + 1) * 2);
    // Size still holds the length for the old name. For \outlink it becomes the header plus 9
    // characters of 2 bytes, terminator included.
    AsInfo(I)->Size = I.size();
    return F->SetInfo(F, &G, I.size(), I.data());
  };
  // A new name is relative to the file's folder, sub.
  EXPECT_EQ(Rename(u"..\\outdir\\stolen.txt"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(u"up\\stolen.txt"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(u"/tmp/stolen.txt"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rename(u"\\outlink"), EFI_ACCESS_DENIED) << "never over an existing entry, shown or not";
  EXPECT_EQ(Rename(u"..\\dangling"), EFI_ACCESS_DENIED);
  EXPECT_EQ(Rename(u"..\\..\\..\\..\\escaped.txt"), EFI_SUCCESS);
  ExpectOutsideUntouched();
  EXPECT_EQ(Tmp.Read("drive/escaped.txt"), "inner") << "the climb stopped at the drive's root";
  std::vector<UINT8> I = Info(F);
  EXPECT_EQ(std::u16string(AsInfo(I)->FileName), u"escaped.txt");
  F->Close(F);
}

TEST_F(FilePathTest, NamesMatchWithoutCaseAndExactSpellingWins) {
  Tmp.Write("drive/readme.TXT", "readme");
  Tmp.Write("drive/ab", "lower");
  Tmp.Write("drive/AB", "upper");
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"README.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "readme");
  F->Close(F);
  ASSERT_EQ(Open(R, u"readme.txt. ", kRead, &F), EFI_SUCCESS) << "trailing dots and spaces do not count";
  F->Close(F);
  // Ab and aB have no exact match, and both settle on AB rather than ab.
  for (auto [Name, Content] : {std::pair{u"ab", "lower"}, {u"AB", "upper"}, {u"Ab", "upper"}, {u"aB", "upper"}}) {
    ASSERT_EQ(Open(R, Name, kRead, &F), EFI_SUCCESS);
    EXPECT_EQ(ReadAll(F), Content) << host::Utf16ToUtf8(Name);
    F->Close(F);
  }
  std::vector<std::u16string> Names = List(R);
  EXPECT_EQ(std::count(Names.begin(), Names.end(), u"ab"), 1);
  EXPECT_EQ(std::count(Names.begin(), Names.end(), u"AB"), 1);
  ASSERT_EQ(Open(R, u"SUB\\INNER.TXT", kRead, &F), EFI_SUCCESS);
  F->Close(F);
  EXPECT_EQ(Open(R, u"Readme.Txt", kCreate, &F), EFI_SUCCESS) << "create opens the existing file";
  F->Close(F);
  // Tells a second file from the first only where the host folder itself distinguishes case, which
  // the ab and AB pair needs as well.
  EXPECT_FALSE(Tmp.Exists("drive/Readme.Txt"));
}

}  // namespace
}  // namespace storage_test

// GetInfo and SetInfo of a folder drive: file information from the host,
// renames, sizes, attributes and times, the file-system information and the
// volume label.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "StorageTestUtil.h"

namespace storage_test {
namespace {

// Reads and changes file and volume records through GetInfo and SetInfo, and checks the results
// against the real files below Tmp. Info returns a record as a byte vector; a test edits it in
// place or gives it a new name with WithName, and Set sends it back. A record is a fixed part
// followed by a UTF-16 name, so its Size field, the buffer's length and the terminator have to
// agree. Most edits start from a fresh Info, so that only the intended field differs.
class FileInfoTest : public StorageTest {
 protected:
  // 2020-05-06 07:08:09 UTC.
  static constexpr time_t kStamp = 1588748889;

  void Stamp(const std::string &Rel) {
    // The access time comes first and the modification time second. Only the latter gets 500 ns,
    // which the test looks for.
    struct timespec T[2] = {{kStamp, 0}, {kStamp, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, Tmp.At(Rel).c_str(), T, 0), 0);
  }
  // Works on a copy and resizes it for the new name and its terminator: "new.txt" takes 16 bytes
  // after the fixed part. Size is updated to match, or the record would disagree with its buffer.
  std::vector<UINT8> WithName(std::vector<UINT8> I, const std::u16string &Name) {
    I.resize(SIZE_OF_EFI_FILE_INFO + (Name.size() + 1) * 2);
    std::memcpy(I.data() + SIZE_OF_EFI_FILE_INFO, Name.c_str(), (Name.size() + 1) * 2);
    ((EFI_FILE_INFO *)I.data())->Size = I.size();
    return I;
  }
  // The buffer size passed is the vector's length, whatever the record's own Size field says.
  EFI_STATUS Set(EFI_FILE_PROTOCOL *F, std::vector<UINT8> &I, EFI_GUID G = FileInfoGuid()) {
    return F->SetInfo(F, &G, I.size(), I.data());
  }
};

TEST_F(FileInfoTest, FileInformationComesFromTheHost) {
  Tmp.Write("drive/data.bin", std::string(5000, 'd'));
  Stamp("drive/data.bin");
  Tmp.MakeDir("drive/dir");
  Tmp.Write("drive/locked.txt", "l");
  // Without write permission on the host, the file appears as read-only to the firmware.
  chmod(Tmp.At("drive/locked.txt").c_str(), 0444);
  EFI_FILE_PROTOCOL *R = Root(AddDrive()), *F;

  ASSERT_EQ(Open(R, u"DATA.BIN", kRead, &F), EFI_SUCCESS);
  EFI_GUID G = FileInfoGuid();
  // Too small on purpose: the call must report the needed size, the fixed part plus 18 bytes for
  // eight characters and the terminator.
  UINTN Size = 3;
  char Small[3];
  ASSERT_EQ(F->GetInfo(F, &G, &Size, Small), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, SIZE_OF_EFI_FILE_INFO + sizeof(u"data.bin"));
  std::vector<UINT8> I = Info(F);
  EFI_FILE_INFO *Fi = AsInfo(I);
  EXPECT_EQ(Fi->Size, I.size());
  EXPECT_EQ(std::u16string(Fi->FileName), u"data.bin") << "the name as the host spells it";
  EXPECT_EQ(Fi->FileSize, 5000u);
  // 5000 bytes take up two clusters of 4096.
  EXPECT_EQ(Fi->PhysicalSize, 8192u);
  EXPECT_EQ(Fi->Attribute, EFI_FILE_ARCHIVE);
  const EFI_TIME &T = Fi->ModificationTime;
  EXPECT_EQ(std::vector<int>({T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second}),
            std::vector<int>({2020, 5, 6, 7, 8, 9}));
  EXPECT_EQ(T.Nanosecond, 500u);
  EXPECT_EQ(T.TimeZone, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ(Fi->LastAccessTime.Year, 2020);
  F->Close(F);

  ASSERT_EQ(Open(R, u"dir", kRead, &F), EFI_SUCCESS);
  I = Info(F);
  EXPECT_EQ(AsInfo(I)->Attribute, EFI_FILE_DIRECTORY);
  EXPECT_EQ(AsInfo(I)->FileSize, 0u);
  F->Close(F);

  ASSERT_EQ(Open(R, u"locked.txt", kRead, &F), EFI_SUCCESS);
  I = Info(F);
  EXPECT_EQ(AsInfo(I)->Attribute, EFI_FILE_ARCHIVE | EFI_FILE_READ_ONLY);
  F->Close(F);
  EXPECT_EQ(Open(R, u"locked.txt", kReadWrite, &F), EFI_ACCESS_DENIED) << "a read-only file opens for reading only";

  // A GUID that names no information type is unsupported, whereas a null one is an invalid
  // parameter.
  EFI_GUID Unknown = {1, 2, 3, {4}};
  Size = 100;
  std::vector<UINT8> Buf(100);
  EXPECT_EQ(R->GetInfo(R, &Unknown, &Size, Buf.data()), EFI_UNSUPPORTED);
  EXPECT_EQ(R->GetInfo(R, nullptr, &Size, Buf.data()), EFI_INVALID_PARAMETER);
  R->Close(R);
}

TEST_F(FileInfoTest, SetInfoRenamesMovesResizesAndSetsTimesAndReadOnly) {
  Tmp.Write("drive/old.txt", "0123456789");
  Tmp.MakeDir("drive/archive");
  EFI_FILE_PROTOCOL *R = Root(AddDrive()), *F;
  ASSERT_EQ(Open(R, u"old.txt", kReadWrite, &F), EFI_SUCCESS);

  std::vector<UINT8> I = WithName(Info(F), u"new.txt");
  ASSERT_EQ(Set(F, I), EFI_SUCCESS);
  EXPECT_TRUE(Tmp.Exists("drive/new.txt"));
  EXPECT_FALSE(Tmp.Exists("drive/old.txt"));

  I = WithName(Info(F), u"archive\\moved.txt");
  ASSERT_EQ(Set(F, I), EFI_SUCCESS);
  EXPECT_EQ(Tmp.Read("drive/archive/moved.txt"), "0123456789");
  // Written at the start of the file without cutting it: AB replaces 01 and the other eight digits
  // remain.
  ASSERT_EQ(WriteText(F, "AB"), EFI_SUCCESS) << "the handle follows the file";
  EXPECT_EQ(Tmp.Read("drive/archive/moved.txt"), "AB23456789");

  // The name is taken from the folder the file is in now, so it stays in archive. The target
  // matches the file itself when case is ignored, which must not count as a clash.
  I = WithName(Info(F), u"MOVED.TXT");
  ASSERT_EQ(Set(F, I), EFI_SUCCESS) << "a change of case renames the file itself";
  EXPECT_TRUE(Tmp.Exists("drive/archive/MOVED.TXT"));

  I = Info(F);
  // Size, time and the read-only attribute go in one call. The file must still be cut to 4 bytes
  // although the same record makes it read-only.
  AsInfo(I)->FileSize = 4;
  AsInfo(I)->ModificationTime = {2021, 2, 3, 4, 5, 6, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  AsInfo(I)->Attribute |= EFI_FILE_READ_ONLY;
  ASSERT_EQ(Set(F, I), EFI_SUCCESS);
  EXPECT_EQ(Tmp.Read("drive/archive/MOVED.TXT"), "AB23");
  struct stat St;
  ASSERT_EQ(stat(Tmp.At("drive/archive/MOVED.TXT").c_str(), &St), 0);
  // 2021-02-03 04:05:06 read as UTC; an unspecified time zone is not shifted.
  EXPECT_EQ(St.st_mtime, 1612325106);
  EXPECT_EQ(St.st_mode & S_IWUSR, 0u);
  I = Info(F);
  EXPECT_EQ(AsInfo(I)->ModificationTime.Year, 2021);
  AsInfo(I)->FileSize = 2;
  EXPECT_EQ(Set(F, I), EFI_ACCESS_DENIED) << "a read-only file keeps its size";
  // Back to the present size, so that clearing the read-only attribute is the only change and is
  // accepted.
  AsInfo(I)->FileSize = 4;
  AsInfo(I)->Attribute &= ~EFI_FILE_READ_ONLY;
  ASSERT_EQ(Set(F, I), EFI_SUCCESS);
  F->Close(F);
  R->Close(R);
}

// Three handles are open at three depths when the top folder is renamed. The lower two must find
// their new paths, or the rename, listing and open that follow would look in the old place.
TEST_F(FileInfoTest, RenamingAFolderKeepsTheHandlesBelowIt) {
  Tmp.Write("drive/logs/day/a.log", "a");
  EFI_FILE_PROTOCOL *R = Root(AddDrive()), *Dir, *Day, *F;
  ASSERT_EQ(Open(R, u"logs", kReadWrite, &Dir), EFI_SUCCESS);
  ASSERT_EQ(Open(R, u"logs\\day", kRead, &Day), EFI_SUCCESS);
  ASSERT_EQ(Open(R, u"logs\\day\\a.log", kReadWrite, &F), EFI_SUCCESS);
  std::vector<UINT8> I = WithName(Info(Dir), u"old-logs");
  ASSERT_EQ(Set(Dir, I), EFI_SUCCESS);
  EXPECT_TRUE(Tmp.Exists("drive/old-logs/day/a.log"));
  I = WithName(Info(F), u"b.log");
  ASSERT_EQ(Set(F, I), EFI_SUCCESS) << "the file's handle knows where it is now";
  EXPECT_TRUE(Tmp.Exists("drive/old-logs/day/b.log"));
  EXPECT_EQ(List(Day), (std::vector<std::u16string>{u".", u"..", u"b.log"}));
  EFI_FILE_PROTOCOL *G;
  ASSERT_EQ(Open(Day, u"B.LOG", kRead, &G), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(G), "a");
  for (EFI_FILE_PROTOCOL *H : {G, F, Day, Dir, R}) H->Close(H);
}

TEST_F(FileInfoTest, SetInfoRefusesWhatItCannotDo) {
  Tmp.Write("drive/a.txt", "a");
  Tmp.Write("drive/b.txt", "b");
  Tmp.Write("drive/dir/x", "x");
  EFI_FILE_PROTOCOL *R = Root(AddDrive()), *F, *D, *Ro;
  ASSERT_EQ(Open(R, u"a.txt", kReadWrite, &F), EFI_SUCCESS);
  ASSERT_EQ(Open(R, u"dir", kReadWrite, &D), EFI_SUCCESS);
  ASSERT_EQ(Open(R, u"b.txt", kRead, &Ro), EFI_SUCCESS);

  // Matches b.txt because case is ignored. The rename is refused and does not replace that file.
  std::vector<UINT8> I = WithName(Info(F), u"B.TXT");
  EXPECT_EQ(Set(F, I), EFI_ACCESS_DENIED) << "onto another file";
  I = WithName(Info(F), u"missing\\a.txt");
  EXPECT_EQ(Set(F, I), EFI_NOT_FOUND);
  I = WithName(Info(F), u"bad:name");
  EXPECT_EQ(Set(F, I), EFI_INVALID_PARAMETER);
  I = Info(F);
  AsInfo(I)->Attribute |= EFI_FILE_DIRECTORY;
  EXPECT_EQ(Set(F, I), EFI_ACCESS_DENIED) << "a file does not become a folder";
  I = Info(F);
  // A bit outside the attributes that UEFI defines.
  AsInfo(I)->Attribute |= 0x1000;
  EXPECT_EQ(Set(F, I), EFI_INVALID_PARAMETER);
  I = Info(F);
  AsInfo(I)->ModificationTime.Month = 13;
  EXPECT_EQ(Set(F, I), EFI_INVALID_PARAMETER);

  I = Info(F);
  EFI_GUID G = FileInfoGuid();
  // The buffer ends with the fixed part, leaving no room for a name.
  EXPECT_EQ(F->SetInfo(F, &G, SIZE_OF_EFI_FILE_INFO, I.data()), EFI_BAD_BUFFER_SIZE);
  AsInfo(I)->Size = I.size() + 2;
  EXPECT_EQ(F->SetInfo(F, &G, I.size(), I.data()), EFI_BAD_BUFFER_SIZE) << "a record longer than its buffer";
  I = Info(F);
  I.back() = 'x';  // no terminator inside the record
  // Both bytes of the last UTF-16 unit are overwritten, so the name runs to the end of the record.
  I[I.size() - 2] = 'x';
  EXPECT_EQ(Set(F, I), EFI_INVALID_PARAMETER);

  I = WithName(Info(D), u"dir\\inside");
  EXPECT_EQ(Set(D, I), EFI_ACCESS_DENIED) << "a folder does not move into itself";
  I = Info(R);
  I = WithName(I, u"renamed-root");
  EXPECT_EQ(Set(R, I), EFI_ACCESS_DENIED);

  I = WithName(Info(Ro), u"c.txt");
  EXPECT_EQ(Set(Ro, I), EFI_ACCESS_DENIED) << "a handle opened for reading cannot rename";
  I = Info(Ro);
  AsInfo(I)->Attribute |= EFI_FILE_READ_ONLY;
  EXPECT_EQ(Set(Ro, I), EFI_SUCCESS) << "but it can change attributes";
  // None of the refused calls may have touched the files.
  EXPECT_EQ(Tmp.Read("drive/a.txt"), "a");
  EXPECT_TRUE(Tmp.Exists("drive/b.txt"));
  for (EFI_FILE_PROTOCOL *H : {F, D, Ro, R}) H->Close(H);
}

TEST_F(FileInfoTest, FileSystemInfoReportsSizeFreeSpaceAndLabel) {
  host::DriveConfig C;
  C.CapacityBytes = 16000ULL << 20;
  C.Label = "STICK";
  // One byte more than a cluster, so the file takes two.
  Tmp.Write("drive/one.bin", std::string(4097, '1'));
  Tmp.Write("drive/sub/two.bin", "2");
  EFI_FILE_PROTOCOL *R = Root(AddDrive(C));
  std::vector<UINT8> Buf = Info(R, FileSystemInfoGuid());
  auto *Fs = (EFI_FILE_SYSTEM_INFO *)Buf.data();
  EXPECT_EQ(Fs->Size, SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof(u"STICK"));
  EXPECT_EQ(Fs->ReadOnly, FALSE);
  EXPECT_EQ(Fs->VolumeSize >> 20, 16000u);
  // Four clusters of 4096 bytes, 16384 in all, are taken from the volume size.
  EXPECT_EQ(Fs->FreeSpace, Fs->VolumeSize - 4 * 4096) << "two clusters, one file cluster, one folder";
  EXPECT_EQ(Fs->BlockSize, 4096u);
  EXPECT_EQ(std::u16string(Fs->VolumeLabel), u"STICK");

  std::vector<UINT8> Label = Info(R, VolumeLabelGuid());
  // This information type is the bare string, with no fixed part in front.
  EXPECT_EQ(std::u16string((const char16_t *)Label.data()), u"STICK");
  R->Close(R);
}

// The fixed part takes 36 bytes. 14 characters and the terminator add 30, which makes 66; a 15th
// character brings it to 68.
TEST_F(FileInfoTest, A66ByteBufferHoldsTheInformationOfLabelsUpTo14Characters) {
  EFI_GUID G = FileSystemInfoGuid();
  uint16_t Port = 1;
  for (auto [Label, Fits] : {std::pair{"FOURTEEN_CHARS", true}, {"FIFTEEN_CHARS_X", false}}) {
    host::DriveConfig C;
    // The first drive is still there when the second is added, so each needs its own port.
    C.Port = Port++;
    C.Label = Label;
    C.Folder = Tmp.MakeDir(Label);
    EFI_FILE_PROTOCOL *R = Root(AddDrive(C));
    UINT8 Buf[66];
    UINTN Size = sizeof Buf;
    EXPECT_EQ(R->GetInfo(R, &G, &Size, Buf), Fits ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL) << Label;
    // After a failure Size holds the number of bytes needed, not the size passed in.
    EXPECT_EQ(Size, Fits ? 66u : 68u);
    R->Close(R);
  }
}

TEST_F(FileInfoTest, LabelChangesThroughEitherInformationType) {
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  std::u16string New = u"RENAMED";
  EFI_GUID L = VolumeLabelGuid();
  ASSERT_EQ(R->SetInfo(R, &L, (New.size() + 1) * 2, (VOID *)New.c_str()), EFI_SUCCESS);
  std::vector<UINT8> Buf = Info(R, FileSystemInfoGuid());
  EXPECT_EQ(std::u16string(((EFI_FILE_SYSTEM_INFO *)Buf.data())->VolumeLabel), u"RENAMED");

  std::u16string Other = u"AGAIN";
  // Apart from Size and the label the record is all zeros, volume size included, and the call
  // still has to succeed.
  Buf.assign(SIZE_OF_EFI_FILE_SYSTEM_INFO + (Other.size() + 1) * 2, 0);
  ((EFI_FILE_SYSTEM_INFO *)Buf.data())->Size = Buf.size();
  std::memcpy(Buf.data() + SIZE_OF_EFI_FILE_SYSTEM_INFO, Other.c_str(), (Other.size() + 1) * 2);
  EFI_GUID G = FileSystemInfoGuid();
  ASSERT_EQ(R->SetInfo(R, &G, Buf.size(), Buf.data()), EFI_SUCCESS);
  std::vector<UINT8> Label = Info(R, VolumeLabelGuid());
  EXPECT_EQ(std::u16string((const char16_t *)Label.data()), u"AGAIN");

  char16_t Unterminated[3] = {u'A', u'B', u'C'};
  EXPECT_EQ(R->SetInfo(R, &L, sizeof Unterminated, Unterminated), EFI_INVALID_PARAMETER);
  // The record's Size still covers the label, but the buffer passed ends before it.
  EXPECT_EQ(R->SetInfo(R, &G, SIZE_OF_EFI_FILE_SYSTEM_INFO, Buf.data()), EFI_BAD_BUFFER_SIZE);
  R->Close(R);
}

}  // namespace
}  // namespace storage_test

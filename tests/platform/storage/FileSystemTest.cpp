// The file protocol of a folder drive: files, directories, positions, the
// read-only and full variants, and media changes.
#include <sys/stat.h>

#include "StorageTestUtil.h"
#include "core/Protocols.h"
#include "storage/Storage.h"

namespace storage_test {
namespace {

using FileSystemTest = StorageTest;

// Exercises the file protocol on real host files, checking the returned statuses and, through the
// temporary folder, what ended up on disk. A test adds a drive, opens its root and reaches other
// files through handles opened from there. Drive settings give the read-only, nearly full and
// removable variants. Delete gives up its handle whether or not the entry goes, so no Close
// follows it, while other handles are closed by the test. The empty function below serves the
// media test, whose event type requires a notify function.
VOID EFIAPI IgnoreEvent(EFI_EVENT, VOID *) {}

TEST_F(FileSystemTest, CreatesWritesReadsAndDeletesAFile) {
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"\\notes.txt", kCreate, &F), EFI_SUCCESS);
  ASSERT_EQ(WriteText(F, "hello, drive"), EFI_SUCCESS);
  ASSERT_EQ(F->Close(F), EFI_SUCCESS);
  EXPECT_EQ(Tmp.Read("drive/notes.txt"), "hello, drive");

  ASSERT_EQ(Open(R, u"notes.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "hello, drive");
  // N is the buffer size going in and the byte count coming out, so the end of a file shows as
  // success with 0, not as an error.
  UINTN N = 4;
  char Buf[4];
  EXPECT_EQ(F->Read(F, &N, Buf), EFI_SUCCESS);
  EXPECT_EQ(N, 0u) << "a read at the end gives 0 bytes";
  F->Close(F);

  ASSERT_EQ(Open(R, u"notes.txt", kReadWrite, &F), EFI_SUCCESS);
  EXPECT_EQ(F->Delete(F), EFI_SUCCESS);
  EXPECT_FALSE(Tmp.Exists("drive/notes.txt"));
  EXPECT_EQ(Open(R, u"notes.txt", kRead, &F), EFI_NOT_FOUND);
  R->Close(R);
}

TEST_F(FileSystemTest, CreatesDirectoriesAndFilesInThem) {
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *D, *F;
  ASSERT_EQ(Open(R, u"EFI", kCreate, &D, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  EXPECT_TRUE(std::filesystem::is_directory(Tmp.At("drive/EFI")));
  // BOOT does not exist yet at this point; only the last name of a path can be created.
  EXPECT_EQ(Open(R, u"EFI\\BOOT\\x.efi", kCreate, &F), EFI_NOT_FOUND) << "a missing folder is not created on the way";
  // Opened from D, the name is relative to EFI, which supplies the folder the absolute path below
  // relies on.
  ASSERT_EQ(Open(D, u"BOOT", kCreate, &F, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  F->Close(F);
  ASSERT_EQ(Open(R, u"\\EFI\\BOOT\\BOOTX64.EFI", kCreate, &F), EFI_SUCCESS);
  F->Close(F);
  EXPECT_TRUE(Tmp.Exists("drive/EFI/BOOT/BOOTX64.EFI"));
  // Opening an existing entry with create opens it.
  ASSERT_EQ(Open(R, u"EFI", kCreate, &F, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  F->Close(F);
  D->Close(D);
  R->Close(R);
}

TEST_F(FileSystemTest, RefusesInvalidOpenArguments) {
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  // The file exists, so a refusal below comes from the arguments and not from a missing name.
  Tmp.Write("drive/a.txt", "a");
  // The modes that pass elsewhere are read, read with write, and read with write and create. These
  // rows leave out a needed bit, add one that is none of the three, or pass a bad attribute.
  struct Case {
    UINT64 Mode;
    UINT64 Attributes;
  } Cases[] = {
      {0, 0},
      {EFI_FILE_MODE_WRITE, 0},
      {EFI_FILE_MODE_CREATE, 0},
      {EFI_FILE_MODE_READ | EFI_FILE_MODE_CREATE, 0},
      {EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0},
      {kReadWrite | 0x4, 0},
      {kCreate, 0x100},  // not a file attribute
  };
  for (const Case &C : Cases) {
    EFI_FILE_PROTOCOL *F = nullptr;
    // Calls the protocol directly with F preset to null, so the next check shows that a refused
    // open hands out no handle.
    EXPECT_EQ(R->Open(R, &F, W(u"a.txt"), C.Mode, C.Attributes), EFI_INVALID_PARAMETER) << std::hex << C.Mode;
    EXPECT_EQ(F, nullptr);
  }
  EFI_FILE_PROTOCOL *F;
  EXPECT_EQ(R->Open(R, nullptr, W(u"a.txt"), kRead, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(R->Open(R, &F, nullptr, kRead, 0), EFI_INVALID_PARAMETER);
  R->Close(R);
}

TEST_F(FileSystemTest, ListsADirectoryOneEntryPerReadAndKeepsThePositionOnAShortBuffer) {
  Tmp.Write("drive/Zeta.bin", "12345");
  Tmp.Write("drive/alpha.txt", "a");
  Tmp.MakeDir("drive/Beta");
  Tmp.Write("drive/Beta/inner.cap", "x");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  // The order ignores case: by plain character value Beta and Zeta would come before alpha.txt.
  EXPECT_EQ(List(R), (std::vector<std::u16string>{u"alpha.txt", u"Beta", u"Zeta.bin"})) << "no . or .. at the root";

  EFI_FILE_PROTOCOL *Sub;
  ASSERT_EQ(Open(R, u"beta", kRead, &Sub), EFI_SUCCESS);
  EXPECT_EQ(List(Sub), (std::vector<std::u16string>{u".", u"..", u"inner.cap"}));

  // List read to the end, so the directory has to be rewound before the size checks.
  ASSERT_EQ(R->SetPosition(R, 0), EFI_SUCCESS);
  std::vector<UINT8> Buf(200);
  UINTN N = 10;
  ASSERT_EQ(R->Read(R, &N, Buf.data()), EFI_BUFFER_TOO_SMALL);
  // The needed size is the header of 80 bytes plus ten characters of 2 bytes, terminator included:
  // 100.
  EXPECT_EQ(N, SIZE_OF_EFI_FILE_INFO + sizeof(u"alpha.txt"));
  N = 0;
  ASSERT_EQ(R->Read(R, &N, nullptr), EFI_BUFFER_TOO_SMALL) << "a size probe without a buffer";
  // N still holds the size reported by the probe, so this also shows that a buffer of exactly that
  // size is enough.
  ASSERT_EQ(R->Read(R, &N, Buf.data()), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(AsInfo(Buf)->FileName), u"alpha.txt") << "the short reads did not move the position";
  EXPECT_EQ(AsInfo(Buf)->Size, N);
  EXPECT_EQ(AsInfo(Buf)->FileSize, 1u);
  N = Buf.size();
  ASSERT_EQ(R->Read(R, &N, Buf.data()), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(AsInfo(Buf)->FileName), u"Beta");
  EXPECT_EQ(AsInfo(Buf)->Attribute & EFI_FILE_DIRECTORY, EFI_FILE_DIRECTORY);
  EXPECT_EQ(AsInfo(Buf)->FileSize, 0u);
  N = Buf.size();
  ASSERT_EQ(R->Read(R, &N, Buf.data()), EFI_SUCCESS);
  EXPECT_EQ(AsInfo(Buf)->FileSize, 5u);
  N = Buf.size();
  // The three entries have been read, so this fourth read meets the end.
  ASSERT_EQ(R->Read(R, &N, Buf.data()), EFI_SUCCESS);
  EXPECT_EQ(N, 0u) << "the end of a directory reads 0 bytes";
  Sub->Close(Sub);
  R->Close(R);
}

TEST_F(FileSystemTest, DirectoryPositionsOnlyRewind) {
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  UINT64 Pos;
  EXPECT_EQ(R->GetPosition(R, &Pos), EFI_UNSUPPORTED);
  EXPECT_EQ(R->SetPosition(R, 1), EFI_UNSUPPORTED);
  // All ones means the end of a file, but a directory has no such position and takes 0 alone.
  EXPECT_EQ(R->SetPosition(R, 0xFFFFFFFFFFFFFFFFULL), EFI_UNSUPPORTED);
  EXPECT_EQ(R->SetPosition(R, 0), EFI_SUCCESS);
  UINTN N = 4;
  EXPECT_EQ(R->Write(R, &N, (VOID *)"abcd"), EFI_UNSUPPORTED);
  R->Close(R);
}

TEST_F(FileSystemTest, FilePositionsFollowTheUefiRules) {
  Tmp.Write("drive/f.bin", "0123456789");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"f.bin", kReadWrite, &F), EFI_SUCCESS);
  UINT64 Pos = 99;
  ASSERT_EQ(F->GetPosition(F, &Pos), EFI_SUCCESS);
  EXPECT_EQ(Pos, 0u);

  ASSERT_EQ(F->SetPosition(F, 0xFFFFFFFFFFFFFFFFULL), EFI_SUCCESS);
  F->GetPosition(F, &Pos);
  EXPECT_EQ(Pos, 10u) << "all ones is the end of the file";
  // The two bytes go in at position 10 and the file grows to 12.
  ASSERT_EQ(WriteText(F, "AB"), EFI_SUCCESS);
  EXPECT_EQ(Tmp.Read("drive/f.bin"), "0123456789AB");

  ASSERT_EQ(F->SetPosition(F, 4), EFI_SUCCESS);
  char Buf[3];
  UINTN N = 3;
  ASSERT_EQ(F->Read(F, &N, Buf), EFI_SUCCESS);
  EXPECT_EQ(std::string(Buf, 3), "456");
  F->GetPosition(F, &Pos);
  EXPECT_EQ(Pos, 7u);

  ASSERT_EQ(F->SetPosition(F, 20), EFI_SUCCESS) << "a position past the end is allowed";
  N = 3;
  // The file has 12 bytes and the position is 20. A read at exactly 12 would succeed with 0 bytes;
  // beyond that it is an error. The position stays at 20 for the write that follows.
  EXPECT_EQ(F->Read(F, &N, Buf), EFI_DEVICE_ERROR) << "but reading there is not";
  ASSERT_EQ(WriteText(F, "Z"), EFI_SUCCESS);
  // Bytes 12 to 19 are the gap, 8 zeros, and Z lands at 20. The zeros are built by count because a
  // literal would be cut at its first null.
  std::string Expected = std::string("0123456789AB") + std::string(8, '\0') + "Z";
  EXPECT_EQ(Tmp.Read("drive/f.bin"), Expected) << "writing past the end fills the gap with zeros";
  F->Close(F);
  R->Close(R);
}

TEST_F(FileSystemTest, HandlesOpenedForReadingCannotWriteOrFlush) {
  Tmp.Write("drive/f.bin", "data");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"f.bin", kRead, &F), EFI_SUCCESS);
  UINTN N = 2;
  // The volume is writable and the handle is not, hence access denied; a read-only volume answers
  // write protected instead.
  EXPECT_EQ(F->Write(F, &N, (VOID *)"xx"), EFI_ACCESS_DENIED);
  EXPECT_EQ(F->Flush(F), EFI_ACCESS_DENIED);
  // This status is a warning, so EFI_ERROR would not report it; a caller has to compare the value
  // to learn that the file is still there.
  EXPECT_EQ(F->Delete(F), EFI_WARN_DELETE_FAILURE) << "the handle is closed, the file stays";
  EXPECT_EQ(Tmp.Read("drive/f.bin"), "data");
  R->Close(R);
}

TEST_F(FileSystemTest, DeleteFailuresCloseTheHandleAndWarn) {
  Tmp.Write("drive/full/x", "x");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *D;
  // Opened for writing, so that the failure below comes from the folder's content and not from the
  // handle's mode.
  ASSERT_EQ(Open(R, u"full", kReadWrite, &D), EFI_SUCCESS);
  EXPECT_EQ(D->Delete(D), EFI_WARN_DELETE_FAILURE) << "a folder with files stays";
  EXPECT_TRUE(Tmp.Exists("drive/full/x"));
  EXPECT_EQ(R->Close(D), EFI_INVALID_PARAMETER) << "Delete closed the handle";
  EXPECT_EQ(R->Delete(R), EFI_WARN_DELETE_FAILURE) << "the root stays";
  // Both failed deletes released their handles. The drive is found through the disk list since R
  // can no longer be used.
  EXPECT_EQ(host::DriveOpenFileCount(host::DriveDiskHandles().front()), 0u);
}

TEST_F(FileSystemTest, ClosedHandlesAreRefusedNotUsed) {
  Tmp.Write("drive/a", "a");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"a", kRead, &F), EFI_SUCCESS);
  ASSERT_EQ(F->Close(F), EFI_SUCCESS);
  UINTN N = 1;
  char C;
  // The closed handle is passed as an argument to a function taken from R. Fetching the function
  // through F would already read the closed handle.
  EXPECT_EQ(R->Read(F, &N, &C), EFI_INVALID_PARAMETER);
  EXPECT_EQ(R->Close(F), EFI_INVALID_PARAMETER);
  R->Close(R);
}

TEST_F(FileSystemTest, OpensRelativeToAFileOnlyItselfOrAbsolutePaths) {
  Tmp.Write("drive/a.txt", "A");
  Tmp.Write("drive/b.txt", "B");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  EFI_FILE_PROTOCOL *A, *F;
  ASSERT_EQ(Open(R, u"a.txt", kRead, &A), EFI_SUCCESS);
  // A plain name is looked up inside the handle's own entry, and a file contains none, so its
  // neighbour is not found.
  EXPECT_EQ(Open(A, u"b.txt", kRead, &F), EFI_NOT_FOUND);
  ASSERT_EQ(Open(A, u"\\b.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "B");
  F->Close(F);
  EXPECT_EQ(Open(A, u"..\\b.txt", kRead, &F), EFI_NOT_FOUND) << "a file has no .. entry";
  ASSERT_EQ(Open(A, u".", kRead, &F), EFI_SUCCESS) << "but . is the file itself";
  EXPECT_EQ(ReadAll(F), "A");
  F->Close(F);
  A->Close(A);
  R->Close(R);
}

TEST_F(FileSystemTest, ReadOnlyVolumeRefusesEveryChange) {
  // Placed from the host side, as the drive itself would refuse to create it.
  Tmp.Write("drive/keep.txt", "keep");
  host::DriveConfig C;
  C.ReadOnly = true;
  EFI_FILE_PROTOCOL *R = Root(AddDrive(C));
  EFI_FILE_PROTOCOL *F;
  EXPECT_EQ(Open(R, u"new.txt", kCreate, &F), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Open(R, u"newdir", kCreate, &F, EFI_FILE_DIRECTORY), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Open(R, u"keep.txt", kReadWrite, &F), EFI_WRITE_PROTECTED);
  ASSERT_EQ(Open(R, u"keep.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "keep");
  // F was opened for reading, yet the answer is write protected: the state of the volume takes
  // precedence over the mode of the handle.
  EXPECT_EQ(F->Flush(F), EFI_WRITE_PROTECTED);
  std::vector<UINT8> I = Info(F);
  // A real change, from 4 bytes to 1; if it went through, the file would be cut and the content
  // check below would fail.
  AsInfo(I)->FileSize = 1;
  EFI_GUID G = FileInfoGuid();
  EXPECT_EQ(F->SetInfo(F, &G, I.size(), I.data()), EFI_WRITE_PROTECTED);
  EXPECT_EQ(F->Delete(F), EFI_WARN_DELETE_FAILURE);
  EXPECT_EQ(Tmp.Read("drive/keep.txt"), "keep");
  EXPECT_FALSE(Tmp.Exists("drive/new.txt"));
  EXPECT_FALSE(Tmp.Exists("drive/newdir"));
  std::vector<UINT8> Fs = Info(R, FileSystemInfoGuid());
  EXPECT_EQ(((EFI_FILE_SYSTEM_INFO *)Fs.data())->ReadOnly, TRUE);
  R->Close(R);
}

TEST_F(FileSystemTest, FullVolumeRefusesWritesThatDoNotFitAndWritesNothing) {
  host::DriveConfig C;
  // Room for four clusters. The first write takes three and leaves 4096 bytes free.
  C.CapacityBytes = 4 * 4096;
  EFI_FILE_PROTOCOL *R = Root(AddDrive(C));
  EFI_FILE_PROTOCOL *F;
  ASSERT_EQ(Open(R, u"big.bin", kCreate, &F), EFI_SUCCESS);
  std::string Chunk(3 * 4096, 'x');
  ASSERT_EQ(WriteText(F, Chunk), EFI_SUCCESS);

  std::vector<UINT8> Fs = Info(R, FileSystemInfoGuid());
  EXPECT_EQ(((EFI_FILE_SYSTEM_INFO *)Fs.data())->VolumeSize, 4u * 4096);
  EXPECT_EQ(((EFI_FILE_SYSTEM_INFO *)Fs.data())->FreeSpace, 4096u);

  // One byte more than is free, so a partial write would be possible; the checks below show that
  // none takes place.
  std::string More(4097, 'y');
  UINTN N = More.size();
  EXPECT_EQ(F->Write(F, &N, More.data()), EFI_VOLUME_FULL);
  EXPECT_EQ(N, 0u);
  EXPECT_EQ(std::filesystem::file_size(Tmp.At("drive/big.bin")), Chunk.size()) << "nothing beyond the capacity";
  UINT64 Pos;
  F->GetPosition(F, &Pos);
  EXPECT_EQ(Pos, Chunk.size());
  // Brings the file to 16384 bytes, exactly the capacity, which leaves nothing for the folder or
  // for the one byte of growth tried next.
  ASSERT_EQ(WriteText(F, std::string(4096, 'z')), EFI_SUCCESS) << "what still fits is written";

  EFI_FILE_PROTOCOL *D;
  EXPECT_EQ(Open(R, u"dir", kCreate, &D, EFI_FILE_DIRECTORY), EFI_VOLUME_FULL) << "a folder needs a cluster";
  std::vector<UINT8> I = Info(F);
  AsInfo(I)->FileSize += 1;
  EFI_GUID G = FileInfoGuid();
  EXPECT_EQ(F->SetInfo(F, &G, I.size(), I.data()), EFI_VOLUME_FULL) << "growing by SetInfo counts too";
  F->Close(F);
  R->Close(R);
}

TEST_F(FileSystemTest, AsynchronousCallsCompleteAtOnce) {
  Tmp.Write("drive/a.txt", "async");
  EFI_FILE_PROTOCOL *R = Root(AddDrive());
  // The Ex functions belong to revision 2 of the protocol, so they may be called only once this
  // holds.
  ASSERT_GE(R->Revision, EFI_FILE_PROTOCOL_REVISION2);
  EFI_FILE_PROTOCOL *F = nullptr;
  EFI_FILE_IO_TOKEN Token{};
  // The token carries no event here, so the result is reported through its Status alone.
  ASSERT_EQ(R->OpenEx(R, &F, W(u"a.txt"), kRead, 0, &Token), EFI_SUCCESS);
  EXPECT_EQ(Token.Status, EFI_SUCCESS);
  char Buf[16];
  EFI_EVENT Event = nullptr;
  // An event with no type flags and no notify function can be polled with CheckEvent; one of the
  // notify-signal type would be refused there.
  ASSERT_EQ(Bs->CreateEvent(0, TPL_CALLBACK, nullptr, nullptr, &Event), EFI_SUCCESS);
  // Status starts as not ready, so the success seen later must have been stored by the call.
  // BufferSize goes in as 16 and comes back as 5.
  Token = {Event, EFI_NOT_READY, sizeof Buf, Buf};
  ASSERT_EQ(F->ReadEx(F, &Token), EFI_SUCCESS);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_SUCCESS) << "the event was signalled";
  EXPECT_EQ(Token.Status, EFI_SUCCESS);
  EXPECT_EQ(std::string(Buf, Token.BufferSize), "async");
  EXPECT_EQ(F->ReadEx(F, nullptr), EFI_INVALID_PARAMETER);
  Bs->CloseEvent(Event);
  F->Close(F);
  R->Close(R);
}

TEST_F(FileSystemTest, RemovedMediumAnswersNoMediaAndAChangedOneMediaChanged) {
  Tmp.Write("drive/a.txt", "a");
  host::DriveConfig C;
  C.Kind = host::DriveKind::UsbStick;
  EFI_HANDLE H = AddDrive(C);
  EFI_FILE_PROTOCOL *R = Root(H), *F;
  ASSERT_EQ(Open(R, u"a.txt", kRead, &F), EFI_SUCCESS);
  // The number is copied now because it is compared after the medium has gone and come back.
  UINT32 FirstId = BlockIo(H)->Media->MediaId;

  EFI_EVENT Event;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreEvent, nullptr, &Event), EFI_SUCCESS);
  EFI_GUID BlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;
  VOID *Registration = nullptr;
  // Registered before the medium is removed, so that the notifications caused by the removal are
  // recorded for the lookup below.
  ASSERT_EQ(Bs->RegisterProtocolNotify(&BlockIoGuid, Event, &Registration), EFI_SUCCESS);
  ASSERT_EQ(host::SetDriveMediaPresent(H, false), EFI_SUCCESS);
  std::vector<EFI_HANDLE> Told;
  EFI_HANDLE Next;
  // Room for one handle: a lookup by registration returns one newly notified handle per call, and
  // the loop ends when none is left.
  UINTN Size = sizeof Next;
  while (Bs->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, &Next) == EFI_SUCCESS) Told.push_back(Next);
  host::DriveHandles D;
  ASSERT_TRUE(host::GetDriveHandles(H, &D));
  EXPECT_EQ(Told, (std::vector<EFI_HANDLE>{D.Disk, H})) << "listeners hear of the disk and the partition";
  Bs->CloseEvent(Event);
  EFI_FILE_PROTOCOL *Other;
  EXPECT_EQ(Sfs(H)->OpenVolume(Sfs(H), &Other), EFI_NO_MEDIA);
  UINTN N = 1;
  char Ch;
  EXPECT_EQ(F->Read(F, &N, &Ch), EFI_NO_MEDIA);
  EXPECT_EQ(BlockIo(H)->Media->MediaPresent, FALSE);

  ASSERT_EQ(host::SetDriveMediaPresent(H, true), EFI_SUCCESS);
  // The id rises although the same folder returns, and that is how handles from before the removal
  // are told apart.
  EXPECT_EQ(BlockIo(H)->Media->MediaId, FirstId + 1);
  EXPECT_EQ(F->Read(F, &N, &Ch), EFI_MEDIA_CHANGED);
  EXPECT_EQ(Open(R, u"a.txt", kRead, &Other), EFI_MEDIA_CHANGED);
  EXPECT_EQ(F->Close(F), EFI_SUCCESS) << "closing always works";
  R->Close(R);
  // The old root belongs to the earlier medium, so work can go on only from a newly opened volume.
  R = Root(H);
  ASSERT_EQ(Open(R, u"a.txt", kRead, &F), EFI_SUCCESS);
  EXPECT_EQ(ReadAll(F), "a");
  F->Close(F);
  R->Close(R);
}

TEST_F(FileSystemTest, FilesOfARemovedDriveAnswerNoMediaUntilClosed) {
  Tmp.Write("drive/a.txt", "a");
  EFI_HANDLE H = AddDrive();
  EFI_FILE_PROTOCOL *R = Root(H), *F;
  ASSERT_EQ(Open(R, u"a.txt", kRead, &F), EFI_SUCCESS);
  // The root handle counts as an open file, along with a.txt.
  EXPECT_EQ(host::DriveOpenFileCount(H), 2u);
  ASSERT_EQ(host::RemoveDrive(H), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(H)) << "the partition handle went with its last protocol";
  UINTN N = 1;
  char Ch;
  EXPECT_EQ(F->Read(F, &N, &Ch), EFI_NO_MEDIA);
  // Handles outlive their drive and still have to be closed, though reads through them fail.
  EXPECT_EQ(F->Close(F), EFI_SUCCESS);
  EXPECT_EQ(R->Close(R), EFI_SUCCESS);
  EXPECT_EQ(host::RemoveDrive(H), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace storage_test

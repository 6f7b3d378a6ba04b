// The file protocol over a host folder: opening, reading, writing, positions,
// deleting and closing. Information calls are in FileInfo.cpp.
#include "storage/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "core/Machine.h"
#include "core/Strings.h"

namespace host::storage {
namespace {

// As a position it asks for the end of the file; FileWrite also uses it as the largest 64-bit
// value in its overflow check.
constexpr UINT64 kEndOfFile = 0xFFFFFFFFFFFFFFFFULL;
// The only three mode combinations FileOpen accepts; they are compared for equality, so write
// without read is refused.
constexpr UINT64 kModeRead = EFI_FILE_MODE_READ;
constexpr UINT64 kModeReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 kModeCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

// Every live file and volume, so that a pointer from the caller is checked
// before it is used: a closed or foreign handle is refused, never dereferenced.
struct FsRegistry {
  // Owns the files, keyed by the address of the protocol structure inside each. Volume::Files
  // holds plain pointers to the same objects, so the two must be changed together, as NewFile and
  // DropFile do.
  std::map<EFI_FILE_PROTOCOL *, std::unique_ptr<File>> Files;
  // Does not own the volumes: ~Volume and DetachVolume take the entries out.
  std::map<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, Volume *> Volumes;
};

FsRegistry &Registry() {
  static FsRegistry *R = new FsRegistry;  // never destroyed: volumes may go after it at exit
  return *R;
}

Volume *VolumeFromThis(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This) {
  auto It = Registry().Volumes.find(This);
  return It == Registry().Volumes.end() ? nullptr : It->second;
}

// The order is fixed: the second erase destroys F, so F->Vol has to be used first. That erase also
// closes the descriptor and releases the file's hold on the volume, which may be the last one.
void DropFile(File *F) {
  F->Vol->Files.erase(F);
  Registry().Files.erase(&F->Proto);  // destroys F
}

// Declared ahead because NewFile puts these addresses in the protocol table, while FileOpen itself
// reaches NewFile.
EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName, UINT64 OpenMode,
                           UINT64 Attributes);
EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL *This);
EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL *This);
EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position);
EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position);
EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL *This);
EFI_STATUS EFIAPI FileOpenEx(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName,
                             UINT64 OpenMode, UINT64 Attributes, EFI_FILE_IO_TOKEN *Token);
EFI_STATUS EFIAPI FileReadEx(EFI_FILE_PROTOCOL *This, EFI_FILE_IO_TOKEN *Token);
EFI_STATUS EFIAPI FileWriteEx(EFI_FILE_PROTOCOL *This, EFI_FILE_IO_TOKEN *Token);
EFI_STATUS EFIAPI FileFlushEx(EFI_FILE_PROTOCOL *This, EFI_FILE_IO_TOKEN *Token);

// The one place where handles are made. It takes over Fd, which ~File closes; directories pass -1.
// Vol.Media must not be null, which callers establish through CheckMedia or OpenVolume's own test.
File *NewFile(Volume &Vol, const HostParts &Parts, bool IsDir, bool Writable, int Fd) {
  auto F = std::make_unique<File>();
  F->Proto = {EFI_FILE_PROTOCOL_REVISION2, FileOpen,     FileClose,   FileDelete,     FileRead,
              FileWrite,                   FileGetPosition, FileSetPosition, FileGetInfo, FileSetInfo,
              FileFlush,                   FileOpenEx,   FileReadEx,  FileWriteEx,    FileFlushEx};
  F->Vol = Vol.shared_from_this();
  F->Parts = Parts;
  F->IsDir = IsDir;
  F->Writable = Writable;
  // Remembers the medium the handle was opened on, so that CheckMedia can refuse it after a
  // change.
  F->MediaId = Vol.Media->MediaId;
  F->Fd = Fd;
  File *Raw = F.get();
  Vol.Files.insert(Raw);
  // Moving the unique_ptr does not move the File, so Raw and the address used as key stay valid.
  Registry().Files[&Raw->Proto] = std::move(F);
  return Raw;
}

EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root) {
  Volume *Vol = VolumeFromThis(This);
  if (Vol == nullptr || Root == nullptr) return EFI_INVALID_PARAMETER;
  if (Vol->Media == nullptr || !Vol->Media->MediaPresent) return EFI_NO_MEDIA;
  // An empty location is the root itself; the host folder may have been removed since the volume
  // was made.
  if (Vol->Locked || Classify(Vol->Root, {}) != EntryKind::Directory) return EFI_DEVICE_ERROR;
  *Root = &NewFile(*Vol, {}, true, !Vol->ReadOnly, -1)->Proto;
  return EFI_SUCCESS;
}

// Gives false when the file cannot be examined, which leaves it to the caller's next host call to
// report the error.
bool ReadOnlyOnHost(const std::string &RealPath) {
  struct stat St;
  return stat(RealPath.c_str(), &St) == 0 && (St.st_mode & S_IWUSR) == 0;
}

// Opens an existing entry that resolution found.
EFI_STATUS OpenExisting(File &Base, const Resolution &R, bool Write, File **Out) {
  std::string Real;
  // Classified anew to get the host path and the present kind, since the entry can change after
  // resolution.
  EntryKind Kind = Classify(Base.Vol->Root, R.Parts, &Real);
  if (Kind == EntryKind::Missing) return EFI_NOT_FOUND;
  if (Kind == EntryKind::Refused) return EFI_ACCESS_DENIED;
  // A directory needs no descriptor: reads go through a listing, and its read-only attribute does
  // not stop it being opened for writing.
  if (Kind == EntryKind::Directory) {
    *Out = NewFile(*Base.Vol, R.Parts, true, Write, -1);
    return EFI_SUCCESS;
  }
  // The host's permissions do not bind a privileged simulator, so the
  // read-only attribute is checked here.
  if (Write && ReadOnlyOnHost(Real)) return EFI_ACCESS_DENIED;
  int Fd = open(Real.c_str(), (Write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (Fd < 0) return ErrnoStatus(errno);
  *Out = NewFile(*Base.Vol, R.Parts, false, Write, Fd);
  return EFI_SUCCESS;
}

// For a name that does not exist, R.Parts is the parent folder and R.NewName the last component.
// The two are joined to form the new handle's location.
EFI_STATUS CreateEntry(File &Base, const Resolution &R, UINT64 Attributes, File **Out) {
  std::string ParentReal;
  if (Classify(Base.Vol->Root, R.Parts, &ParentReal) != EntryKind::Directory) return EFI_NOT_FOUND;
  HostParts Parts = R.Parts;
  Parts.push_back(Utf16ToUtf8(R.NewName));
  std::string Path = ParentReal + "/" + Parts.back();
  bool Dir = (Attributes & EFI_FILE_DIRECTORY) != 0;
  // A directory costs a cluster at once. An empty file costs none, so its space is checked only
  // when it is written to or resized.
  if (Dir && FreeBytes(*Base.Vol) < kClusterSize) return EFI_VOLUME_FULL;
  int Fd = -1;
  if (Dir) {
    if (mkdir(Path.c_str(), 0777) != 0) return ErrnoStatus(errno);
  } else {
    // O_EXCL with O_NOFOLLOW never writes through a link planted under the name.
    Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0) return ErrnoStatus(errno);
  }
  // A file created read-only still gives a writable handle.
  if (Attributes & EFI_FILE_READ_ONLY) chmod(Path.c_str(), Dir ? 0555 : 0444);
  *Out = NewFile(*Base.Vol, Parts, Dir, true, Fd);
  return EFI_SUCCESS;
}

// Checks the arguments, the medium and write protection in turn, resolves the name relative to
// this handle's location, then opens or creates. *NewHandle is written only on success.
EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName, UINT64 OpenMode,
                           UINT64 Attributes) {
  File *F = FileFromThis(This);
  if (F == nullptr || NewHandle == nullptr || FileName == nullptr) return EFI_INVALID_PARAMETER;
  if (OpenMode != kModeRead && OpenMode != kModeReadWrite && OpenMode != kModeCreate) return EFI_INVALID_PARAMETER;
  bool Create = OpenMode == kModeCreate;
  // Attributes matter only when creating, so they are not examined for the other modes.
  if (Create && (Attributes & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  bool Write = (OpenMode & EFI_FILE_MODE_WRITE) != 0;
  if (Write && F->Vol->ReadOnly) return EFI_WRITE_PROTECTED;

  Resolution R = ResolvePath(F->Vol->Root, F->Parts, FileName);
  // A malformed name is the caller's error only when it was to be created; otherwise the status
  // from resolution is returned.
  if (R.BadName && Create) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(R.Status)) return R.Status;
  File *Opened = nullptr;
  // Create mode on an entry that already exists simply opens it, and Attributes is not used.
  if (R.Exists)
    Status = OpenExisting(*F, R, Write, &Opened);
  else
    Status = Create ? CreateEntry(*F, R, Attributes, &Opened) : EFI_NOT_FOUND;
  if (EFI_ERROR(Status)) return Status;
  *NewHandle = &Opened->Proto;
  return EFI_SUCCESS;
}

// The medium is not checked, so a handle can still be released after the drive has been emptied or
// changed.
EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL *This) {
  File *F = FileFromThis(This);
  if (F == nullptr) return EFI_INVALID_PARAMETER;
  DropFile(F);
  return EFI_SUCCESS;
}

// Removes the entry itself (a link, not its target) through its parent.
bool RemoveEntry(const File &F) {
  // Parts must not be empty; FileDelete rules out the root before calling.
  HostParts Parent(F.Parts.begin(), F.Parts.end() - 1);
  std::string ParentReal, Real;
  if (Classify(F.Vol->Root, Parent, &ParentReal) != EntryKind::Directory) return false;
  EntryKind Kind = Classify(F.Vol->Root, F.Parts, &Real);
  // Refuses an entry whose kind no longer matches the handle, and one marked read-only.
  if (Kind != (F.IsDir ? EntryKind::Directory : EntryKind::File) || ReadOnlyOnHost(Real)) return false;
  std::string Path = ParentReal + "/" + F.Parts.back();
  // rmdir fails on a directory that is not empty, so a tree is never removed through this call.
  return (F.IsDir ? rmdir(Path.c_str()) : unlink(Path.c_str())) == 0;
}

// The handle is closed whether or not the entry could be removed, so the caller must not use it
// again even after the warning.
EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL *This) {
  File *F = FileFromThis(This);
  if (F == nullptr) return EFI_INVALID_PARAMETER;
  // The tests run left to right and stop at the first failure; RemoveEntry depends on the check
  // for the root before it.
  bool Deleted = !EFI_ERROR(CheckMedia(*F)) && !F->Vol->ReadOnly && F->Writable && !F->Parts.empty() &&
                 RemoveEntry(*F);
  DropFile(F);
  return Deleted ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

// Takes a snapshot, so entries added or removed while the caller reads do not shift the position.
// Only folders below the root get "." and "..": for {a, b} the second one points to {a}.
EFI_STATUS TakeListing(File &F) {
  F.Listing.clear();
  if (!F.Parts.empty()) {
    F.Listing.push_back({u".", F.Parts});
    F.Listing.push_back({u"..", HostParts(F.Parts.begin(), F.Parts.end() - 1)});
  }
  HostParts Child = F.Parts;
  // Adds one slot for the name, which the loop overwrites for each entry.
  Child.emplace_back();
  for (DirEntry &E : ListDirectory(F.Vol->Root, F.Parts)) {
    Child.back() = E.HostName;
    F.Listing.push_back({std::move(E.Name), Child});
  }
  F.ListingTaken = true;
  F.NextEntry = 0;
  return EFI_SUCCESS;
}

// One EFI_FILE_INFO per call; the position stays when the buffer is short.
EFI_STATUS ReadDirectory(File &F, UINTN *BufferSize, VOID *Buffer) {
  if (!F.ListingTaken) TakeListing(F);
  while (F.NextEntry < F.Listing.size()) {
    const File::Entry &E = F.Listing[F.NextEntry];
    EFI_STATUS Status = BuildFileInfo(*F.Vol, E.Parts, E.Name, BufferSize, Buffer);
    if (Status == EFI_NOT_FOUND) {  // removed since the listing was taken
      F.NextEntry++;
      continue;
    }
    // An error such as a short buffer does not advance, so the caller can retry the same entry
    // with more room.
    if (!EFI_ERROR(Status)) F.NextEntry++;
    return Status;
  }
  *BufferSize = 0;
  return EFI_SUCCESS;
}

// Reads from the handle's own position, which moves by the bytes delivered. On an error neither
// the position nor *BufferSize changes.
EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  File *F = FileFromThis(This);
  if (F == nullptr || BufferSize == nullptr || (Buffer == nullptr && *BufferSize != 0)) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  if (F->IsDir) return ReadDirectory(*F, BufferSize, Buffer);
  struct stat St;
  if (fstat(F->Fd, &St) != 0) return EFI_DEVICE_ERROR;
  UINT64 Size = (UINT64)St.st_size;
  // Exactly at the end is allowed and yields 0 bytes; beyond it is an error. The check also keeps
  // the subtraction below from wrapping.
  if (F->Position > Size) return EFI_DEVICE_ERROR;
  UINTN Want = *BufferSize, Done = 0;
  // With a size of 100, a position of 90 and 50 bytes wanted, this leaves 10.
  if (Want > Size - F->Position) Want = (UINTN)(Size - F->Position);
  while (Done < Want) {
    // pread may return less than asked, hence the loop. It leaves the descriptor's own offset
    // alone, so F->Position is the only position in use.
    ssize_t N = pread(F->Fd, (UINT8 *)Buffer + Done, Want - Done, (off_t)(F->Position + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return EFI_DEVICE_ERROR;
    // The file became shorter after fstat; what was read so far is returned as a success.
    if (N == 0) break;
    Done += (UINTN)N;
  }
  F->Position += Done;
  *BufferSize = Done;
  return EFI_SUCCESS;
}

// Refuses a write that would not fit before any byte is written, reporting 0 bytes. A host failure
// midway reports the bytes already written and moves the position past them.
EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) {
  File *F = FileFromThis(This);
  if (F == nullptr || BufferSize == nullptr || (Buffer == nullptr && *BufferSize != 0)) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  if (F->IsDir) return EFI_UNSUPPORTED;
  if (F->Vol->ReadOnly) return EFI_WRITE_PROTECTED;
  if (!F->Writable) return EFI_ACCESS_DENIED;
  UINTN Count = *BufferSize;
  struct stat St;
  if (fstat(F->Fd, &St) != 0) return EFI_DEVICE_ERROR;
  UINT64 Size = (UINT64)St.st_size;
  // The first test keeps Position + Count from wrapping in 64 bits, so the second can add them and
  // compare the end with the largest signed file offset.
  if (Count > kEndOfFile - F->Position || F->Position + Count > (UINT64)INT64_MAX) {
    *BufferSize = 0;
    return EFI_VOLUME_FULL;
  }
  UINT64 End = F->Position + Count;
  // Measured from the present end of the file, so a gap left by seeking past it is charged too.
  // With 4096-byte clusters, a size of 100 and an end at 5000, 4096 free bytes are needed.
  if (End > Size && RoundToCluster(End) - RoundToCluster(Size) > FreeBytes(*F->Vol)) {
    *BufferSize = 0;
    return EFI_VOLUME_FULL;
  }
  UINTN Done = 0;
  while (Done < Count) {
    ssize_t N = pwrite(F->Fd, (const UINT8 *)Buffer + Done, Count - Done, (off_t)(F->Position + Done));
    if (N < 0 && errno == EINTR) continue;
    // A return of 0 would otherwise loop for ever, so it is treated as a device error.
    if (N <= 0) {
      F->Position += Done;
      *BufferSize = Done;
      return N < 0 ? ErrnoStatus(errno) : EFI_DEVICE_ERROR;
    }
    Done += (UINTN)N;
  }
  // All bytes were written, so *BufferSize already holds the right count.
  F->Position += Done;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position) {
  File *F = FileFromThis(This);
  if (F == nullptr || Position == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  if (F->IsDir) return EFI_UNSUPPORTED;
  *Position = F->Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position) {
  File *F = FileFromThis(This);
  if (F == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  // A directory can only be rewound. Dropping the listing makes the next read take a new one,
  // which shows entries created since.
  if (F->IsDir) {
    if (Position != 0) return EFI_UNSUPPORTED;
    F->ListingTaken = false;
    F->NextEntry = 0;
    return EFI_SUCCESS;
  }
  // Replaced by the size at this moment; the position does not follow later growth.
  if (Position == kEndOfFile) {
    struct stat St;
    if (fstat(F->Fd, &St) != 0) return EFI_DEVICE_ERROR;
    Position = (UINT64)St.st_size;
  }
  // May lie beyond the end: a read there fails, while a write extends the file.
  F->Position = Position;
  return EFI_SUCCESS;
}

// FileWrite hands its data straight to the host and keeps no buffer here, so only the handle's
// right to write is checked.
EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL *This) {
  File *F = FileFromThis(This);
  if (F == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  if (F->Vol->ReadOnly) return EFI_WRITE_PROTECTED;
  if (!F->Writable) return EFI_ACCESS_DENIED;
  return EFI_SUCCESS;
}

// The asynchronous calls complete at once; with an event the caller learns
// the outcome from the token.
EFI_STATUS Complete(EFI_FILE_IO_TOKEN *Token, EFI_STATUS Status) {
  Token->Status = Status;
  if (Token->Event == nullptr) return Status;
  Current().BootServices()->SignalEvent(Token->Event);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileOpenEx(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, CHAR16 *FileName,
                             UINT64 OpenMode, UINT64 Attributes, EFI_FILE_IO_TOKEN *Token) {
  // A missing token or an unknown handle is reported directly, with no event signalled.
  if (Token == nullptr || FileFromThis(This) == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(Token, FileOpen(This, NewHandle, FileName, OpenMode, Attributes));
}

EFI_STATUS EFIAPI FileReadEx(EFI_FILE_PROTOCOL *This, EFI_FILE_IO_TOKEN *Token) {
  if (Token == nullptr || FileFromThis(This) == nullptr) return EFI_INVALID_PARAMETER;
  // The token's BufferSize serves as both request and result, so it holds the byte count before
  // Complete signals the event.
  return Complete(Token, FileRead(This, &Token->BufferSize, Token->Buffer));
}

EFI_STATUS EFIAPI FileWriteEx(EFI_FILE_PROTOCOL *This, EFI_FILE_IO_TOKEN *Token) {
  if (Token == nullptr || FileFromThis(This) == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(Token, FileWrite(This, &Token->BufferSize, Token->Buffer));
}

EFI_STATUS EFIAPI FileFlushEx(EFI_FILE_PROTOCOL *This, EFI_FILE_IO_TOKEN *Token) {
  if (Token == nullptr || FileFromThis(This) == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(Token, FileFlush(This));
}

}  // namespace

// Erasing does nothing if DetachVolume has already taken the entry out.
Volume::~Volume() { Registry().Volumes.erase(&Sfs); }

File::~File() {
  if (Fd >= 0) close(Fd);
}

// Compares only the pointer's value with the registered addresses, so it may be called with any
// pointer, null included.
File *FileFromThis(EFI_FILE_PROTOCOL *This) {
  auto It = Registry().Files.find(This);
  return It == Registry().Files.end() ? nullptr : It->second.get();
}

// Called before work on a handle. An absent medium is reported before a changed one, and both
// before a locked volume.
EFI_STATUS CheckMedia(const File &F) {
  const EFI_BLOCK_IO_MEDIA *Media = F.Vol->Media;
  if (Media == nullptr || !Media->MediaPresent) return EFI_NO_MEDIA;
  if (Media->MediaId != F.MediaId) return EFI_MEDIA_CHANGED;
  return F.Vol->Locked ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

// Needs errno as the failed call left it, so pass it on before another library call can overwrite
// it. Codes not listed become a device error.
EFI_STATUS ErrnoStatus(int Error) {
  switch (Error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return EFI_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case ELOOP:
    case EISDIR:
      return EFI_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return EFI_VOLUME_FULL;
    case EROFS:
      return EFI_WRITE_PROTECTED;
    default:
      return EFI_DEVICE_ERROR;
  }
}

// Returns null and sets *Error if the folder cannot be used; Error must not be null. The registry
// gets only a plain pointer, so the caller's shared_ptr and those in open files keep the volume
// alive.
std::shared_ptr<Volume> NewVolume(const VolumeConfig &Config, const EFI_BLOCK_IO_MEDIA *Media, std::string *Error) {
  // realpath allocates its result with malloc, so free is the matching deleter. It also makes Root
  // absolute and free of links.
  std::unique_ptr<char, decltype(&std::free)> Real(realpath(Config.Folder.c_str(), nullptr), &std::free);
  struct stat St;
  if (!Real || stat(Real.get(), &St) != 0 || !S_ISDIR(St.st_mode)) {
    *Error = "not a folder: " + Config.Folder;
    return nullptr;
  }
  auto Vol = std::make_shared<Volume>();
  Vol->Sfs.Revision = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION;
  Vol->Sfs.OpenVolume = OpenVolume;
  Vol->Root = Real.get();
  Vol->ReadOnly = Config.ReadOnly;
  Vol->Capacity = Config.Capacity;
  Vol->Label = Config.Label;
  // Not owned: the media structure must stay valid until DetachVolume clears this pointer.
  Vol->Media = Media;
  Registry().Volumes[&Vol->Sfs] = Vol.get();
  return Vol;
}

// Open handles survive this and can still be closed, but CheckMedia now answers them with no
// media. The volume can no longer be opened through its protocol.
void DetachVolume(Volume &Vol) {
  Vol.Media = nullptr;
  Registry().Volumes.erase(&Vol.Sfs);
}

// Destroys each open file of the volume, so pointers to them are unknown to FileFromThis
// afterwards. DropFile removes the element from Vol.Files, which is what ends the loop.
void ForgetVolumeFiles(Volume &Vol) {
  // Keep the volume alive while its last files go.
  std::shared_ptr<Volume> Hold = Vol.shared_from_this();
  while (!Vol.Files.empty()) DropFile(*Vol.Files.begin());
}

// Keeps open handles pointing at their entries after a rename, whether they are the entry itself
// or lie below it. Descriptors need nothing, as they follow the file and not its name.
void RelocateOpenFiles(Volume &Vol, const HostParts &FromRef, const HostParts &To) {
  // A copy: the caller's location is usually one of the files being moved.
  const HostParts From = FromRef;
  auto Move = [&](HostParts &Parts) {
    // Compared by whole components, so moving {a} affects {a, b} but not {ab}.
    if (Parts.size() < From.size() || !std::equal(From.begin(), From.end(), Parts.begin())) return;
    HostParts Moved = To;
    // Puts the remainder after the new location: moving {a} to {x, y} turns {a, b, c} into {x, y,
    // b, c}.
    Moved.insert(Moved.end(), Parts.begin() + (ptrdiff_t)From.size(), Parts.end());
    Parts = std::move(Moved);
  };
  for (File *F : Vol.Files) {
    Move(F->Parts);
    // Listings already taken store full locations too; left alone, their entries would look
    // removed and be skipped by ReadDirectory.
    for (File::Entry &E : F->Listing) Move(E.Parts);
  }
}

}  // namespace host::storage

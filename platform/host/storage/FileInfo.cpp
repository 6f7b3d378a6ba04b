// GetInfo and SetInfo of the file protocol over a host folder: file
// information (size, times, attributes, renames), file-system information and
// the volume label, and the space accounting behind them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/Strings.h"
#include "storage/FileSystem.h"

namespace host::storage {
namespace {

// Lets unique_ptr close the directory on each return path; unique_ptr does not call it for the
// null that a failed opendir gives.
struct DirCloser {
  void operator()(DIR *D) const { closedir(D); }
};

// The information GUIDs are macros for brace initializers, so objects are needed to compare
// InformationType with.
const EFI_GUID kFileInfoGuid = EFI_FILE_INFO_ID;
const EFI_GUID kFileSystemInfoGuid = EFI_FILE_SYSTEM_INFO_ID;
const EFI_GUID kVolumeLabelGuid = EFI_FILE_SYSTEM_VOLUME_LABEL_ID;

// Counted in UTF-16 units, without the terminator.
constexpr size_t kMaxLabelLength = 255;
// Deeper trees are not counted further; nothing the simulator builds gets near.
constexpr int kMaxCountDepth = 64;

// Sums the space below Path, not Path itself: each regular file is charged its size rounded up to
// clusters, each subdirectory one cluster plus its contents. A folder that cannot be opened counts
// as 0, so the walk does not fail as a whole. Anything that is neither a file nor a directory adds
// nothing.
uint64_t CountTree(const std::string &Path, int Depth) {
  std::unique_ptr<DIR, DirCloser> Dir(opendir(Path.c_str()));
  if (!Dir || Depth > kMaxCountDepth) return 0;
  uint64_t Bytes = 0;
  while (dirent *E = readdir(Dir.get())) {
    // Without this skip the walk would descend into the folder itself and its parent.
    if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0) continue;
    std::string Child = Path + "/" + E->d_name;
    struct stat St;
    // Links are not followed: what they point at is counted where it lives.
    if (lstat(Child.c_str(), &St) != 0) continue;
    if (S_ISREG(St.st_mode)) Bytes += RoundToCluster((uint64_t)St.st_size);
    if (S_ISDIR(St.st_mode)) Bytes += kClusterSize + CountTree(Child, Depth + 1);
  }
  return Bytes;
}

// Converts a host timestamp to UTC fields. A time that cannot be expressed, such as a year outside
// 1900 to 9999, comes back all zero, which SetInfo in turn reads as "leave this time alone", so
// such a record can be handed back unchanged.
EFI_TIME ToEfiTime(const struct statx_timestamp &T) {
  EFI_TIME Out{};
  time_t Seconds = (time_t)T.tv_sec;
  struct tm Tm;
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets here and below.
  if (gmtime_r(&Seconds, &Tm) == nullptr || Tm.tm_year + 1900 < 1900 || Tm.tm_year + 1900 > 9999) return Out;
  Out.Year = (UINT16)(Tm.tm_year + 1900);
  Out.Month = (UINT8)(Tm.tm_mon + 1);
  Out.Day = (UINT8)Tm.tm_mday;
  Out.Hour = (UINT8)Tm.tm_hour;
  Out.Minute = (UINT8)Tm.tm_min;
  Out.Second = (UINT8)Tm.tm_sec;
  Out.Nanosecond = T.tv_nsec;
  Out.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Out;
}

// An all-zero EFI_TIME in SetInfo means that the time is not to be changed.
bool IsZeroTime(const EFI_TIME &T) {
  static const EFI_TIME Zero{};
  return std::memcmp(&T, &Zero, sizeof T) == 0;
}

// Must pass before ToHostTime is used: timegm would quietly normalize 31 April to 1 May instead of
// refusing it.
bool ValidTime(const EFI_TIME &T) {
  static const int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (T.Year < 1900 || T.Year > 9999 || T.Month < 1 || T.Month > 12 || T.Day < 1) return false;
  // 2000 is a leap year (divisible by 400), 1900 is not (divisible by 100 but not by 400). The
  // table holds 29 for February, so the extra test on the next line refuses the 29th in other
  // years.
  bool Leap = (T.Year % 4 == 0 && T.Year % 100 != 0) || T.Year % 400 == 0;
  if (T.Day > Days[T.Month - 1] || (T.Month == 2 && !Leap && T.Day > 28)) return false;
  if (T.Hour > 23 || T.Minute > 59 || T.Second > 59 || T.Nanosecond > 999999999) return false;
  // The offset is in minutes, so 1440 either way is one day.
  return T.TimeZone == EFI_UNSPECIFIED_TIMEZONE || (T.TimeZone >= -1440 && T.TimeZone <= 1440);
}

// The time zone is not applied: the drive reports and takes UTC.
struct timespec ToHostTime(const EFI_TIME &T) {
  struct tm Tm {};
  Tm.tm_year = T.Year - 1900;
  Tm.tm_mon = T.Month - 1;
  Tm.tm_mday = T.Day;
  Tm.tm_hour = T.Hour;
  Tm.tm_min = T.Minute;
  Tm.tm_sec = T.Second;
  struct timespec Out;
  // timegm reads the fields as UTC, the inverse of gmtime_r in ToEfiTime; mktime would shift them
  // by the host's local zone.
  Out.tv_sec = timegm(&Tm);
  Out.tv_nsec = T.Nanosecond;
  return Out;
}

// The zero flags make statx follow a link in the last component. A host file system may lack the
// birth time and the call still succeeds, so stx_mask has to be tested before stx_btime is used.
bool HostStat(const std::string &Real, struct statx *St) {
  return statx(AT_FDCWD, Real.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, St) == 0;
}

// Copies a NUL-terminated UTF-16 text out of a caller's buffer of Bytes bytes;
// false when no terminator lies within it.
bool TakeText(const UINT8 *Data, size_t Bytes, std::u16string *Out) {
  // On a false return Out holds the units read so far, so callers must test the result before
  // using the text.
  Out->clear();
  // An odd last byte is never read: with Bytes = 5 the units at offsets 0 and 2 are examined and
  // byte 4 is ignored.
  for (size_t Off = 0; Off + 2 <= Bytes; Off += 2) {
    char16_t C;
    // The caller's buffer need not be aligned for 16-bit access, so each unit is copied out.
    std::memcpy(&C, Data + Off, 2);
    if (C == 0) return true;
    Out->push_back(C);
  }
  return false;
}

// An empty label is accepted; control characters below 0x20 are not.
bool ValidLabel(const std::u16string &Label) {
  if (Label.size() > kMaxLabelLength) return false;
  for (char16_t C : Label)
    if (C < 0x20) return false;
  return true;
}

// Shared last step of the GetInfo calls. A null buffer is treated as a question for the size: in
// that case, as with a short buffer, nothing is copied and *BufferSize receives the number of
// bytes needed.
EFI_STATUS PutRecord(const std::vector<UINT8> &Record, UINTN *BufferSize, VOID *Buffer) {
  if (Buffer == nullptr || *BufferSize < Record.size()) {
    *BufferSize = Record.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, Record.data(), Record.size());
  *BufferSize = Record.size();
  return EFI_SUCCESS;
}

EFI_STATUS GetFileSystemInfo(const Volume &Vol, UINTN *BufferSize, VOID *Buffer) {
  // The record is the fixed header followed by the label and its terminator. A label of 4 units
  // needs (4 + 1) * 2 = 10 bytes after the header.
  std::vector<UINT8> Record(SIZE_OF_EFI_FILE_SYSTEM_INFO + (Vol.Label.size() + 1) * 2, 0);
  EFI_FILE_SYSTEM_INFO Head{};
  Head.Size = Record.size();
  Head.ReadOnly = Vol.ReadOnly ? TRUE : FALSE;
  Head.VolumeSize = Vol.Capacity;
  Head.FreeSpace = FreeBytes(Vol);
  Head.BlockSize = kClusterSize;
  std::memcpy(Record.data(), &Head, SIZE_OF_EFI_FILE_SYSTEM_INFO);
  // Copies the label without its terminator; the last two bytes are already zero from the vector's
  // fill.
  std::memcpy(Record.data() + SIZE_OF_EFI_FILE_SYSTEM_INFO, Vol.Label.data(), Record.size() - SIZE_OF_EFI_FILE_SYSTEM_INFO - 2);
  return PutRecord(Record, BufferSize, Buffer);
}

// The record is the bare text with no header. c_str() guarantees the terminator that the extra
// unit in the length takes in.
EFI_STATUS GetVolumeLabel(const Volume &Vol, UINTN *BufferSize, VOID *Buffer) {
  const UINT8 *Text = (const UINT8 *)Vol.Label.c_str();
  std::vector<UINT8> Record(Text, Text + (Vol.Label.size() + 1) * 2);
  return PutRecord(Record, BufferSize, Buffer);
}

// Both ways of setting the label end here, the file-system record and the plain label. The label
// is replaced only once the whole text has been accepted, and it changes in the Volume object, not
// in the host folder.
EFI_STATUS SetLabel(File &F, const UINT8 *Text, size_t Bytes) {
  if (F.Vol->ReadOnly) return EFI_WRITE_PROTECTED;
  std::u16string Label;
  if (!TakeText(Text, Bytes, &Label) || !ValidLabel(Label)) return EFI_INVALID_PARAMETER;
  F.Vol->Label = Label;
  return EFI_SUCCESS;
}

// Where a rename through SetInfo puts the entry: its new parent and host name.
struct RenameTarget {
  // Stays false when the name is unchanged; Parent and HostName may be read only when it is true.
  bool Needed = false;
  HostParts Parent;
  std::string HostName;
};

// Decides what a rename would do without touching the host, so SetFileInfo can refuse a request
// before any part of it is applied. The new name is resolved against the folder that holds the
// entry, and it may be a path that moves the entry elsewhere.
EFI_STATUS PlanRename(const File &F, const std::u16string &Name, RenameTarget *Out) {
  // Callers that only want to change times or attributes send the current name back, so this is
  // the usual way out. It also lets the root through, as long as its name is left as NameOf gives
  // it.
  if (Name == NameOf(*F.Vol, F.Parts)) return EFI_SUCCESS;
  if (F.Parts.empty()) return EFI_ACCESS_DENIED;  // the root keeps its name
  // Needs at least one component, which the root check above ensures.
  HostParts Parent(F.Parts.begin(), F.Parts.end() - 1);
  Resolution T = ResolvePath(F.Vol->Root, Parent, Name.c_str());
  if (T.BadName) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(T.Status)) return T.Status;
  if (T.Exists) {
    // Only the entry itself may be found: a change of case or of trailing dots.
    if (T.Parts != F.Parts) return EFI_ACCESS_DENIED;
    // Takes the part after the last backslash, or the whole name if there is none: "dir\new" gives
    // "new".
    std::u16string Last = Name.substr(Name.rfind(u'\\') == std::u16string::npos ? 0 : Name.rfind(u'\\') + 1);
    std::u16string Normal;
    if (!NormalizeName(Last, &Normal)) return EFI_ACCESS_DENIED;
    Out->Parent = Parent;
    Out->HostName = Utf16ToUtf8(Normal);
    // Compared after normalizing, so a spelling that normalizes to the present host name causes no
    // rename.
    Out->Needed = Out->HostName != F.Parts.back();
    return EFI_SUCCESS;
  }
  // For a name that does not exist yet, T.Parts is the folder that would receive it. Moving {a} to
  // "a\b\c" gives the parent {a, b}, which starts with {a}, so the directory would end up inside
  // itself.
  if (F.IsDir && T.Parts.size() >= F.Parts.size() && std::equal(F.Parts.begin(), F.Parts.end(), T.Parts.begin()))
    return EFI_ACCESS_DENIED;  // into its own subtree
  Out->Parent = T.Parts;
  Out->HostName = Utf16ToUtf8(T.NewName);
  Out->Needed = true;
  return EFI_SUCCESS;
}

// Requires a plan with Needed set, and so an entry other than the root. Both parents are
// classified again to get their host paths and to notice a folder that has gone in the meantime.
EFI_STATUS DoRename(File &F, const RenameTarget &T) {
  HostParts OldParent(F.Parts.begin(), F.Parts.end() - 1);
  std::string OldDir, NewDir;
  if (Classify(F.Vol->Root, OldParent, &OldDir) != EntryKind::Directory ||
      Classify(F.Vol->Root, T.Parent, &NewDir) != EntryKind::Directory)
    return EFI_NOT_FOUND;
  std::string From = OldDir + "/" + F.Parts.back(), To = NewDir + "/" + T.HostName;
  // Never replaces an entry, not even one the drive does not show.
  if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) != 0) {
    // These two errors mean that the host's kernel or file system does not support the no-replace
    // flag, so the rename is retried by plain means. Other errors are real failures.
    if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus(errno);
    struct stat St;
    // Plain rename would replace an existing file, so the name is looked up first. lstat also
    // finds a dangling link, which stat would report as absent.
    if (lstat(To.c_str(), &St) == 0) return EFI_ACCESS_DENIED;
    if (rename(From.c_str(), To.c_str()) != 0) return ErrnoStatus(errno);
  }
  HostParts NewParts = T.Parent;
  NewParts.push_back(T.HostName);
  // Done only after the host rename succeeded. It rewrites the location in each open handle at or
  // below the old path, F included, so F.Parts is the new location from here on.
  RelocateOpenFiles(*F.Vol, F.Parts, NewParts);
  return EFI_SUCCESS;
}

// The entry as it stood before SetInfo changed anything; requested values are compared with it to
// see what the caller really wants changed. Real is the path before a rename.
struct CurrentState {
  std::string Real;
  UINT64 Size = 0;
  bool ReadOnly = false;
  mode_t Mode = 0;
  EFI_TIME Access{}, Modify{};
};

EFI_STATUS ReadCurrent(const File &F, CurrentState *Cur) {
  EntryKind Kind = Classify(F.Vol->Root, F.Parts, &Cur->Real);
  // The entry under the handle's path must still be of the kind that was opened; a file replaced
  // by a directory counts as gone.
  if (Kind != (F.IsDir ? EntryKind::Directory : EntryKind::File)) return EFI_NOT_FOUND;
  struct statx St;
  if (!HostStat(Cur->Real, &St)) return EFI_DEVICE_ERROR;
  Cur->Size = F.IsDir ? 0 : St.stx_size;
  Cur->Mode = St.stx_mode;
  Cur->ReadOnly = (St.stx_mode & S_IWUSR) == 0;
  Cur->Access = ToEfiTime(St.stx_atime);
  Cur->Modify = ToEfiTime(St.stx_mtime);
  return EFI_SUCCESS;
}

// The comparison covers the whole structure, time zone and daylight fields included, so a time
// counts as unchanged only if it comes back exactly as GetInfo reported it.
bool TimeChanges(const EFI_TIME &New, const EFI_TIME &Old) {
  return !IsZeroTime(New) && std::memcmp(&New, &Old, sizeof New) != 0;
}

// The order matters. Resizing alters the host's modification time, so explicit times are set after
// it. They go through Cur.Real, which a rename would make stale, so the rename follows. The
// attribute comes last and looks the path up afresh.
EFI_STATUS ApplyFileInfo(File &F, const EFI_FILE_INFO &Info, const CurrentState &Cur, const RenameTarget &Rename) {
  if (!F.IsDir && Info.FileSize != Cur.Size) {
    // Only growth into new clusters needs space. With 4096-byte clusters, growing from 100 to 4000
    // bytes needs nothing, while growing to 5000 needs 8192 - 4096 = 4096 free bytes.
    if (Info.FileSize > Cur.Size && RoundToCluster(Info.FileSize) - RoundToCluster(Cur.Size) > FreeBytes(*F.Vol))
      return EFI_VOLUME_FULL;
    if (Info.FileSize > (UINT64)INT64_MAX || ftruncate(F.Fd, (off_t)Info.FileSize) != 0) return EFI_VOLUME_FULL;
  }
  if (TimeChanges(Info.ModificationTime, Cur.Modify) || TimeChanges(Info.LastAccessTime, Cur.Access)) {
    // A time left at UTIME_OMIT is not touched by utimensat, so a zero time in the request keeps
    // the host's value.
    struct timespec Times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (!IsZeroTime(Info.LastAccessTime)) Times[0] = ToHostTime(Info.LastAccessTime);
    if (!IsZeroTime(Info.ModificationTime)) Times[1] = ToHostTime(Info.ModificationTime);
    if (utimensat(AT_FDCWD, Cur.Real.c_str(), Times, 0) != 0) return ErrnoStatus(errno);
  }
  if (Rename.Needed) {
    EFI_STATUS Status = DoRename(F, Rename);
    if (EFI_ERROR(Status)) return Status;
  }
  bool WantReadOnly = (Info.Attribute & EFI_FILE_READ_ONLY) != 0;
  if (WantReadOnly != Cur.ReadOnly) {
    std::string Real;
    if (Classify(F.Vol->Root, F.Parts, &Real) == EntryKind::Missing) return EFI_NOT_FOUND;
    // Read-only is judged by the owner's write bit alone, but setting it clears all three write
    // bits. Clearing it restores only the owner's: 0664 becomes 0444 and then 0644.
    mode_t Mode = WantReadOnly ? (Cur.Mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) : (Cur.Mode | S_IWUSR);
    // The mask drops the file-type bits that st_mode carries besides the permissions.
    if (chmod(Real.c_str(), Mode & 07777) != 0) return ErrnoStatus(errno);
  }
  return EFI_SUCCESS;
}

// Checks the whole request before ApplyFileInfo makes the first change: first the record's form,
// then the volume, then what the handle and the entry permit.
EFI_STATUS SetFileInfo(File &F, UINTN BufferSize, const UINT8 *Buffer) {
  // The extra 2 bytes are the smallest possible name field, a lone terminator.
  if (BufferSize < SIZE_OF_EFI_FILE_INFO + 2) return EFI_BAD_BUFFER_SIZE;
  EFI_FILE_INFO Info;
  std::memcpy(&Info, Buffer, SIZE_OF_EFI_FILE_INFO);
  // The record's own Size sets where the name must end; bytes of the buffer beyond it are ignored.
  if (Info.Size < SIZE_OF_EFI_FILE_INFO + 2 || Info.Size > BufferSize) return EFI_BAD_BUFFER_SIZE;
  std::u16string Name;
  if (!TakeText(Buffer + SIZE_OF_EFI_FILE_INFO, Info.Size - SIZE_OF_EFI_FILE_INFO, &Name) || Name.empty())
    return EFI_INVALID_PARAMETER;
  if ((Info.Attribute & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  for (const EFI_TIME *T : {&Info.CreateTime, &Info.LastAccessTime, &Info.ModificationTime})
    if (!IsZeroTime(*T) && !ValidTime(*T)) return EFI_INVALID_PARAMETER;
  if (F.Vol->ReadOnly) return EFI_WRITE_PROTECTED;
  // A file cannot be turned into a directory or back, so the directory bit has to match the
  // handle.
  if (((Info.Attribute & EFI_FILE_DIRECTORY) != 0) != F.IsDir) return EFI_ACCESS_DENIED;

  CurrentState Cur;
  EFI_STATUS Status = ReadCurrent(F, &Cur);
  if (EFI_ERROR(Status)) return Status;
  // GetInfo reports size 0 for a directory, so a record handed back unchanged asks for no size
  // change.
  bool SizeChange = F.IsDir ? Info.FileSize != 0 : Info.FileSize != Cur.Size;
  // Judged by the attribute as it is now: a request that clears read-only and resizes at once is
  // refused, so the attribute has to be cleared in an earlier call.
  if (SizeChange && (F.IsDir || Cur.ReadOnly)) return EFI_ACCESS_DENIED;
  RenameTarget Rename;
  Status = PlanRename(F, Name, &Rename);
  if (EFI_ERROR(Status)) return Status;
  // A handle opened for reading may change the attributes and nothing else.
  bool OtherChange = SizeChange || Rename.Needed || TimeChanges(Info.ModificationTime, Cur.Modify) ||
                     TimeChanges(Info.LastAccessTime, Cur.Access);
  if (!F.Writable && OtherChange) return EFI_ACCESS_DENIED;
  return ApplyFileInfo(F, Info, Cur, Rename);
}

}  // namespace

// Rounds up to whole clusters: 0 stays 0, 1 byte takes one cluster, and a full cluster stays one.
// Sizes too near the top of the range give UINT64_MAX instead of wrapping to a small number that
// would pass the space checks.
uint64_t RoundToCluster(uint64_t Bytes) {
  return Bytes > UINT64_MAX - (kClusterSize - 1) ? UINT64_MAX : (Bytes + kClusterSize - 1) / kClusterSize * kClusterSize;
}

// Nothing is cached: each call walks the folder on the host, so changes made from outside are
// counted too. That makes it costly on large trees.
uint64_t UsedBytes(const Volume &Vol) { return CountTree(Vol.Root, 0); }

uint64_t FreeBytes(const Volume &Vol) {
  uint64_t Used = UsedBytes(Vol);
  // The folder may hold more than the configured capacity; the free space is then 0 rather than a
  // wrapped difference.
  return Used >= Vol.Capacity ? 0 : Vol.Capacity - Used;
}

std::u16string NameOf(const Volume &, const HostParts &Parts) {
  return Parts.empty() ? std::u16string(u"\\") : Utf8ToUtf16(Parts.back());
}

// Serves both GetInfo and directory reads. Name is passed separately because a listing reports "."
// and ".." for entries whose location ends in another name.
EFI_STATUS BuildFileInfo(const Volume &Vol, const HostParts &Parts, const std::u16string &Name, UINTN *BufferSize,
                         VOID *Buffer) {
  std::string Real;
  EntryKind Kind = Classify(Vol.Root, Parts, &Real);
  struct statx St;
  // ReadDirectory relies on this status to skip entries that have vanished, so other failures must
  // not be folded into it lightly.
  if ((Kind != EntryKind::File && Kind != EntryKind::Directory) || !HostStat(Real, &St)) return EFI_NOT_FOUND;
  std::vector<UINT8> Record(SIZE_OF_EFI_FILE_INFO + (Name.size() + 1) * 2, 0);
  EFI_FILE_INFO Head{};
  Head.Size = Record.size();
  bool Dir = Kind == EntryKind::Directory;
  Head.FileSize = Dir ? 0 : St.stx_size;
  // Agrees with CountTree: a subdirectory costs one cluster and the root none.
  Head.PhysicalSize = Dir ? (Parts.empty() ? 0 : kClusterSize) : RoundToCluster(St.stx_size);
  // Where the host has no birth time, the modification time stands in for it.
  Head.CreateTime = ToEfiTime((St.stx_mask & STATX_BTIME) ? St.stx_btime : St.stx_mtime);
  Head.LastAccessTime = ToEfiTime(St.stx_atime);
  Head.ModificationTime = ToEfiTime(St.stx_mtime);
  Head.Attribute = Dir ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE;
  if ((St.stx_mode & S_IWUSR) == 0) Head.Attribute |= EFI_FILE_READ_ONLY;
  std::memcpy(Record.data(), &Head, SIZE_OF_EFI_FILE_INFO);
  std::memcpy(Record.data() + SIZE_OF_EFI_FILE_INFO, Name.data(), Record.size() - SIZE_OF_EFI_FILE_INFO - 2);
  return PutRecord(Record, BufferSize, Buffer);
}

// Buffer may be null here, since PutRecord answers that with the size needed.
EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer) {
  File *F = FileFromThis(This);
  if (F == nullptr || InformationType == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  if (*InformationType == kFileInfoGuid)
    return BuildFileInfo(*F->Vol, F->Parts, NameOf(*F->Vol, F->Parts), BufferSize, Buffer);
  if (*InformationType == kFileSystemInfoGuid) return GetFileSystemInfo(*F->Vol, BufferSize, Buffer);
  if (*InformationType == kVolumeLabelGuid) return GetVolumeLabel(*F->Vol, BufferSize, Buffer);
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN BufferSize, VOID *Buffer) {
  File *F = FileFromThis(This);
  if (F == nullptr || InformationType == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMedia(*F);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *Bytes = (const UINT8 *)Buffer;
  if (*InformationType == kFileInfoGuid) return SetFileInfo(*F, BufferSize, Bytes);
  if (*InformationType == kFileSystemInfoGuid) {
    if (BufferSize < SIZE_OF_EFI_FILE_SYSTEM_INFO + 2) return EFI_BAD_BUFFER_SIZE;
    UINT64 Size;
    // Size is the first field of the structure; it is copied out because the buffer may be
    // unaligned.
    std::memcpy(&Size, Bytes, sizeof Size);
    if (Size < SIZE_OF_EFI_FILE_SYSTEM_INFO + 2 || Size > BufferSize) return EFI_BAD_BUFFER_SIZE;
    // Only the label is taken from the record; its sizes and read-only flag are ignored.
    return SetLabel(*F, Bytes + SIZE_OF_EFI_FILE_SYSTEM_INFO, Size - SIZE_OF_EFI_FILE_SYSTEM_INFO);
  }
  if (*InformationType == kVolumeLabelGuid) {
    if (BufferSize < 2) return EFI_BAD_BUFFER_SIZE;
    // There is no header here, so the whole buffer is searched for the terminator.
    return SetLabel(*F, Bytes, BufferSize);
  }
  return EFI_UNSUPPORTED;
}

}  // namespace host::storage

// Names and paths of a folder drive: how a UEFI path ("\EFI\BOOT\x.efi",
// relative to a handle's directory) maps onto host names under the drive's
// folder, without ever leaving it.
//
// A location on the drive is the list of host names from the drive's folder
// down to it; every name in the list came from reading the host directory (or
// from a validated new name), so it never contains '/', "." or "..". ".." at the
// root stays at the root. A symbolic link is followed only when its target,
// fully resolved, lies inside the folder; any other link (and any entry that is
// neither a file nor a directory) is refused with EFI_ACCESS_DENIED and hidden
// from directory listings.
//
// Names compare without case, as on FAT: ASCII and Latin-1 letters fold to
// upper case, and trailing dots and spaces do not count ("a.txt." is "A.TXT").
// When two host names in one directory differ only in case, both are listed;
// a lookup takes the exact spelling when one matches and otherwise the first of
// them in byte order.
#pragma once
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host::storage {

using HostParts = std::vector<std::string>;

enum class EntryKind { Missing, File, Directory, Refused };

// The UEFI name of a component: valid, stripped of trailing dots and spaces,
// 1 to 255 characters, none of the characters FAT refuses (control characters
// and " * / : < > ? \ |), no unpaired surrogate. False for an invalid name.
bool NormalizeName(const std::u16string &Name, std::u16string *Out);

// The case-folded form used to compare two names.
std::u16string FoldName(const std::u16string &Name);

// The absolute host path of a location under the folder Root.
std::string JoinHost(const std::string &Root, const HostParts &Parts);

// True when Path (already resolved) is Root itself or lies below it.
bool InsideRoot(const std::string &Root, const std::string &Path);

// What a location is. For a symbolic link, the kind of its target when that
// lies inside Root, else Refused; a dangling link is Refused too. *RealPath
// (optional) gets the resolved host path of an existing File or Directory.
EntryKind Classify(const std::string &Root, const HostParts &Parts, std::string *RealPath = nullptr);

struct DirEntry {
  std::string HostName;  // the name on the host
  std::u16string Name;   // the same name as the drive shows it
  EntryKind Kind = EntryKind::Missing;
};

// The entries of a directory that the drive shows: files and directories with
// valid names (links into the folder count as their targets), sorted by folded
// name and then by host name. Empty when the directory cannot be read.
std::vector<DirEntry> ListDirectory(const std::string &Root, const HostParts &Dir);

// The outcome of resolving a UEFI path.
struct Resolution {
  EFI_STATUS Status = EFI_SUCCESS;  // EFI_NOT_FOUND, EFI_ACCESS_DENIED or EFI_SUCCESS
  bool Exists = false;              // true: Parts names the entry; false: Parts is its parent
  bool BadName = false;             // a component was not a valid name
  EntryKind Kind = EntryKind::Missing;
  HostParts Parts;
  std::u16string NewName;  // when it does not exist: the validated last name
};

// Resolves Path from the location Base (a leading backslash starts from the
// root). The walk follows the host step by step: each name must exist and be a
// directory before the next name or ".." is looked up, so nothing but "." may
// follow the name of a file. A path whose last name does not
// exist resolves with Exists false, Status EFI_SUCCESS and its parent, so that
// the caller can create it; any other missing name gives EFI_NOT_FOUND. A path
// that names only dots and separators resolves to the directory it reaches.
Resolution ResolvePath(const std::string &Root, const HostParts &Base, const CHAR16 *Path);

}  // namespace host::storage

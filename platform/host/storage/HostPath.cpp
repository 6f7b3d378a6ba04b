#include "storage/HostPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/Strings.h"

namespace host::storage {
namespace {

struct DirCloser {
  void operator()(DIR *D) const { closedir(D); }
};

constexpr size_t kMaxNameLength = 255;

bool IsRefusedChar(char16_t C) {
  if (C < 0x20) return true;
  switch (C) {
    case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|':
      return true;
    default:
      return false;
  }
}

bool SurrogatesPaired(const std::u16string &S) {
  for (size_t I = 0; I < S.size(); I++) {
    char16_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF) {
      if (I + 1 >= S.size() || S[I + 1] < 0xDC00 || S[I + 1] > 0xDFFF) return false;
      I++;
    } else if (C >= 0xDC00 && C <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

char16_t FoldChar(char16_t C) {
  if (C >= u'a' && C <= u'z') return (char16_t)(C - 0x20);
  if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return (char16_t)(C - 0x20);
  if (C == 0xFF) return 0x178;
  return C;
}

// The drive's name for a host name; false when the host name cannot be shown
// (not UTF-8 that survives the round trip, or not a valid name).
bool HostNameToName(const std::string &HostName, std::u16string *Name) {
  if (HostName == "." || HostName == "..") return false;
  std::u16string Wide = Utf8ToUtf16(HostName);
  if (Utf16ToUtf8(Wide) != HostName) return false;
  std::u16string Normal;
  if (!NormalizeName(Wide, &Normal)) return false;
  *Name = Wide;
  return true;
}

std::string RealPathOf(const std::string &Path) {
  std::unique_ptr<char, decltype(&std::free)> Real(realpath(Path.c_str(), nullptr), &std::free);
  return Real ? std::string(Real.get()) : std::string();
}

std::vector<std::string> ReadHostNames(const std::string &Path) {
  std::vector<std::string> Names;
  std::unique_ptr<DIR, DirCloser> Dir(opendir(Path.c_str()));
  if (!Dir) return Names;
  while (dirent *E = readdir(Dir.get())) {
    std::string Name = E->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The host name in Dir that Name stands for, or empty. Refused entries are
// found too, so that the caller can refuse them instead of creating over them.
std::string FindHostName(const std::string &DirPath, const std::u16string &Name) {
  std::u16string Folded = FoldName(Name);
  std::string First;
  for (const std::string &HostName : ReadHostNames(DirPath)) {
    std::u16string Shown, Normal;
    if (!HostNameToName(HostName, &Shown) || !NormalizeName(Shown, &Normal)) continue;
    if (Normal == Name) return HostName;
    if (First.empty() && FoldName(Normal) == Folded) First = HostName;
  }
  return First;
}

std::vector<std::u16string> SplitPath(const std::u16string &Path) {
  std::vector<std::u16string> Out;
  size_t Start = 0;
  while (true) {
    size_t End = Path.find(u'\\', Start);
    Out.push_back(Path.substr(Start, End == std::u16string::npos ? std::u16string::npos : End - Start));
    if (End == std::u16string::npos) break;
    Start = End + 1;
  }
  return Out;
}

}  // namespace

bool NormalizeName(const std::u16string &Name, std::u16string *Out) {
  size_t End = Name.size();
  while (End > 0 && (Name[End - 1] == u'.' || Name[End - 1] == u' ')) End--;
  if (End == 0 || End > kMaxNameLength) return false;
  std::u16string Result = Name.substr(0, End);
  for (char16_t C : Result)
    if (IsRefusedChar(C)) return false;
  if (!SurrogatesPaired(Result)) return false;
  *Out = Result;
  return true;
}

std::u16string FoldName(const std::u16string &Name) {
  std::u16string Out = Name;
  for (char16_t &C : Out) C = FoldChar(C);
  return Out;
}

std::string JoinHost(const std::string &Root, const HostParts &Parts) {
  std::string Path = Root;
  for (const std::string &P : Parts) {
    if (Path.empty() || Path.back() != '/') Path += '/';
    Path += P;
  }
  return Path;
}

bool InsideRoot(const std::string &Root, const std::string &Path) {
  if (Root == "/") return !Path.empty() && Path[0] == '/';
  if (Path.compare(0, Root.size(), Root) != 0) return false;
  return Path.size() == Root.size() || Path[Root.size()] == '/';
}

EntryKind Classify(const std::string &Root, const HostParts &Parts, std::string *RealPath) {
  std::string Path = JoinHost(Root, Parts);
  struct stat Link;
  if (lstat(Path.c_str(), &Link) != 0) return EntryKind::Missing;
  // Resolving every time also catches a directory on the way that became a
  // link to the outside after it was looked up.
  std::string Real = RealPathOf(Path);
  if (Real.empty() || !InsideRoot(Root, Real)) return EntryKind::Refused;
  struct stat Target;
  if (stat(Real.c_str(), &Target) != 0) return EntryKind::Refused;
  EntryKind Kind = S_ISREG(Target.st_mode) ? EntryKind::File
                   : S_ISDIR(Target.st_mode) ? EntryKind::Directory
                                             : EntryKind::Refused;
  if (Kind != EntryKind::Refused && RealPath != nullptr) *RealPath = Real;
  return Kind;
}

std::vector<DirEntry> ListDirectory(const std::string &Root, const HostParts &Dir) {
  std::vector<DirEntry> Entries;
  std::string Real;
  if (Classify(Root, Dir, &Real) != EntryKind::Directory) return Entries;
  HostParts Child = Dir;
  Child.emplace_back();
  for (const std::string &HostName : ReadHostNames(Real)) {
    DirEntry E;
    if (!HostNameToName(HostName, &E.Name)) continue;
    Child.back() = HostName;
    E.Kind = Classify(Root, Child);
    if (E.Kind != EntryKind::File && E.Kind != EntryKind::Directory) continue;
    E.HostName = HostName;
    Entries.push_back(std::move(E));
  }
  std::stable_sort(Entries.begin(), Entries.end(), [](const DirEntry &A, const DirEntry &B) {
    std::u16string FA = FoldName(A.Name), FB = FoldName(B.Name);
    return FA != FB ? FA < FB : A.HostName < B.HostName;
  });
  return Entries;
}

Resolution ResolvePath(const std::string &Root, const HostParts &Base, const CHAR16 *Path) {
  Resolution R;
  std::u16string Text = Path != nullptr ? std::u16string(Path, StrLen16(Path)) : std::u16string();
  HostParts Cur = (!Text.empty() && Text[0] == u'\\') ? HostParts() : Base;
  bool Missing = false;
  for (const std::u16string &Part : SplitPath(Text)) {
    if (Part.empty() || Part == u".") continue;
    // Nothing but separators may follow a name that does not exist.
    if (Missing) return R.Status = EFI_NOT_FOUND, R;
    // Only a directory has entries, ".." among them.
    std::string DirPath;
    if (Classify(Root, Cur, &DirPath) != EntryKind::Directory) return R.Status = EFI_NOT_FOUND, R;
    if (Part == u"..") {
      if (!Cur.empty()) Cur.pop_back();
      continue;
    }
    std::u16string Name;
    if (!NormalizeName(Part, &Name)) {
      R.BadName = true;
      return R.Status = EFI_NOT_FOUND, R;
    }
    std::string HostName = FindHostName(DirPath, Name);
    if (HostName.empty()) {
      Missing = true;
      R.NewName = Name;
      continue;
    }
    Cur.push_back(HostName);
    if (Classify(Root, Cur) == EntryKind::Refused) return R.Status = EFI_ACCESS_DENIED, R;
  }
  R.Parts = Cur;
  if (Missing) return R;
  R.Exists = true;
  R.Kind = Classify(Root, Cur);
  if (R.Kind == EntryKind::Refused) R.Status = EFI_ACCESS_DENIED;
  if (R.Kind == EntryKind::Missing) R.Status = EFI_NOT_FOUND;
  return R;
}

}  // namespace host::storage

// Shared pieces of the storage tests: a temporary folder per test, a machine,
// and small wrappers over the file protocol.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Machine.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "storage/Storage.h"

namespace storage_test {

namespace fs = std::filesystem;

// Provides the storage tests with a host folder that lives as long as the test, and a fixture that
// puts a machine and a drive folder on top of it. Tests prepare and inspect files from the host
// side through the folder object, and act on the same files from the firmware side through the
// fixture's protocol wrappers. The wrappers turn the protocol's in-out sizes and status codes into
// strings and vectors.
class TempDir {
 public:
  TempDir() {
    std::string Pattern = (fs::temp_directory_path() / "x900-storage-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back(0);
    char *Made = mkdtemp(Buf.data());
    // Links in the temporary path itself are resolved here. On failure the path stays empty, and
    // the destructor then removes nothing.
    if (Made != nullptr) Path_ = fs::canonical(Made).string();
  }
  ~TempDir() {
    std::error_code Ec;
    if (!Path_.empty()) {
      // Read-only entries made by a test must not block the clean-up.
      for (auto It = fs::recursive_directory_iterator(Path_, Ec); !Ec && It != fs::recursive_directory_iterator();
           It.increment(Ec))
        if (!It->is_symlink()) fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ec);
      fs::remove_all(Path_, Ec);
    }
  }
  // A copy would remove the folder a second time, possibly while the other object is still using
  // it.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &Path() const { return Path_; }
  std::string At(const std::string &Rel) const { return Path_ + "/" + Rel; }
  std::string MakeDir(const std::string &Rel) const {
    fs::create_directories(At(Rel));
    return At(Rel);
  }
  void Write(const std::string &Rel, const std::string &Content) const {
    fs::create_directories(fs::path(At(Rel)).parent_path());
    // The unnamed stream closes at the end of the statement, so the content can be read back at
    // once. An existing file is replaced.
    std::ofstream(At(Rel), std::ios::binary) << Content;
  }
  std::string Read(const std::string &Rel) const {
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::ifstream In(At(Rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  bool Exists(const std::string &Rel) const {
    std::error_code Ec;
    // Looks at the link itself, so a link with a missing target still exists.
    return fs::exists(fs::symlink_status(At(Rel), Ec));
  }

 private:
  std::string Path_;
};

// The protocol takes names as non-const pointers, although the tests pass literals, which must not
// be written to.
inline CHAR16 *W(const char16_t *Text) { return const_cast<CHAR16 *>(Text); }

inline EFI_GUID FileInfoGuid() { return EFI_FILE_INFO_ID; }
inline EFI_GUID FileSystemInfoGuid() { return EFI_FILE_SYSTEM_INFO_ID; }
inline EFI_GUID VolumeLabelGuid() { return EFI_FILE_SYSTEM_VOLUME_LABEL_ID; }

// A machine, a temporary folder with a drive folder in it, and helpers.
class StorageTest : public ::testing::Test {
 protected:
  // Members are initialized in this order: Bs needs the machine, and DriveDir needs the temporary
  // folder.
  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  TempDir Tmp;
  std::string DriveDir = Tmp.MakeDir("drive");

  EFI_HANDLE AddDrive(host::DriveConfig C = {}) {
    if (C.Folder.empty()) C.Folder = DriveDir;
    EFI_HANDLE H = host::AddFolderDrive(C);
    // Does not stop the test; a failed drive is reported and the null handle is still returned.
    EXPECT_NE(H, nullptr) << host::LastDriveError();
    return H;
  }

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Sfs(EFI_HANDLE H) {
    EFI_GUID G = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
    VOID *I = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(H, &G, &I), EFI_SUCCESS);
    return (EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *)I;
  }

  EFI_BLOCK_IO_PROTOCOL *BlockIo(EFI_HANDLE H) {
    EFI_GUID G = EFI_BLOCK_IO_PROTOCOL_GUID;
    VOID *I = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(H, &G, &I), EFI_SUCCESS);
    return (EFI_BLOCK_IO_PROTOCOL *)I;
  }

  EFI_FILE_PROTOCOL *Root(EFI_HANDLE H) {
    EFI_FILE_PROTOCOL *R = nullptr;
    EXPECT_EQ(Sfs(H)->OpenVolume(Sfs(H), &R), EFI_SUCCESS);
    return R;
  }

  EFI_STATUS Open(EFI_FILE_PROTOCOL *Dir, const char16_t *Name, UINT64 Mode, EFI_FILE_PROTOCOL **Out,
                  UINT64 Attributes = 0) {
    *Out = nullptr;
    return Dir->Open(Dir, Out, W(Name), Mode, Attributes);
  }

  static constexpr UINT64 kRead = EFI_FILE_MODE_READ;
  static constexpr UINT64 kReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  static constexpr UINT64 kCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

  // The whole EFI_FILE_INFO of a handle, asked for its size first.
  std::vector<UINT8> Info(EFI_FILE_PROTOCOL *F, EFI_GUID Type = FileInfoGuid()) {
    UINTN Size = 0;
    // With no room and no buffer, the call fails by design and leaves the needed size in Size for
    // the second call.
    EXPECT_EQ(F->GetInfo(F, &Type, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    std::vector<UINT8> Buf(Size);
    EXPECT_EQ(F->GetInfo(F, &Type, &Size, Buf.data()), EFI_SUCCESS);
    return Buf;
  }
  EFI_FILE_INFO *AsInfo(std::vector<UINT8> &B) { return (EFI_FILE_INFO *)B.data(); }

  std::string ReadAll(EFI_FILE_PROTOCOL *F) {
    std::string Out;
    char Buf[333];
    while (true) {
      // Read overwrites N with the bytes delivered, so it is set again on each pass.
      UINTN N = sizeof Buf;
      // An error ends the loop just like the end of the file, so a failing read shows up as short
      // text in the caller's comparison.
      if (F->Read(F, &N, Buf) != EFI_SUCCESS || N == 0) break;
      Out.append(Buf, N);
    }
    return Out;
  }

  EFI_STATUS WriteText(EFI_FILE_PROTOCOL *F, const std::string &Text) {
    UINTN N = Text.size();
    EFI_STATUS S = F->Write(F, &N, (VOID *)Text.data());
    // A success must cover the whole text; short writes are accepted only together with an error.
    EXPECT_TRUE(EFI_ERROR(S) || N == Text.size());
    return S;
  }

  // Every name a directory lists from its start, in order.
  std::vector<std::u16string> List(EFI_FILE_PROTOCOL *Dir) {
    std::vector<std::u16string> Names;
    EXPECT_EQ(Dir->SetPosition(Dir, 0), EFI_SUCCESS);
    // Enough for the longest name: the 80-byte header plus 256 characters of 2 bytes is 592. A
    // larger record would end the list early.
    std::vector<UINT8> Buf(1024);
    while (true) {
      UINTN N = Buf.size();
      if (Dir->Read(Dir, &N, Buf.data()) != EFI_SUCCESS || N == 0) break;
      Names.push_back(((EFI_FILE_INFO *)Buf.data())->FileName);
    }
    return Names;
  }
};

}  // namespace storage_test

/*
 * Checks the loading of package list files: a file is built in memory, written to the temporary
 * directory and loaded, after which its strings, driver handle, device path and variable stores
 * are examined through the HII protocols. Files that are missing, cut short or empty must be
 * refused with a message and leave no list in the database.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "HiiTestSupport.h"
#include "core/Strings.h"
#include "hii/ConfigString.h"

namespace hiitest {
namespace {

// The two store GUIDs differ only in the last digit of their first field, enough for routing to
// keep the stores apart.
constexpr EFI_GUID kBufferStore = {0x6F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
constexpr EFI_GUID kNvStore = {0x6F1E2D3D, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};

// Appends the bytes as they lie in memory, so Put16 writes a number in the machine's own byte
// order.
void Put(Bytes &B, const void *P, size_t N) { B.insert(B.end(), (const uint8_t *)P, (const uint8_t *)P + N); }
void Put16(Bytes &B, uint16_t V) { Put(B, &V, 2); }

// A formset with a buffer store "Cfg" (4 bytes), a name/value store and a
// two-byte numeric question named by string 5 in that store.
Bytes FormsWithStores() {
  Bytes Ifr = SmallFormset(kListGuid);
  // The 10 bytes are the 6 of the FORM opcode and two ENDs of 2 each.
  Ifr.resize(Ifr.size() - 10);  // keep FORM_SET open; the form follows the stores
  // The length byte covers the whole opcode: 2 header + 16 GUID + 2 id + 2 size + 4 for "Cfg" with
  // its NUL = 26. It has to change along with the fields.
  Bytes Store = {EFI_IFR_VARSTORE_OP, 26};
  Put(Store, &kBufferStore, 16);
  Put16(Store, 1);
  Put16(Store, 4);
  Put(Store, "Cfg", 4);
  Bytes NameValue = {EFI_IFR_VARSTORE_NAME_VALUE_OP, 20};
  Put16(NameValue, 2);
  Put(NameValue, &kNvStore, 16);
  // Bit 0x80 opens a scope, so the question needs an END of its own. The length 20 is these 14
  // bytes and the 6 that follow, which hold minimum 0, maximum 0xFFFF and step 1.
  Bytes Numeric = {EFI_IFR_NUMERIC_OP, 0x80 | 20, 4, 0, 0, 0, 0x10, 0, 2, 0, 5, 0, 0, EFI_IFR_NUMERIC_SIZE_2};
  Numeric.insert(Numeric.end(), {0, 0, 0xFF, 0xFF, 1, 0});
  Ifr.insert(Ifr.end(), Store.begin(), Store.end());
  Ifr.insert(Ifr.end(), NameValue.begin(), NameValue.end());
  Ifr.insert(Ifr.end(), {EFI_IFR_FORM_OP, 0x80 | 6, 1, 0, 3, 0});
  Ifr.insert(Ifr.end(), Numeric.begin(), Numeric.end());
  // Closes, in order, the question, the form and the form set.
  Ifr.insert(Ifr.end(), {EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2});
  return Ifr;
}

class HpkLoader : public HiiMachine {
 protected:
  std::string WriteFile(const Bytes &Data) {
    // Tests of this program run side by side: each file is its process's own.
    std::string Path =
        ::testing::TempDir() + "hii-" + std::to_string(getpid()) + "-" + std::to_string(Files++) + ".hpk";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to the loader.
    std::ofstream(Path, std::ios::binary).write((const char *)Data.data(), (std::streamsize)Data.size());
    return Path;
  }
  // Gives each file of one test its own name. It restarts at 0 with every test, as gtest builds a
  // new fixture each time.
  int Files = 0;
};

TEST_F(HpkLoader, AFileBecomesADriverWithItsOwnPathAndStores) {
  // A vendor node of 4 + 16 = 20 bytes followed by the 4-byte end node, standing in for a path the
  // file brought along.
  struct {
    VENDOR_DEVICE_PATH Vendor;
    EFI_DEVICE_PATH_PROTOCOL End;
  } OldPath = {{{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {20, 0}}, kOtherGuid}, {0x7F, 0xFF, {4, 0}}};
  Bytes Strings = host::hii::BuildStringPackage("en-US", {{1, u"Preview"}, {5, u"Volume"}});
  Bytes Forms = host::hii::BuildFormsPackage(FormsWithStores());
  Bytes File = host::hii::BuildPackageList(kListGuid, {Strings, Forms, host::hii::BuildDevicePathPackage(&OldPath.Vendor.Header)});
  EFI_HII_HANDLE H = nullptr;
  std::string Error;
  ASSERT_EQ(host::LoadPackageListFile(WriteFile(File), &H, &Error), EFI_SUCCESS) << Error;
  ASSERT_NE(H, nullptr);

  CHAR16 Text[16];
  UINTN Size = sizeof Text;
  ASSERT_EQ(Str->GetString(Str, "en-US", H, 1, Text, &Size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Text), u"Preview");

  EFI_HANDLE Driver = nullptr;
  ASSERT_EQ(Db->GetPackageListHandle(Db, H, &Driver), EFI_SUCCESS);
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  VOID *Path = nullptr;
  ASSERT_EQ(M->BootServices()->HandleProtocol(Driver, &PathGuid, &Path), EFI_SUCCESS);
  std::string PathText = host::DevicePathToText((EFI_DEVICE_PATH_PROTOCOL *)Path);
  EXPECT_NE(PathText.find("Ctrl(0x0)"), std::string::npos) << PathText;
  // The file's own device path package gave way to the new driver's.
  Bytes Exported = Export(H);
  // Same packages in the same order, with only the device path exchanged, so the whole list can be
  // compared byte by byte.
  Bytes Expected = host::hii::BuildPackageList(
      kListGuid, {Strings, Forms, host::hii::BuildDevicePathPackage((EFI_DEVICE_PATH_PROTOCOL *)Path)});
  EXPECT_EQ(Exported, Expected);

  // Its stores answer through configuration routing, zeroed at first.
  std::u16string Header = host::hii::BuildConfigHeader(kBufferStore, u"Cfg", (EFI_DEVICE_PATH_PROTOCOL *)Path);
  // Four bytes read back as eight hex digits.
  std::u16string Request = Header + u"&OFFSET=0&WIDTH=4";
  EFI_STRING Progress = nullptr, Results = nullptr;
  ASSERT_EQ(Routing->ExtractConfig(Routing, Request.c_str(), &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Results), Request + u"&VALUE=00000000");
  M->BootServices()->FreePool(Results);
  std::u16string NvHeader = host::hii::BuildConfigHeader(kNvStore, u"Volume", (EFI_DEVICE_PATH_PROTOCOL *)Path);
  // The element name is string 5, "Volume", which the question gives as its variable name; its two
  // bytes take four hex digits.
  std::u16string Set = NvHeader + u"&Volume=0102&";
  ASSERT_EQ(Routing->RouteConfig(Routing, Set.c_str(), &Progress), EFI_SUCCESS);
  std::u16string Get = NvHeader + u"&Volume";
  ASSERT_EQ(Routing->ExtractConfig(Routing, Get.c_str(), &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Results), Get + u"=0102");
  M->BootServices()->FreePool(Results);

  // A second file gets the next controller number; the same file again is a driver of its own.
  EFI_HII_HANDLE Second = nullptr;
  ASSERT_EQ(host::LoadPackageListFile(WriteFile(File), &Second), EFI_SUCCESS);
  EXPECT_NE(Second, H);
}

TEST_F(HpkLoader, MissingAndMalformedFilesAreRefused) {
  std::string Error;
  EXPECT_EQ(host::LoadPackageListFile("/nonexistent/x.hpk", nullptr, &Error), EFI_NOT_FOUND);
  EXPECT_NE(Error.find("cannot read"), std::string::npos);
  Bytes Good = host::hii::BuildPackageList(kListGuid, {host::hii::BuildStringPackage("en-US", {{1, u"x"}})});
  // The headers still state the full lengths, so the last 6 bytes are missing from what they
  // promise.
  Bytes Cut(Good.begin(), Good.end() - 6);
  EXPECT_EQ(host::LoadPackageListFile(WriteFile(Cut), nullptr, &Error), EFI_INVALID_PARAMETER);
  EXPECT_NE(Error.find("no well-formed"), std::string::npos);
  EXPECT_EQ(host::LoadPackageListFile(WriteFile({}), nullptr, &Error), EFI_INVALID_PARAMETER);
  UINTN Size = 0;
  // None of the refused files may have left a package list behind.
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace hiitest

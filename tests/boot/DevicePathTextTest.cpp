// The compact text of device paths that names controllers in driver health.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "boot/OptionDeletion.h"

namespace {

std::vector<uint8_t> Node(uint8_t Type, uint8_t SubType, std::vector<uint8_t> Data = {}) {
  std::vector<uint8_t> N = {Type, SubType};
  Put16(N, (uint16_t)(4 + Data.size()));
  N.insert(N.end(), Data.begin(), Data.end());
  return N;
}

std::vector<uint8_t> PathOf(const std::vector<std::vector<uint8_t>> &Nodes) {
  std::vector<uint8_t> P;
  for (const auto &N : Nodes) P.insert(P.end(), N.begin(), N.end());
  P.insert(P.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return P;
}

const std::vector<uint8_t> kGuid = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const char16_t kGuidText[] = u"12345678-9ABC-DEF0-0123-456789ABCDEF";

std::vector<uint8_t> HardDrive(uint8_t SignatureType, uint8_t MbrType) {
  std::vector<uint8_t> D;
  Put32(D, 3);  // partition 3
  D.resize(20, 0);
  if (SignatureType == 2) {
    D.insert(D.end(), kGuid.begin(), kGuid.end());
  } else {
    Put32(D, 0x0A0B0C0D);
    D.resize(36, 0);
  }
  D.push_back(MbrType);
  D.push_back(SignatureType);
  return Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, D);
}

class DevicePathTextTest : public BootTest {
 protected:
  std::u16string Text(const std::vector<uint8_t> &Path) {
    CHAR16 *T = DevicePathToDisplayText((const EFI_DEVICE_PATH_PROTOCOL *)Path.data());
    if (T == nullptr) return u"(null)";
    std::u16string S((const char16_t *)T);
    FreePool(T);
    return S;
  }
};

TEST_F(DevicePathTextTest, EachNodeHasItsCompactText) {
  std::vector<uint8_t> Vendor = kGuid;
  const struct {
    std::vector<uint8_t> Node;
    std::u16string Text;
  } Cases[] = {
      {Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {2, 0x1F}), u"PCI(1F|2)\\"},
      {Node(HARDWARE_DEVICE_PATH, 2, {5}), u"Pccard(Socket 5)\\"},
      {Node(HARDWARE_DEVICE_PATH, 4, Vendor), std::u16string(u"VenHw(") + kGuidText + u")\\"},
      {Node(ACPI_DEVICE_PATH, 1, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0}), u""},
      {Node(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, {1, 0, 0, 0}), u"ATA(Sec,Ma)\\"},
      {Node(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, {0, 1, 0, 0}), u"ATA(Pri,Sl)\\"},
      {Node(MESSAGING_DEVICE_PATH, 2, {0x10, 0, 3, 0}), u"SCSI(10,3)\\"},
      {Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, {8, 1}), u"USB(8,1)\\"},
      {Node(MESSAGING_DEVICE_PATH, 10, Vendor), std::u16string(u"VenMsg(") + kGuidText + u")\\"},
      {HardDrive(1, 1), u"HD(Part3,Sig0A0B0C0D)"},
      {HardDrive(2, 2), std::u16string(u"HD(Part3,Sig") + kGuidText + u")"},
      {HardDrive(0, 1), u"HD(Part3,MBRType=01,SigType=00)"},
      {Node(MEDIA_DEVICE_PATH, 2, {0x0C, 0, 0, 0}), u"CDROM(Entryc)\\"},
      {Node(MEDIA_DEVICE_PATH, 3, Vendor), std::u16string(u"VenMedia(") + kGuidText + u")\\"},
      {Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, Vendor), std::u16string(kGuidText) + u"\\"},
      {Node(END_DEVICE_PATH_TYPE, 1), u""},
      {Node(0xFF, 1), u"|"},
      {Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, {0, 0, 0xFF, 0xFF, 0, 0}), u"DevicePath(Type 3, SubType 12)"},
      {Node(BBS_DEVICE_PATH, BBS_BBS_DP, {2, 0, 0, 0, 0}), u"DevicePath(Type 5, SubType 1)"},
      // Nodes too short for their fields are shown by type and subtype.
      {Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {2}), u"DevicePath(Type 1, SubType 1)"},
      {Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, std::vector<uint8_t>(37, 0)), u"DevicePath(Type 4, SubType 1)"},
      {Node(MESSAGING_DEVICE_PATH, 10, std::vector<uint8_t>(15, 0)), u"DevicePath(Type 3, SubType a)"},
  };
  for (const auto &C : Cases) EXPECT_EQ(Text(PathOf({C.Node})), C.Text) << std::string(C.Text.begin(), C.Text.end());
  // The texts join without separators.
  EXPECT_EQ(
      Text(PathOf({Node(ACPI_DEVICE_PATH, 1, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0}),
                   Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {2, 0x1F}), Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, {3, 0})})),
      u"PCI(1F|2)\\USB(3,0)\\");
}

TEST_F(DevicePathTextTest, TheTextEndsBeforeItsBufferDoes) {
  // 100 PCI nodes of 10 characters each would make 1000.
  std::vector<std::vector<uint8_t>> Nodes(100, Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {2, 0x1F}));
  std::u16string T = Text(PathOf(Nodes));
  EXPECT_EQ(T.size(), 510u);  // 51 whole nodes fit in 511 characters
  EXPECT_EQ(T.substr(500), u"PCI(1F|2)\\");
  // A malformed path has no text.
  std::vector<uint8_t> Bad = PathOf({Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {2, 0x1F})});
  Bad[2] = 2;
  EXPECT_EQ(Text(Bad), u"(null)");
}

}  // namespace

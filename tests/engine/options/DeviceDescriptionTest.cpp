// Device descriptions from device paths: one text per messaging subtype, the
// Serial ATA rule of ATAPI nodes, the last described node winning, and paths
// whose nodes are malformed.
#include <cstring>
#include <string>
#include <vector>

#include "../HiiFixture.h"
#include "efi/DevicePath.h"
#include "engine/options/OptionLists.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Node(uint8_t Type, uint8_t SubType, const Bytes &Payload) {
  Bytes B = {Type, SubType, (uint8_t)(Payload.size() + 4), (uint8_t)((Payload.size() + 4) >> 8)};
  B.insert(B.end(), Payload.begin(), Payload.end());
  return B;
}
Bytes Msg(uint8_t SubType, const Bytes &Payload) { return Node(MESSAGING_DEVICE_PATH, SubType, Payload); }
Bytes Pci() { return Node(1, 1, {0, 0x1F}); }
Bytes End() { return {0x7F, 0xFF, 4, 0}; }
Bytes Path(std::initializer_list<Bytes> Nodes) {
  Bytes P;
  for (const Bytes &N : Nodes) P.insert(P.end(), N.begin(), N.end());
  return P;
}
Bytes Le(uint64_t V, size_t N) {
  Bytes B(N);
  for (size_t I = 0; I < N && I < 8; I++) B[I] = (uint8_t)(V >> (8 * I));
  return B;
}
Bytes Cat(std::initializer_list<Bytes> Parts) { return Path(Parts); }

class DeviceDescriptionTest : public HiiTest {
 protected:
  DeviceDescriptionTest() {
    gHiiStrings.SystemHiiHandle = AddSystemPackages();
    SetPlatformLang("en-US");
  }
  static std::u16string Describe(const Bytes &P, UINTN Drive = 0, const Bytes &Table = {}) {
    return Take(DescribeDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)P.data(), P.size(), Drive,
                                   Table.empty() ? nullptr : Table.data(), Table.size()));
  }
};

TEST_F(DeviceDescriptionTest, EachMessagingSubtypeHasItsText) {
  Bytes MacAddress = Le(0x554433221100ULL, 32);
  struct Case {
    const char *Name;
    Bytes Node;
    std::u16string Text;
  } Cases[] = {
      {"ATAPI primary master", Msg(1, {0, 0, 0, 0}), u"Primary Master"},
      {"ATAPI primary slave", Msg(1, {0, 1, 0, 0}), u"Primary Slave"},
      {"ATAPI secondary master", Msg(1, {1, 0, 0, 0}), u"Secondary Master"},
      {"ATAPI secondary slave", Msg(1, {1, 1, 0, 0}), u"Secondary Slave"},
      {"SCSI", Msg(2, Cat({Le(3, 2), Le(1, 2)})), u"SCSI 3 LUN 1"},
      {"Fibre Channel", Msg(3, Cat({Le(0, 4), Le(10, 8), Le(2, 8)})), u"Fibre Channel 10 LUN 2"},
      {"1394", Msg(4, Cat({Le(0, 4), Le(0x1234, 8)})), u"1394 Device"},
      {"USB", Msg(5, {2, 0}), u"USB 2"},
      {"I2O", Msg(6, Le(0x1F, 4)), u"I20 (Tid: 1f)"},
      {"InfiniBand", Msg(9, Cat({Le(0, 4), Bytes(16, 0), Le(1, 8), Le(2, 8), Le(7, 8)})), u"InfiniBand Device 7"},
      {"vendor", Msg(10, Bytes(16, 0xAB)), u"Vendor Specific Device"},
      {"MAC, Ethernet", Msg(11, Cat({MacAddress, {1}})), u"Mac: 001122334455"},
      {"IPv4", Msg(12, Cat({Le(0x0100000A, 4), Le(0, 4), Le(80, 2), Le(0, 2), Le(6, 2), {0}})),
       u"Network IPv4 Device 80"},
      {"IPv6", Msg(13, Cat({Bytes(32, 0), Le(443, 2), Le(0, 2), Le(6, 2), {0}})), u"Network IPv6 Device 443"},
      {"UART", Msg(14, Cat({Le(0, 4), Le(115200, 8), {8, 1, 1}})), u"UART Device (Baud Rate: 115200)"},
      {"USB physical class", Msg(15, Cat({Le(0, 4), {5, 0, 0}})), u"USB 5h - Physical Device"},
      {"USB mass storage class", Msg(15, Cat({Le(0, 4), {8, 6, 0x50}})), u"USB 8h - Mass Storage Device"},
      {"USB other class", Msg(15, Cat({Le(0, 4), {3, 1, 1}})), u"USB 3h - Class Device"},
      {"USB logical unit", Msg(17, {1}), u"USB Logical Device 1"},
      {"SATA", Msg(18, Cat({Le(4, 2), Le(0xFFFF, 2), Le(0, 2)})), u"USB SATA Device 4"},
      {"iSCSI", Msg(19, Cat({Le(0, 2), Le(0, 2), Le(9, 8), Le(1, 2)})), u"USB iSCSI Device 9"},
  };
  for (const Case &C : Cases) EXPECT_EQ(Describe(Path({Pci(), C.Node, End()})), C.Text) << C.Name;
}

TEST_F(DeviceDescriptionTest, AnAtapiDriveThatReportsSerialAtaIsNamedByItsPort) {
  // Two records: drives 1 and 2, then 3 and 4.
  Bytes Table(2 * IDENTIFY_RECORD_SIZE, 0);
  auto SetWord76 = [&](size_t Drive, uint16_t Word) {
    size_t At = (Drive - 1) / 2 * IDENTIFY_RECORD_SIZE +
                (Drive % 2 ? IDENTIFY_ODD_DRIVE_OFFSET : IDENTIFY_EVEN_DRIVE_OFFSET) + 152;
    Table[At] = (uint8_t)Word;
    Table[At + 1] = (uint8_t)(Word >> 8);
  };
  SetWord76(3, 0x0004);
  SetWord76(4, 0xFFFF);
  SetWord76(2, 0x0001);
  SetWord76(1, 0x0002);
  Bytes P = Path({Pci(), Msg(1, {1, 0, 0, 0}), End()});
  EXPECT_EQ(Describe(P, 3, Table), u"SATA 2");
  EXPECT_EQ(Describe(P, 1, Table), u"SATA 2");
  EXPECT_EQ(Describe(P, 4, Table), u"Secondary Master");  // all ones: no identify data
  EXPECT_EQ(Describe(P, 2, Table), u"Secondary Master");  // neither bit 1 nor 2
  EXPECT_EQ(Describe(P, 0, Table), u"Secondary Master");  // drives count from 1
  // A table too short for the drive's record is not read.
  Bytes Short(IDENTIFY_RECORD_SIZE + IDENTIFY_ODD_DRIVE_OFFSET + 153, 0);
  memcpy(Short.data(), Table.data(), Short.size());
  EXPECT_EQ(Describe(P, 3, Short), u"Secondary Master");
  EXPECT_EQ(Describe(P, 7, Table), u"Secondary Master");
  // A SATA position past the four ATAPI names still has its port text.
  EXPECT_EQ(Describe(Path({Msg(1, {2, 1, 0, 0}), End()}), 3, Table), u"SATA 5");
  EXPECT_EQ(Describe(Path({Msg(1, {2, 1, 0, 0}), End()})), u"<none>");
}

TEST_F(DeviceDescriptionTest, TheLastDescribedNodeWinsAndOthersAreSkipped) {
  Bytes UsbClass = Msg(15, Cat({Le(0, 4), {8, 6, 0x50}}));
  EXPECT_EQ(Describe(Path({Pci(), Msg(5, {3, 0}), UsbClass, End()})), u"USB 8h - Mass Storage Device");
  EXPECT_EQ(Describe(Path({Pci(), Msg(5, {3, 0}), Msg(16, {1, 2, 3}), Node(4, 1, Bytes(16, 0)), End()})), u"USB 3");
  EXPECT_EQ(Describe(Path({Pci(), Node(4, 4, Bytes(8, 0)), End()})), u"<none>");
  // Nodes after the end node are not part of the path.
  EXPECT_EQ(Describe(Path({Msg(5, {1, 0}), End(), Msg(5, {9, 0})})), u"USB 1");
  // An end-of-instance node does not end the walk.
  EXPECT_EQ(Describe(Path({Msg(5, {1, 0}), {0x7F, 0x01, 4, 0}, Msg(5, {4, 0}), End()})), u"USB 4");
}

TEST_F(DeviceDescriptionTest, MalformedNodesStopTheWalkOrAreNotRead) {
  Bytes Usb1 = Msg(5, {1, 0});
  // A node shorter than its header, or longer than what is left, stops the walk.
  EXPECT_EQ(Describe(Path({Usb1, {3, 5, 2, 0}, Msg(5, {7, 0}), End()})), u"USB 1");
  EXPECT_EQ(Describe(Path({Usb1, {3, 5, 0, 0}, Msg(5, {7, 0}), End()})), u"USB 1");
  EXPECT_EQ(Describe(Path({Usb1, {3, 5, 0x40, 0}, {1, 0}})), u"USB 1");
  // Without an end node the walk ends with the bytes it is given.
  EXPECT_EQ(Describe(Path({Usb1, Msg(5, {6, 0})})), u"USB 6");
  // A node too short for the fields its text needs is passed over.
  struct Case {
    const char *Name;
    Bytes Node;
  } Short[] = {
      {"SCSI without LUN", Msg(2, Le(3, 2))},
      {"Fibre Channel without LUN", Msg(3, Cat({Le(0, 4), Le(10, 8)}))},
      {"USB without port", Msg(5, {})},
      {"MAC cut in the address", Msg(11, Bytes(20, 0x11))},
      {"IPv6 without port", Msg(13, Bytes(32, 0))},
      {"UART without baud rate", Msg(14, Le(0, 4))},
      {"USB class without class", Msg(15, Le(0, 4))},
      {"InfiniBand without device id", Msg(9, Bytes(36, 0))},
      {"ATAPI without device", Msg(1, {1})},
  };
  for (const Case &C : Short) EXPECT_EQ(Describe(Path({Usb1, C.Node, End()})), u"USB 1") << C.Name;
}

TEST_F(DeviceDescriptionTest, TextsAreCutToFiftyCharacters) {
  Bytes Fibre = Msg(3, Cat({Le(0, 4), Le(12345678901234567ULL, 8), Le(12345678901234567ULL, 8)}));
  std::u16string Text = Describe(Path({Fibre, End()}));
  EXPECT_EQ(Text, std::u16string(u"Fibre Channel 12345678901234567 LUN 12345678901234567").substr(0, 50));
  // A MAC of another interface type shows its whole field, cut as well.
  Bytes Mac = Msg(11, Cat({Bytes(32, 0xAB), {0x20}}));
  std::u16string Hex;
  for (int I = 0; I < 32; I++) Hex += u"AB";
  EXPECT_EQ(Describe(Path({Mac, End()})), (u"Mac: " + Hex).substr(0, 50));
}

TEST_F(DeviceDescriptionTest, AHandleIsDescribedByItsDevicePathProtocol) {
  Bytes P = Path({Pci(), Msg(18, Cat({Le(2, 2), Le(0xFFFF, 2), Le(0, 2)})), End()});
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, P.data()), EFI_SUCCESS);
  EXPECT_EQ(Take(GetDevicePathDescription(Handle, 0, nullptr, 0)), u"USB SATA Device 2");
  EXPECT_EQ(Take(GetDevicePathDescription(nullptr, 0, nullptr, 0)), u"<none>");
  EFI_HANDLE Bare = nullptr;
  EFI_GUID Other = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  ASSERT_EQ(Bs->InstallProtocolInterface(&Bare, &Other, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Take(GetDevicePathDescription(Bare, 0, nullptr, 0)), u"<none>");
  ASSERT_EQ(Bs->UninstallProtocolInterface(Handle, &Guid, P.data()), EFI_SUCCESS);
}

}  // namespace

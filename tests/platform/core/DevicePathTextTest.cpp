/*
 * Checks how the host library turns device paths, GUIDs and Unicode strings into text, and text
 * back into GUIDs and strings. Paths are assembled as byte vectors with the testpaths helpers,
 * viewed as device paths through Dp, printed, and compared as whole strings. Damaged paths also go
 * to DevicePathSize, because the size and the printed text have to agree on whether a path can be
 * walked. One sample GUID and its text serve both the path cases and the GUID cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestPaths.h"
#include "core/Strings.h"

using namespace testpaths;

namespace {

// The first three fields print as numbers and the last eight bytes print in array order, so a
// mix-up of byte order would change the text in kSampleText.
const EFI_GUID kSample = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const char kSampleText[] = "12345678-9ABC-DEF0-0123-456789ABCDEF";

TEST(DevicePathText, NodesPrintInTheirTextForm) {
  // The two closing bytes, both 0x02, mark a GPT disk with a GUID signature, which is why the 16
  // signature bytes print as a GUID.
  Bytes Hd = Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP,
                  Cat({Raw<uint32_t>(2), Raw<uint64_t>(0x800), Raw<uint64_t>(0x100000), Raw(kSample), {0x02, 0x02}}));
  // An MBR signature fills 4 of the 16 signature bytes, hence the 12 zero bytes after it. Start 63
  // prints as 0x3F and size 1000 as 0x3E8.
  Bytes Mbr = Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP,
                   Cat({Raw<uint32_t>(1), Raw<uint64_t>(63), Raw<uint64_t>(1000), Raw<uint32_t>(0xCAFE0001),
                        Bytes(12, 0), {0x01, 0x01}}));
  Bytes Ipv4 = Node(MESSAGING_DEVICE_PATH, MSG_IPv4_DP,
                    Cat({{192, 168, 1, 20}, {10, 0, 0, 1}, Raw<uint16_t>(0), Raw<uint16_t>(80), Raw<uint16_t>(6), {1},
                         {192, 168, 1, 1}, {255, 255, 255, 0}}));
  // The address field is 32 bytes wide, 6 used and 26 padding. With interface type 1 just the
  // first six are printed.
  Bytes Mac = Node(MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, Cat({{0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC}, Bytes(26, 0), {1}}));
  Bytes Usb = Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, {3, 0});
  Bytes Nvme = Node(MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP, Cat({Raw<uint32_t>(1), Raw<uint64_t>(0)}));
  // The low half, 0x41D0, is the packed form of PNP and the high half is the number 0x0501, giving
  // PNP0501. The next node has 0x0A08 there, which gets the PcieRoot name instead of the general
  // Acpi form.
  Bytes Serial = Node(ACPI_DEVICE_PATH, ACPI_DP, Cat({Raw<uint32_t>(0x050141D0), Raw<uint32_t>(0)}));
  Bytes Pcie = Node(ACPI_DEVICE_PATH, ACPI_DP, Cat({Raw<uint32_t>(0x0A0841D0), Raw<uint32_t>(1)}));
  Bytes VenHw = Node(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, Raw(kSample));
  Bytes VenData = Node(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, Cat({Raw(kSample), {0x0A, 0xFF}}));
  // The leading 32-bit zero is a reserved field and is left out of the text.
  Bytes Offset = Node(MEDIA_DEVICE_PATH, MEDIA_RELATIVE_OFFSET_RANGE_DP,
                      Cat({Raw<uint32_t>(0), Raw<uint64_t>(0x1000), Raw<uint64_t>(0x1FFF)}));
  // A type without a text form falls back to its type and subtype in decimal: 0x33 is 51 and 0x44
  // is 68. The two data bytes are dropped.
  Bytes Unknown = Node(0x33, 0x44, {1, 2});

  std::string S = kSampleText;
  struct Case {
    Bytes Path;
    std::string Want;
  } Cases[] = {
      {Path({PciRoot(0), Pci(0x1F, 2), Sata(1, 0xFFFF, 0)}), "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x1,0xFFFF,0x0)"},
      {Path({Pcie, Pci(0, 0), Nvme}), "PcieRoot(0x1)/Pci(0x0,0x0)/NVMe(0x1,00-00-00-00-00-00-00-00)"},
      {Path({Serial}), "Acpi(PNP0501,0x0)"},
      {Path({Pci(0x14, 0), Usb}), "Pci(0x14,0x0)/USB(0x3,0x0)"},
      {Path({Hd, File(u"\\EFI\\BOOT\\BOOTX64.EFI")}), "HD(2,GPT," + S + ",0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI"},
      {Path({Mbr}), "HD(1,MBR,0xCAFE0001,0x3F,0x3E8)"},
      {Path({FvVolume(kSample), FvFile(kSample)}), "Fv(" + S + ")/FvFile(" + S + ")"},
      {Path({Mac, Ipv4}), "MAC(001B21AABBCC,0x1)/IPv4(10.0.0.1,TCP,Static,192.168.1.20,192.168.1.1,255.255.255.0)"},
      {Path({VenHw}), "VenHw(" + S + ")"},
      {Path({VenData}), "VenMsg(" + S + ",0AFF)"},
      {Path({Offset}), "Offset(0x1000,0x1FFF)"},
      {Path({Unknown}), "Path(51,68)"},
      {Cat({PciRoot(0), EndInstance(), PciRoot(1), End()}), "PciRoot(0x0),PciRoot(0x1)"},
      {End(), ""},
  };
  for (const Case &K : Cases) EXPECT_EQ(host::DevicePathToText(Dp(K.Path)), K.Want);
}

TEST(DevicePathText, MalformedPathsAreNamedNotWalked) {
  EXPECT_EQ(host::DevicePathToText(nullptr), "<null device path>");
  // Length 3 is less than the 4-byte node header. A step of 3 would land inside the header and
  // miss the end node at offset 4, so the path must be refused before stepping.
  Bytes ShortNode = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 3, 0, 0x7F, 0xFF, 4, 0};
  EXPECT_EQ(host::DevicePathToText(Dp(ShortNode)), "<invalid device path>");
  EXPECT_EQ(host::DevicePathSize(Dp(ShortNode)), 0u);
  // Past 4096 nodes a path is taken as unterminated.
  Bytes Long;
  // The 5000 nodes are well formed and an end node follows them, so the refusal below comes from
  // the node count alone.
  for (int K = 0; K < 5000; K++) {
    Bytes N = Pci(1, 0);
    Long.insert(Long.end(), N.begin(), N.end());
  }
  Bytes E = End();
  Long.insert(Long.end(), E.begin(), E.end());
  EXPECT_EQ(host::DevicePathSize(Dp(Long)), 0u);
  EXPECT_EQ(host::DevicePathToText(Dp(Long)), "<invalid device path>");
}

TEST(DevicePathText, ShortNodesReadOnlyTheirOwnBytes) {
  // Nodes shorter than their layout print zeros for the missing fields.
  Bytes Path = Cat({Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {}), Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, {5, 0}),
                    Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, {'A', 0, 'B'}), End()});
  // The SATA node holds just its port, 5, so the other two fields print as zero. The file name has
  // three bytes, one whole character and half of another, and the odd byte is ignored.
  EXPECT_EQ(host::DevicePathToText(Dp(Path)), "Pci(0x0,0x0)/Sata(0x5,0x0,0x0)/A");
  // The size includes the end node and follows the stated node lengths, even for nodes shorter
  // than their layout: 4 + 6 + 7 + 4 = 21 bytes.
  EXPECT_EQ(host::DevicePathSize(Dp(Path)), Path.size());
}

TEST(GuidText, RoundTripsAndRejectsMalformedText) {
  EXPECT_EQ(host::GuidToText(kSample), kSampleText);
  EFI_GUID G{};
  ASSERT_TRUE(host::TextToGuid("12345678-9abc-def0-0123-456789abcdef", &G));
  EXPECT_EQ(G, kSample);
  ASSERT_TRUE(host::TextToGuid(std::string("{") + kSampleText + "}", &G));
  EXPECT_EQ(G, kSample);
  // In order: empty, one digit short, one digit too many, a wrong separator, a digit that is not
  // hexadecimal, an unclosed brace, and a dash moved by one place with the total length unchanged.
  for (const char *Bad : {"", "12345678-9ABC-DEF0-0123-456789ABCDE", "12345678-9ABC-DEF0-0123-456789ABCDEF0",
                          "12345678+9ABC-DEF0-0123-456789ABCDEF", "1234567G-9ABC-DEF0-0123-456789ABCDEF",
                          "{12345678-9ABC-DEF0-0123-456789ABCDEF", "12345678-9ABC-DEF0-01234-56789ABCDEF"})
    EXPECT_FALSE(host::TextToGuid(Bad, &G)) << Bad;
}

TEST(GuidText, LabelsNameKnownGuids) {
  EFI_GUID Loaded = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EXPECT_EQ(host::GuidLabel(Loaded), "5B1B31A1-9562-11D2-8E3F-00A0C969723B(LoadedImage)");
  const EFI_GUID Unnamed = {0x0BADF00D, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(host::GuidLabel(Unnamed), "0BADF00D-0000-0000-0000-000000000001");
  host::RegisterGuidName(kSample, "Sample");
  // A second name for the same GUID replaces the first.
  host::RegisterGuidName(kSample, "Renamed");
  EXPECT_EQ(host::GuidLabel(kSample), std::string(kSampleText) + "(Renamed)");
}

TEST(Utf8Text, InvalidSequencesBecomeReplacementCharacters) {
  // A bad sequence gives one U+FFFD for the whole sequence, not one per byte, and decoding goes on
  // after it: "\x80z" keeps its z.
  struct Case {
    std::string In;
    std::u16string Want;
  } Cases[] = {
      {"A\xC3\xA9", u"A\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC0\xAF", u"\uFFFD"},              // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD"},          // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},      // past U+10FFFF
      {"\xF7\xBF\xBF\xBF", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},              // cut short
      {"\x80z", u"\uFFFDz"},
  };
  for (const Case &K : Cases) EXPECT_EQ(host::Utf8ToUtf16(K.In), K.Want) << K.In;
  EXPECT_EQ(host::Utf16ToUtf8(u"A\u00E9\U0001F600"), "A\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace

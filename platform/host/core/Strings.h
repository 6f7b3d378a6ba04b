// Host-side text helpers: UTF-16 conversion, GUID text and names, device path text.
#pragma once
#include <cstdint>
#include <string>

#include "efi/Efi.h"

namespace host {

// Unpaired surrogates pass through as three-byte forms.
std::string Utf16ToUtf8(const CHAR16 *Text);
std::string Utf16ToUtf8(const std::u16string &Text);
// Lenient: a malformed sequence (below) becomes U+FFFD and decoding goes on
// after its lead byte, or after the whole sequence when only its value is
// wrong; a sequence cut short by the end of the text is one U+FFFD.
std::u16string Utf8ToUtf16(const std::string &Text);
size_t StrLen16(const CHAR16 *Text);

// Strict UTF-8. A sequence is malformed when its lead byte is stray or
// invalid, it is cut short, a continuation byte is wrong, or it encodes an
// overlong form, a surrogate or a value past U+10FFFF.
//
// NextUtf8 decodes the sequence at Text[*Pos] into *Code and moves *Pos past
// it; false, with *Pos unchanged, when it is malformed or *Pos is at the end.
bool NextUtf8(const std::string &Text, size_t *Pos, char32_t *Code);
// The code points of Text; false on the first malformed sequence, with
// *BadOffset (when given) at its first byte and *Out untouched.
bool Utf8ToUtf32Strict(const std::string &Text, std::u32string *Out, size_t *BadOffset = nullptr);
// The UTF-8 of code points (or of surrogate values, as three bytes).
void AppendUtf8(std::string *Out, char32_t Code);
std::string Utf32ToUtf8(const std::u32string &Text);

// "8BE4DF61-93CA-11D2-AA0D-00E098032B8C".
std::string GuidToText(const EFI_GUID &Guid);
// Parses the text form above (case-insensitive); false on malformed text.
bool TextToGuid(const std::string &Text, EFI_GUID *Guid);

// Names known GUIDs in traces: "<text>(<name>)" when a name is registered,
// otherwise the text alone. Registering a name twice keeps the last.
void RegisterGuidName(const EFI_GUID &Guid, const std::string &Name);
std::string GuidLabel(const EFI_GUID &Guid);

// The UEFI text form of a device path ("PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)"),
// or "<invalid device path>" when a node's length is malformed.
std::string DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *Path);
// The size in bytes of a device path including its end node; 0 when malformed
// or when it does not end within MaxBytes (give the buffer's size for paths
// taken from variables or files).
size_t DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path, size_t MaxBytes = SIZE_MAX);

}  // namespace host

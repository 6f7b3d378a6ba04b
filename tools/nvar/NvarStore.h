// Builds images of the NVAR variable store format, the format of the
// `StdDefaults` and `MfgDefaults` NVRAM variables that hold the firmware
// build's default values.
//
// An image is a run of records from byte 0, free space (0xFF), and a GUID table
// at its end that grows downwards: GUID index i is the 16 bytes that end
// 16 x i bytes before the image's end. A record:
//
//   0  "NVAR"
//   4  UINT16 size of the whole record
//   6  UINT24 next: offset from this record to the variable's next version, 0xFFFFFF none
//   9  attributes (kNvar* below)
//   10 GUID index (1 byte), or the GUID (16 bytes) with kNvarGuidInRecord; absent when data-only
//   .. name, zero-terminated, ASCII with kNvarAsciiName, else UTF-16; absent when data-only
//   .. data
//   .. extended header (kNvarExtHeader): flags (bit 0 a checksum follows), [checksum], UINT16 its size
//
// With a checksum the 8-bit sum of the attributes, the two size bytes and every
// byte from offset 10 to the record's end is 0.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "SetupGuids.h"
#include "efi/Base.h"

namespace nvartool {

using Bytes = std::vector<uint8_t>;

// A description the builder cannot turn into a valid image.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// {4599D26F-1A11-49B8-B91F-858745CFF824}: the vendor GUID of StdDefaults and MfgDefaults.
constexpr EFI_GUID kDefaultsStoreGuid = DEFAULTS_STORE_GUID;

constexpr uint8_t kNvarAsciiName = 0x02;
constexpr uint8_t kNvarGuidInRecord = 0x04;
constexpr uint8_t kNvarDataOnly = 0x08;
constexpr uint8_t kNvarExtHeader = 0x10;
constexpr uint8_t kNvarValid = 0x80;
constexpr uint8_t kNvarExtChecksum = 0x01;  // in the extended header's flags
constexpr uint32_t kNvarNoNext = 0xFFFFFF;
constexpr size_t kNvarHeaderSize = 10;
constexpr size_t kNvarMaxRecordSize = 0xFFFE;  // 0xFFFF marks free space
constexpr size_t kNvarMaxGuids = 256;

struct RecordOptions {
  bool Checksum = false;   // an extended header with a checksum
  bool ExtHeader = false;  // an extended header (implied by Checksum)
  bool Valid = true;       // attribute bit 7; a record without it is skipped by readers
  // Attribute bits 0, 5 and 6, which readers of defaults do not interpret,
  // written as given.
  uint8_t ExtraAttributes = 0;
};

enum class NameForm { Auto, Ascii, Utf16 };  // Auto: ASCII when every character is below 0x80

struct Variable {
  std::u16string Name;
  EFI_GUID Guid{};
  Bytes Data;
  NameForm Form = NameForm::Auto;
  bool GuidInRecord = false;  // else the GUID goes to the table and the record holds its index
  RecordOptions Options;
};

// Collects records in the order they are added and lays them out.
class StoreBuilder {
 public:
  // Appends a variable's first record; returns the handle Update takes.
  size_t Add(const Variable &V);
  // Appends a data-only record with the variable's new data, linked from the
  // variable's latest record by its next field.
  void Update(size_t Handle, const Bytes &Data, const RecordOptions &Options = {});
  // Appends bytes as they are: corrupt or foreign records for reader tests.
  void Raw(const Bytes &Data);
  // Bytes of free space between the records and the GUID table (default 16,
  // enough for a reader to see the 0xFFFF size of free space).
  void SetFreeSpace(size_t Bytes) { FreeSpace_ = Bytes; }
  // Pads the image to exactly Size bytes of free space (0: no padding).
  void SetImageSize(size_t Size) { ImageSize_ = Size; }

  // The image. Throws Error for a record over 65534 bytes, more than 256
  // table GUIDs, a next link that does not fit 24 bits, or an image larger
  // than SetImageSize allows.
  Bytes Build() const;
  // Offset of the n-th record (in call order, raw blocks included) in Build's image.
  size_t RecordOffset(size_t Index) const;

  // Number of variables added.
  size_t Variables() const { return Variables_.size(); }

 private:
  struct Entry {
    enum Kind { Head, Update, RawBytes } What;
    size_t Variable;  // Head and Update
    Bytes Data;       // Update and RawBytes
    RecordOptions Options;
  };
  Bytes RecordBytes(const Entry &E, const std::vector<EFI_GUID> &Table) const;
  std::vector<EFI_GUID> GuidTable() const;

  std::vector<Variable> Variables_;
  std::vector<Entry> Entries_;
  size_t FreeSpace_ = 16;
  size_t ImageSize_ = 0;
};

}  // namespace nvartool

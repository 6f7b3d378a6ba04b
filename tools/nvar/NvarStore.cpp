/*
 * Collects records and lays them out as an NVAR store image: the records from offset 0, then free
 * space, then the GUID table at the end. Add, Update and Raw queue entries in call order, and the
 * first two refuse a record that would be too large. Build turns the entries into bytes through
 * RecordBytes and links a variable's earlier record to its next version. The GUID table is worked
 * out anew from the variables whenever it is needed, so record indexes and table must come from
 * the same set of variables.
 */
#include "NvarStore.h"

#include <algorithm>
#include <cstring>

namespace nvartool {
namespace {

bool SameGuid(const EFI_GUID &A, const EFI_GUID &B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// The first three fields are stored low byte first and Data4 as it stands: EC87D643-EBA4-4BB5
// begins 43 D6 87 EC A4 EB B5 4B. Shifting keeps this independent of the host's byte order.
void PutGuid(Bytes &B, const EFI_GUID &G) {
  const uint8_t Raw[16] = {(uint8_t)G.Data1, (uint8_t)(G.Data1 >> 8), (uint8_t)(G.Data1 >> 16),
                           (uint8_t)(G.Data1 >> 24), (uint8_t)G.Data2, (uint8_t)(G.Data2 >> 8),
                           (uint8_t)G.Data3, (uint8_t)(G.Data3 >> 8), G.Data4[0], G.Data4[1], G.Data4[2],
                           G.Data4[3], G.Data4[4], G.Data4[5], G.Data4[6], G.Data4[7]};
  B.insert(B.end(), Raw, Raw + 16);
}

// For error messages only; a character outside ASCII shows as a question mark.
std::string Narrow(const std::u16string &S) {
  std::string Out;
  for (char16_t C : S) Out += C < 0x80 ? (char)C : '?';
  return Out;
}

// The automatic form takes one byte a character only when the whole name is ASCII. Add and
// RecordBytes both ask here, so size and layout agree.
bool UsesAscii(const Variable &V) {
  if (V.Form == NameForm::Ascii) return true;
  if (V.Form == NameForm::Utf16) return false;
  return std::all_of(V.Name.begin(), V.Name.end(), [](char16_t C) { return C < 0x80; });
}

// A checksum lives in the extended header, so asking for one sets that attribute as well.
uint8_t BaseAttributes(const RecordOptions &O) {
  uint8_t A = O.ExtraAttributes & 0x61;
  if (O.Valid) A |= kNvarValid;
  if (O.Checksum || O.ExtHeader) A |= kNvarExtHeader;
  return A;
}

// Appends the extended header and sets the size field and the checksum.
void Close(Bytes &R, const RecordOptions &O, const std::string &What) {
  if (O.Checksum) {
    // The trailer is a flag byte, the checksum, and its own length in two bytes, low byte first.
    // The checksum stays 0 until the sum below is known. Add and Update count these 4 or 3 bytes
    // in advance, so a change here must reach them too.
    R.insert(R.end(), {kNvarExtChecksum, 0, 4, 0});
  } else if (O.ExtHeader) {
    R.insert(R.end(), {0, 3, 0});
  }
  if (R.size() > kNvarMaxRecordSize)
    throw Error(What + " needs a record of " + std::to_string(R.size()) + " bytes; a record holds at most " +
                std::to_string(kNvarMaxRecordSize));
  // The size is filled in before the sum, which includes both of its bytes.
  R[4] = (uint8_t)R.size();
  R[5] = (uint8_t)(R.size() >> 8);
  if (O.Checksum) {
    // Covers the attributes, the size and all that follows the header. The signature and the three
    // link bytes stay out, because Build changes the link later.
    uint8_t Sum = (uint8_t)(R[9] + R[4] + R[5]);
    for (size_t I = kNvarHeaderSize; I < R.size(); I++) Sum = (uint8_t)(Sum + R[I]);
    // Makes the summed bytes come to zero modulo 256: a sum of 0x3C stores 0xC4, and a sum of 0
    // stores 0.
    R[R.size() - 3] = (uint8_t)(0x100 - Sum);
  }
}

// The size stays zero until Close sets it. The three 0xFF bytes are the link and mean that no
// later version exists.
Bytes Header(uint8_t Attributes) {
  return Bytes{'N', 'V', 'A', 'R', 0, 0, 0xFF, 0xFF, 0xFF, Attributes};
}

}  // namespace

size_t StoreBuilder::Add(const Variable &V) {
  std::string What = "variable " + Narrow(V.Name);
  if (V.Name.empty()) throw Error("a variable needs a name");
  for (char16_t C : V.Name) {
    if (C == 0) throw Error(What + ": a name may not hold NUL");
    // A forced one-byte name may go up to 0xFF, beyond the ASCII range that the automatic form
    // accepts.
    if (V.Form == NameForm::Ascii && C > 0xFF) throw Error(What + ": the name does not fit one byte per character");
  }
  size_t Ext = V.Options.Checksum ? 4 : V.Options.ExtHeader ? 3 : 0;
  // Must match what RecordBytes writes. For the name Setup in ASCII, a GUID index, 4 data bytes
  // and a checksum, that is 1 + 6 + 4 + 4 = 15 bytes beyond the header. The check comes before
  // anything is stored, so a refused variable leaves the builder unchanged.
  size_t Size = kNvarHeaderSize + (V.GuidInRecord ? 16 : 1) + (V.Name.size() + 1) * (UsesAscii(V) ? 1 : 2) +
                V.Data.size() + Ext;
  if (Size > kNvarMaxRecordSize)
    throw Error(What + " needs a record of " + std::to_string(Size) + " bytes; a record holds at most " +
                std::to_string(kNvarMaxRecordSize));
  Variables_.push_back(V);
  Entries_.push_back({Entry::Head, Variables_.size() - 1, {}, V.Options});
  // The handle is the variable's index, which Update takes.
  return Variables_.size() - 1;
}

void StoreBuilder::Update(size_t Handle, const Bytes &Data, const RecordOptions &Options) {
  if (Handle >= Variables_.size()) throw Error("an update names variable " + std::to_string(Handle) + ", which was never added");
  // A later version holds no name and no GUID, so only header, data and extended header count.
  size_t Size = kNvarHeaderSize + Data.size() + (Options.Checksum ? 4 : Options.ExtHeader ? 3 : 0);
  if (Size > kNvarMaxRecordSize)
    throw Error("an update of variable " + Narrow(Variables_[Handle].Name) + " needs a record of " +
                std::to_string(Size) + " bytes; a record holds at most " + std::to_string(kNvarMaxRecordSize));
  Entries_.push_back({Entry::Update, Handle, Data, Options});
}

// Taken as given, without a check of size or content; the 0 in the variable field is not used for
// raw entries.
void StoreBuilder::Raw(const Bytes &Data) { Entries_.push_back({Entry::RawBytes, 0, Data, {}}); }

// Lists the GUIDs in order of first use, each once. Variables that carry their GUID in the record
// take no slot.
std::vector<EFI_GUID> StoreBuilder::GuidTable() const {
  std::vector<EFI_GUID> Table;
  for (const Variable &V : Variables_) {
    if (V.GuidInRecord) continue;
    if (std::none_of(Table.begin(), Table.end(), [&](const EFI_GUID &G) { return SameGuid(G, V.Guid); }))
      Table.push_back(V.Guid);
  }
  if (Table.size() > kNvarMaxGuids)
    throw Error("the variables use " + std::to_string(Table.size()) + " GUIDs by index; a one-byte index reaches " +
                std::to_string(kNvarMaxGuids) + " (store the others in their records)");
  return Table;
}

Bytes StoreBuilder::RecordBytes(const Entry &E, const std::vector<EFI_GUID> &Table) const {
  if (E.What == Entry::RawBytes) return E.Data;
  const Variable &V = Variables_[E.Variable];
  std::string What = "variable " + Narrow(V.Name);
  bool Ascii = UsesAscii(V);
  uint8_t Shape = (uint8_t)((Ascii ? kNvarAsciiName : 0) | (V.GuidInRecord ? kNvarGuidInRecord : 0));
  if (E.What == Entry::Update) {
    // A later version keeps the name and GUID bits of the first; readers
    // ignore them because data-only records hold neither.
    Bytes R = Header((uint8_t)(BaseAttributes(E.Options) | kNvarDataOnly | Shape));
    R.insert(R.end(), E.Data.begin(), E.Data.end());
    Close(R, E.Options, What + " (update)");
    return R;
  }
  Bytes R = Header((uint8_t)(BaseAttributes(E.Options) | Shape));
  if (V.GuidInRecord) {
    PutGuid(R, V.Guid);
  } else {
    // The search finds an entry because GuidTable listed the GUID of every variable that is stored
    // by index.
    auto It = std::find_if(Table.begin(), Table.end(), [&](const EFI_GUID &G) { return SameGuid(G, V.Guid); });
    R.push_back((uint8_t)(It - Table.begin()));
  }
  for (char16_t C : V.Name) {
    R.push_back((uint8_t)C);
    if (!Ascii) R.push_back((uint8_t)(C >> 8));
  }
  // The name's terminator is as wide as its characters, one byte or two.
  R.push_back(0);
  if (!Ascii) R.push_back(0);
  R.insert(R.end(), V.Data.begin(), V.Data.end());
  Close(R, E.Options, What);
  return R;
}

// Index counts entries of all kinds, updates and raw bytes included. An index past the end gives
// the total size of the records. Links don't change a record's length, so they play no part here.
size_t StoreBuilder::RecordOffset(size_t Index) const {
  std::vector<EFI_GUID> Table = GuidTable();
  size_t Offset = 0;
  for (size_t I = 0; I < Index && I < Entries_.size(); I++) Offset += RecordBytes(Entries_[I], Table).size();
  return Offset;
}

Bytes StoreBuilder::Build() const {
  std::vector<EFI_GUID> Table = GuidTable();
  Bytes Image;
  // SIZE_MAX marks a variable that has no record in the image yet.
  std::vector<size_t> Last(Variables_.size(), SIZE_MAX);  // offset of each variable's latest record
  for (const Entry &E : Entries_) {
    size_t Offset = Image.size();
    Bytes R = RecordBytes(E, Table);
    Image.insert(Image.end(), R.begin(), R.end());
    // Raw bytes take up space and so move later offsets, but they join no variable's chain.
    if (E.What == Entry::RawBytes) continue;
    if (E.What == Entry::Update) {
      size_t Prev = Last[E.Variable];
      if (Prev == SIZE_MAX) throw Error("an update comes before its variable's first record");
      // The link is the distance between the starts of the two records: a version at 0x58 after
      // one at 0x20 stores 38 00 00. The value kNvarNoNext is itself taken, as the mark for no
      // next version.
      size_t Link = Offset - Prev;
      if (Link >= kNvarNoNext)
        throw Error("variable " + Narrow(Variables_[E.Variable].Name) + ": the next version lies " +
                    std::to_string(Link) + " bytes on, beyond what a 24-bit link reaches");
      Image[Prev + 6] = (uint8_t)Link;
      Image[Prev + 7] = (uint8_t)(Link >> 8);
      Image[Prev + 8] = (uint8_t)(Link >> 16);
      // A link is outside the summed bytes, so checksums stay valid.
    }
    // Moving on to the newest record makes the versions a chain, where each points to the one
    // after it and not back to the first.
    Last[E.Variable] = Offset;
  }
  size_t Tail = Table.size() * 16;
  size_t Free = FreeSpace_;
  // A fixed image size replaces the requested free space: 4096 bytes with 300 of records and two
  // GUIDs leave 4096 - 300 - 32 = 3764 free.
  if (ImageSize_ != 0) {
    if (Image.size() + Tail > ImageSize_)
      throw Error("the records and GUID table take " + std::to_string(Image.size() + Tail) +
                  " bytes, more than the image size " + std::to_string(ImageSize_));
    Free = ImageSize_ - Image.size() - Tail;
  }
  Image.insert(Image.end(), Free, 0xFF);
  for (size_t I = Table.size(); I-- > 0;) PutGuid(Image, Table[I]);
  return Image;
}

}  // namespace nvartool

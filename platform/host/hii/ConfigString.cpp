/*
 * Converts between HII configuration strings and headers, block bytes or name/value pairs, keeping
 * no state between calls. Parsing rests on Field, which matches one name and its run of hex
 * digits; ParseConfigHeader chains three of them, and its End tells where the body starts.
 * ParseConfigBlocks turns a body into offset and width records, which BlockToConfigString
 * completes from a block and ConfigToBlockBytes writes back into one. FindAltConfig picks one
 * string out of several. The parsers set *Fault before each check, so an early return leaves it at
 * the failing pair.
 */
#include "hii/ConfigString.h"

#include <cstring>

#include "core/Strings.h"

namespace host::hii {

namespace {

constexpr char16_t kLower[] = u"0123456789abcdef";
constexpr char16_t kUpper[] = u"0123456789ABCDEF";

// The bound on Pos matters because substr throws past the end of the view. Text cut short by the
// end of S simply compares unequal.
bool At(ConfigView S, size_t Pos, std::u16string_view Text) {
  return Pos <= S.size() && S.substr(Pos, Text.size()) == Text;
}

// Index of the first character at or after Pos that is no hex digit.
size_t HexRunEnd(ConfigView S, size_t Pos) {
  while (Pos < S.size() && HexDigit(S[Pos]) >= 0) Pos++;
  return Pos;
}

// A hex number of at most 16 significant digits.
bool ParseNumber(ConfigView Digits, uint64_t *Out) {
  if (Digits.empty()) return false;
  uint64_t V = 0;
  for (char16_t C : Digits) {
    // A bit set in the top four would be shifted out by the next digit. Leading zeros cost
    // nothing, so twenty digits pass when the first four are 0.
    if (V >> 60) return false;
    V = (V << 4) | (uint64_t)HexDigit(C);
  }
  *Out = V;
  return true;
}

// The bytes of a little-endian hex number, Width bytes wide.
bool ParseValue(ConfigView Digits, uint64_t Width, std::vector<uint8_t> *Out) {
  if (Digits.empty() || Digits.size() > 2 * Width) return false;
  Out->assign(Width, 0);
  for (size_t K = 0; K < Digits.size(); K++) {
    // With Width 2 and "1A3", the 1 is nibble 2 and goes to byte 1, while A and 3 are nibbles 1
    // and 0 of byte 0, so the bytes are A3 01. Bytes without digits stay zero.
    size_t Nibble = Digits.size() - 1 - K;  // 0 = the lowest nibble of byte 0
    (*Out)[Nibble / 2] |= (uint8_t)(HexDigit(Digits[K]) << (4 * (Nibble % 2)));
  }
  return true;
}

// Reads "<Name>=<hex digits>" at Pos (which points at the name), the digits
// ending at '&' or the end of S.
bool Field(ConfigView S, size_t Pos, std::u16string_view Name, size_t *DigitsStart, size_t *DigitsEnd) {
  // An empty run of digits still succeeds, which lets PATH= be empty; ParseNumber and ParseValue
  // refuse it where a number is needed.
  if (!At(S, Pos, Name)) return false;
  *DigitsStart = Pos + Name.size();
  *DigitsEnd = HexRunEnd(S, *DigitsStart);
  return *DigitsEnd == S.size() || S[*DigitsEnd] == u'&';
}

bool AtNextConfig(ConfigView S, size_t Pos) { return Pos >= S.size() || At(S, Pos, u"&GUID="); }

// Stores are far smaller; the limits keep a hostile string from asking for
// huge buffers or overflowing offset + width.
constexpr uint64_t kMaxConfigWidth = 1ULL << 24;
constexpr uint64_t kMaxConfigOffset = 1ULL << 32;

}  // namespace

int HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

std::u16string BytesToHex(const uint8_t *Data, size_t Size) {
  std::u16string Out;
  for (size_t I = 0; I < Size; I++) {
    Out.push_back(kLower[Data[I] >> 4]);
    Out.push_back(kLower[Data[I] & 15]);
  }
  return Out;
}

std::u16string ValueToHex(const uint8_t *Data, size_t Size) {
  std::u16string Out;
  for (size_t I = Size; I-- > 0;) {
    Out.push_back(kUpper[Data[I] >> 4]);
    Out.push_back(kUpper[Data[I] & 15]);
  }
  return Out;
}

std::u16string NameToHex(std::u16string_view Name) {
  std::u16string Out;
  for (char16_t C : Name)
    for (int Shift = 12; Shift >= 0; Shift -= 4) Out.push_back(kLower[(C >> Shift) & 15]);
  return Out;
}

std::u16string BuildConfigHeader(const EFI_GUID &Guid, std::u16string_view Name, const EFI_DEVICE_PATH_PROTOCOL *Path) {
  // The GUID goes out in memory order, so its little-endian first field looks byte-swapped:
  // 0x12345678 becomes "78563412". ParseConfigHeader copies the bytes back the same way.
  std::u16string Out = u"GUID=" + BytesToHex((const uint8_t *)&Guid, sizeof Guid);
  Out += u"&NAME=" + NameToHex(Name);
  Out += u"&PATH=";
  if (Path != nullptr) Out += BytesToHex((const uint8_t *)Path, DevicePathSize(Path));
  return Out;
}

EFI_STATUS ParseConfigHeader(ConfigView S, size_t Pos, ConfigHeader *Out, size_t *Fault) {
  *Out = ConfigHeader();
  size_t A, B;
  *Fault = Pos;
  if (!Field(S, Pos, u"GUID=", &A, &B) || B - A != 32) return EFI_INVALID_PARAMETER;
  uint8_t Guid[16];
  for (size_t I = 0; I < 16; I++) Guid[I] = (uint8_t)(HexDigit(S[A + 2 * I]) << 4 | HexDigit(S[A + 2 * I + 1]));
  std::memcpy(&Out->Guid, Guid, sizeof Guid);
  *Fault = B;
  // B is passed by value as the start and then overwritten with the new end, so one pair of
  // variables walks along the string. An empty name passes.
  if (!Field(S, B, u"&NAME=", &A, &B) || (B - A) % 4 != 0) return EFI_INVALID_PARAMETER;
  for (size_t I = A; I < B; I += 4) {
    char16_t C = 0;
    for (size_t K = 0; K < 4; K++) C = (char16_t)(C << 4 | HexDigit(S[I + K]));
    Out->Name.push_back(C);
  }
  *Fault = B;
  if (!Field(S, B, u"&PATH=", &A, &B) || (B - A) % 2 != 0) return EFI_INVALID_PARAMETER;
  for (size_t I = A; I < B; I += 2) Out->Path.push_back((uint8_t)(HexDigit(S[I]) << 4 | HexDigit(S[I + 1])));
  Out->End = B;
  return EFI_SUCCESS;
}

std::vector<std::pair<size_t, size_t>> SplitConfigStrings(ConfigView S) {
  std::vector<std::pair<size_t, size_t>> Out;
  size_t Start = 0;
  // Five characters have to follow the '&' for "GUID=" to fit. The '&' belongs to neither range,
  // and even an empty S yields one range.
  for (size_t I = 1; I + 5 < S.size(); I++) {
    if (S[I] == u'&' && At(S, I + 1, u"GUID=")) {
      Out.push_back({Start, I});
      Start = I + 1;
    }
  }
  Out.push_back({Start, S.size()});
  return Out;
}

EFI_STATUS ParseConfigBlocks(ConfigView S, bool WithValues, std::vector<ConfigBlock> *Out, size_t *BodyStart,
                             size_t *Fault) {
  Out->clear();
  size_t Pos = 0;
  // Without a header the first block may start with or without its '&'.
  bool NeedAmp = !At(S, 0, u"OFFSET=");
  if (At(S, 0, u"GUID=")) {
    ConfigHeader Header;
    EFI_STATUS Status = ParseConfigHeader(S, 0, &Header, Fault);
    if (EFI_ERROR(Status)) return Status;
    Pos = Header.End;
  }
  *BodyStart = Pos;
  // A response ends where the next configuration string (an ALTCFG one, say)
  // begins; a request is one configuration string only.
  while (Pos < S.size() && !(WithValues && At(S, Pos, u"&GUID="))) {
    ConfigBlock B;
    B.Start = Pos;
    *Fault = Pos;
    if (NeedAmp && S[Pos] != u'&') return EFI_INVALID_PARAMETER;
    // For "OFFSET=0&WIDTH=2" the name is at 0; from the second block on it is one past the '&'.
    size_t Name = NeedAmp ? Pos + 1 : Pos;
    NeedAmp = true;
    size_t A, E;
    // A name/value label in the body fails here too, as this parser reads blocks alone.
    if (!Field(S, Name, u"OFFSET=", &A, &E) || !ParseNumber(S.substr(A, E - A), &B.Offset))
      return EFI_INVALID_PARAMETER;
    *Fault = E;
    // Width is capped before ParseValue allocates that many bytes. An offset beyond its limit is
    // also caught here, so it is reported at the '&' of WIDTH.
    if (!Field(S, E, u"&WIDTH=", &A, &E) || !ParseNumber(S.substr(A, E - A), &B.Width) || B.Width == 0 ||
        B.Width > kMaxConfigWidth || B.Offset > kMaxConfigOffset)
      return EFI_INVALID_PARAMETER;
    B.WidthEnd = E;
    if (WithValues) {
      *Fault = E;
      if (!Field(S, E, u"&VALUE=", &A, &E) || !ParseValue(S.substr(A, E - A), B.Width, &B.Value))
        return EFI_INVALID_PARAMETER;
    }
    Pos = E;
    Out->push_back(std::move(B));
  }
  return EFI_SUCCESS;
}

EFI_STATUS BlockToConfigString(ConfigView Request, const uint8_t *Block, size_t BlockSize, std::u16string *Out,
                               size_t *Fault) {
  std::vector<ConfigBlock> Blocks;
  size_t BodyStart;
  EFI_STATUS Status = ParseConfigBlocks(Request, false, &Blocks, &BodyStart, Fault);
  if (EFI_ERROR(Status)) return Status;
  // The header and the blocks are copied as the caller wrote them, so digit case and leading zeros
  // survive in the response.
  Out->assign(Request.substr(0, BodyStart));
  for (const ConfigBlock &B : Blocks) {
    // The sum cannot wrap, since ParseConfigBlocks caps both terms. On failure Out already holds
    // the blocks before this one.
    if (B.Offset + B.Width > BlockSize) {
      *Fault = B.Start;
      return EFI_DEVICE_ERROR;
    }
    Out->append(Request.substr(B.Start, B.WidthEnd - B.Start));
    Out->append(u"&VALUE=");
    Out->append(ValueToHex(Block + B.Offset, B.Width));
  }
  *Fault = Request.size();
  return EFI_SUCCESS;
}

EFI_STATUS ConfigToBlockBytes(ConfigView Response, uint8_t *Block, size_t *BlockSize, size_t *Fault) {
  std::vector<ConfigBlock> Blocks;
  size_t BodyStart;
  EFI_STATUS Status = ParseConfigBlocks(Response, true, &Blocks, &BodyStart, Fault);
  if (EFI_ERROR(Status)) return Status;
  // The full extent is worked out before the first write, so a buffer that is too small stays
  // untouched.
  uint64_t Needed = 0;
  for (const ConfigBlock &B : Blocks)
    if (B.Offset + B.Width > Needed) Needed = B.Offset + B.Width;
  if (Needed > *BlockSize || (Block == nullptr && Needed > 0)) {
    *BlockSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Blocks are written in string order, so where two overlap the later one wins. Offset 0 width 2
  // and offset 4 width 2 need 6 bytes, and 5 is then returned as the last index.
  for (const ConfigBlock &B : Blocks) std::memcpy(Block + B.Offset, B.Value.data(), B.Width);
  *BlockSize = Needed == 0 ? 0 : Needed - 1;
  *Fault = Response.size();
  return EFI_SUCCESS;
}

EFI_STATUS FindAltConfig(ConfigView Config, const EFI_GUID *Guid, const std::u16string *Name, const uint8_t *Path,
                         size_t PathSize, const uint16_t *AltId, std::u16string *Out) {
  for (auto [Begin, End] : SplitConfigStrings(Config)) {
    ConfigView S = Config.substr(Begin, End - Begin);
    ConfigHeader H;
    size_t Fault;
    // A malformed string ends the search even if a later one would match.
    if (EFI_ERROR(ParseConfigHeader(S, 0, &H, &Fault))) return EFI_INVALID_PARAMETER;
    size_t Body = H.End;
    bool HasAlt = false;
    uint64_t Alt = 0;
    size_t A, E;
    if (Field(S, Body, u"&ALTCFG=", &A, &E)) {
      if (E - A != 4 || !ParseNumber(S.substr(A, 4), &Alt)) return EFI_INVALID_PARAMETER;
      HasAlt = true;
      Body = E;
    }
    if (Guid != nullptr && !(H.Guid == *Guid)) continue;
    if (Name != nullptr && H.Name != *Name) continue;
    if (Path != nullptr && (H.Path.size() != PathSize || std::memcmp(H.Path.data(), Path, PathSize) != 0)) continue;
    if (HasAlt != (AltId != nullptr) || (AltId != nullptr && Alt != *AltId)) continue;
    // Body lies past the ALTCFG pair if there was one, so joining the two parts drops that pair.
    // The first match is taken.
    Out->assign(S.substr(0, H.End));
    Out->append(S.substr(Body));
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS ParseNameValues(ConfigView S, size_t Pos, std::vector<NameValue> *Out, size_t *Fault) {
  Out->clear();
  while (!AtNextConfig(S, Pos)) {
    *Fault = Pos;
    if (S[Pos] != u'&') return EFI_INVALID_PARAMETER;
    size_t NameEnd = Pos + 1;
    while (NameEnd < S.size() && S[NameEnd] != u'&' && S[NameEnd] != u'=') NameEnd++;
    if (NameEnd == Pos + 1) {
      // A response may end with a lone '&'.
      if (NameEnd == S.size()) return EFI_SUCCESS;
      return EFI_INVALID_PARAMETER;
    }
    NameValue Item;
    Item.Name.assign(S.substr(Pos + 1, NameEnd - Pos - 1));
    Pos = NameEnd;
    if (Pos < S.size() && S[Pos] == u'=') {
      size_t End = HexRunEnd(S, Pos + 1);
      // "&name=" without digits is refused, while "&name" with no '=' is a label and keeps
      // HasValue false.
      if (End == Pos + 1 || (End < S.size() && S[End] != u'&')) return EFI_INVALID_PARAMETER;
      Item.Value.assign(S.substr(Pos + 1, End - Pos - 1));
      Item.HasValue = true;
      Pos = End;
    }
    Out->push_back(std::move(Item));
  }
  return EFI_SUCCESS;
}

std::u16string EncodeNameValue(const uint8_t *Data, size_t Size) {
  if (Size <= 8) return ValueToHex(Data, Size);
  std::u16string Out;
  // Characters keep their text order, so leading bytes 41 00 42 00 give "00410042". An odd last
  // byte is not written.
  for (size_t I = 0; I + 1 < Size; I += 2) {
    char16_t C = (char16_t)(Data[I] | (Data[I + 1] << 8));
    for (int Shift = 12; Shift >= 0; Shift -= 4) Out.push_back(kUpper[(C >> Shift) & 15]);
  }
  return Out;
}

bool DecodeNameValue(std::u16string_view Hex, size_t Size, std::vector<uint8_t> *Out) {
  // ParseValue and the loop below take digits unchecked, so a bad one has to be caught first.
  for (char16_t C : Hex)
    if (HexDigit(C) < 0) return false;
  if (Size <= 8) return ParseValue(Hex, Size, Out);
  // Four digits per character; a short last group is left out.
  Out->assign(Size, 0);
  // Both lengths limit the copy: text longer than Size is cut, and shorter text leaves zeros
  // behind it. "0041" becomes bytes 41 00.
  for (size_t I = 0, Byte = 0; I + 4 <= Hex.size() && Byte + 1 < Size; I += 4, Byte += 2) {
    unsigned C = 0;
    for (size_t K = 0; K < 4; K++) C = C << 4 | (unsigned)HexDigit(Hex[I + K]);
    (*Out)[Byte] = (uint8_t)C;
    (*Out)[Byte + 1] = (uint8_t)(C >> 8);
  }
  return true;
}

}  // namespace host::hii

#include "engine/store/NvarStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "NvarStore.h"

namespace {

using Bytes = std::vector<uint8_t>;

const EFI_GUID kA = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const EFI_GUID kB = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

// Reads Name/Guid from an image through the engine's reader; "" when absent.
std::string Lookup(const Bytes &Image, const char16_t *Name, const EFI_GUID &Guid, EFI_STATUS *Status = nullptr) {
  NVAR_STORE Store;
  NvarInitStore(&Store, Image.data(), Image.size(), 0);
  UINTN Size = 0;
  EFI_STATUS S = NvarGetVariable((const CHAR16 *)Name, &Guid, &Size, nullptr, &Store);
  if (Status != nullptr) *Status = S;
  if (S != EFI_BUFFER_TOO_SMALL) return S == EFI_SUCCESS ? "<empty>" : "";
  std::string Data(Size, '\0');
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)Name, &Guid, &Size, Data.data(), &Store), EFI_SUCCESS);
  return Data;
}

nvartool::Variable Var(const std::u16string &Name, const EFI_GUID &Guid, const std::string &Data) {
  nvartool::Variable V;
  V.Name = Name;
  V.Guid = Guid;
  V.Data = Bytes(Data.begin(), Data.end());
  return V;
}

Bytes ToBytes(const std::string &S) { return Bytes(S.begin(), S.end()); }

// A record written by hand: header, then Rest, with the size field set.
Bytes Record(uint8_t Attributes, const Bytes &Rest, uint32_t Next = 0xFFFFFF) {
  Bytes R(10 + Rest.size());
  const uint8_t Head[10] = {'N', 'V', 'A', 'R', 0, 0, (uint8_t)Next, (uint8_t)(Next >> 8), (uint8_t)(Next >> 16),
                            Attributes};
  std::copy(Head, Head + 10, R.begin());
  std::copy(Rest.begin(), Rest.end(), R.begin() + 10);
  R[4] = (uint8_t)R.size();
  R[5] = (uint8_t)(R.size() >> 8);
  return R;
}

TEST(NvarStore, FindsNamesGuidsAndTheLatestVersion) {
  nvartool::StoreBuilder B;
  nvartool::Variable Ascii = Var(u"Setup", kA, "first");
  size_t H = B.Add(Ascii);
  nvartool::Variable Wide = Var(u"Wide", kB, "utf16");
  Wide.Form = nvartool::NameForm::Utf16;
  Wide.GuidInRecord = true;
  B.Add(Wide);
  B.Update(H, ToBytes("second"));
  B.Update(H, ToBytes("third!"), {.Checksum = true});
  Bytes Image = B.Build();

  EXPECT_EQ(Lookup(Image, u"Setup", kA), "third!");  // a chain of two next links
  EXPECT_EQ(Lookup(Image, u"Wide", kB), "utf16");
  EXPECT_EQ(Lookup(Image, u"Setup", kB), "");  // the GUID must match too
  EXPECT_EQ(Lookup(Image, u"Setu", kA), "");   // and the whole name
  EXPECT_EQ(Lookup(Image, u"Setupx", kA), "");
}

TEST(NvarStore, AFirstDataOnlyRecordIsSkipped) {
  nvartool::StoreBuilder B;
  B.Raw(Record(0x88, ToBytes("orphan")));  // valid, data only
  B.Add(Var(u"Fan", kA, "on"));
  Bytes Image = B.Build();
  NVAR_STORE Store;
  NvarInitStore(&Store, Image.data(), Image.size(), 0);
  EXPECT_EQ(Store.First, Image.data() + B.RecordOffset(1));
  EXPECT_EQ(Lookup(Image, u"Fan", kA), "on");
}

TEST(NvarStore, ChecksumsAreCheckedAndABadRecordIsSkipped) {
  nvartool::StoreBuilder B;
  nvartool::Variable Good = Var(u"Good", kA, "ok");
  Good.Options.Checksum = true;
  B.Add(Good);
  nvartool::Variable Bad = Var(u"Bad", kA, "xx");
  Bad.Options.Checksum = true;
  B.Add(Bad);
  B.Add(Var(u"After", kA, "yes"));
  Bytes Image = B.Build();
  EXPECT_EQ(Lookup(Image, u"Bad", kA), "xx");
  Image[B.RecordOffset(1) + 15] ^= 0x01;  // a data byte of "Bad"
  EXPECT_EQ(Lookup(Image, u"Good", kA), "ok");
  EXPECT_EQ(Lookup(Image, u"Bad", kA), "");
  EXPECT_EQ(Lookup(Image, u"After", kA), "yes");
}

// A damaged record between two good ones: which of them can still be found.
struct Damage {
  const char *What;
  Bytes Middle;
  bool AfterFound;
};

class NvarDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(NvarDamage, NeverReadsOutsideTheImage) {
  const Damage &D = GetParam();
  nvartool::StoreBuilder B;
  B.Add(Var(u"Before", kA, "b"));
  B.Raw(D.Middle);
  B.Add(Var(u"After", kA, "a"));
  B.SetFreeSpace(0);
  Bytes Image = B.Build();
  // The image alone, so that any read past it is caught.
  Bytes Exact(Image.begin(), Image.end());
  EXPECT_EQ(Lookup(Exact, u"Before", kA), "b") << D.What;
  EXPECT_EQ(Lookup(Exact, u"After", kA), D.AfterFound ? "a" : "") << D.What;
  EXPECT_EQ(Lookup(Exact, u"Middle", kA), "") << D.What;
}

Bytes MiddleName() { return Bytes{0, 'M', 'i', 'd', 'd', 'l', 'e', 0, 'z'}; }

Bytes WithSize(Bytes R, uint16_t Size) {
  R[4] = (uint8_t)Size;
  R[5] = (uint8_t)(Size >> 8);
  return R;
}

INSTANTIATE_TEST_SUITE_P(
    Records, NvarDamage,
    ::testing::Values(
        Damage{"bad signature, stepped over by its size",
               [] {
                 Bytes R = Record(0x82, MiddleName());
                 R[0] = 'X';
                 return R;
               }(),
               true},
        Damage{"next link past the end", Record(0x82, MiddleName(), 0x7FFF), true},
        Damage{"next link inside the record", Record(0x82, MiddleName(), 4), true},
        Damage{"attributes 0xFF", Record(0xFF, MiddleName()), true},
        Damage{"size 0 ends the walk", WithSize(Record(0x82, MiddleName()), 0), false},
        Damage{"size 10 ends the walk", WithSize(Record(0x82, MiddleName()), 10), false},
        Damage{"size past the image ends the walk", WithSize(Record(0x82, MiddleName()), 0x4000), false},
        Damage{"extended header larger than the record", Record(0x92, {0, 'M', 0, 0xFF, 0x7F}), true},
        Damage{"name without terminator", Record(0x82, {0, 'M', 'i', 'd'}), true},
        Damage{"GUID index past the table", Record(0x82, {200, 'M', 'i', 'd', 'd', 'l', 'e', 0}), true}),
    [](const ::testing::TestParamInfo<Damage> &I) { return "case" + std::to_string(I.index); });

// Records by hand after one built variable, whose GUID is index 0 of the table.
Bytes StoreWith(const Bytes &Middle) {
  nvartool::StoreBuilder B;
  B.Add(Var(u"First", kA, "f"));
  B.Raw(Middle);
  return B.Build();
}

// An extended header holds at least its own size field; a smaller one would
// leave part of that field to be read as data.
TEST(NvarStore, TheExtendedHeaderHoldsAtLeastItsSize) {
  struct Case {
    uint8_t ExtSize;
    std::string Want;
  } Cases[] = {{2, "data"}, {1, ""}, {0, ""}};
  for (const Case &C : Cases) {
    Bytes Image = StoreWith(Record(0x92, {0, 'M', 'i', 'd', 0, 'd', 'a', 't', 'a', C.ExtSize, 0}));
    EXPECT_EQ(Lookup(Image, u"Mid", kA), C.Want) << (int)C.ExtSize;
  }
}

// The name ends before the data area does: a terminator that only the
// extended header supplies leaves the record without a name.
TEST(NvarStore, ANameMustEndBeforeTheExtendedHeader) {
  struct Case {
    const char *What;
    Bytes Middle;
    bool Found;
  } Cases[] = {
      {"ASCII name ending at the data end", Record(0x92, {0, 'M', 'i', 'd', 0, 2, 0}), true},
      {"ASCII terminator in the extended header", Record(0x92, {0, 'M', 'i', 'd', 0, 3, 0}), false},
      {"UTF-16 name ending at the data end", Record(0x90, {0, 'M', 0, 0, 0, 2, 0}), true},
      {"UTF-16 terminator across the extended header", Record(0x90, {0, 'M', 0, 0, 0, 3, 0}), false},
  };
  for (const Case &C : Cases) {
    Bytes Image = StoreWith(C.Middle);
    NVAR_STORE Store;
    NvarInitStore(&Store, Image.data(), Image.size(), 0);
    const UINT8 *Found = NvarFind((const CHAR16 *)(C.Middle[9] & 0x02 ? u"Mid" : u"M"), &kA, nullptr, &Store);
    EXPECT_EQ(Found != nullptr, C.Found) << C.What;
    if (Found == nullptr) continue;
    UINTN Size = 99;
    EXPECT_NE(NvarGetData(Found, 0, &Size, &Store), nullptr) << C.What;
    EXPECT_EQ(Size, 0u) << C.What;
  }
}

// A record lies wholly inside the image, its extended header inside the
// record's data area: each at the exact fit and one past it, with the bytes
// past the image still in memory.
TEST(NvarStore, RecordsAndExtendedHeadersFitWhatHoldsThem) {
  Bytes R = Record(0x82, {0, 'M', 0, 'x'});
  Bytes Memory = R;
  Memory.resize(R.size() + 32, 0);
  for (size_t Cut : {0, 1}) {
    NVAR_STORE Store;
    NvarInitStore(&Store, Memory.data(), R.size() - Cut, 0);
    EXPECT_EQ(NvarIsValid(Memory.data(), &Store), Cut == 0) << Cut;
  }
  // The extended header takes the whole data area (valid) or a byte more.
  for (size_t Past : {0, 1}) {
    Bytes Ext = Record(0x92, {0, 'M', 0, 0, 0});
    uint16_t Size = (uint16_t)(Ext.size() - 10 + Past);
    Ext[Ext.size() - 2] = (uint8_t)Size;
    Ext[Ext.size() - 1] = (uint8_t)(Size >> 8);
    NVAR_STORE Store;
    NvarInitStore(&Store, Ext.data(), Ext.size(), 0);
    EXPECT_EQ(NvarIsValid(Ext.data(), &Store), Past == 0) << Past;
  }
}

// A GUID index reaches no further back than the image's first byte: the GUID
// 16 bytes before the image is never taken for the one asked for.
TEST(NvarStore, GuidIndicesStayInsideTheImage) {
  const EFI_GUID kBefore = kB;
  Bytes R = Record(0x82, {0, 'M', 0});
  for (uint8_t Index : {1, 2}) {
    // An image of two GUIDs' size: index 1 reaches its start (the record's own
    // bytes), index 2 one GUID before it.
    Bytes Memory(16, 0);
    memcpy(Memory.data(), &kBefore, 16);
    Bytes Image = R;
    Image[10] = Index;
    Image.resize(32, 0xFF);
    Memory.insert(Memory.end(), Image.begin(), Image.end());
    const UINT8 *Start = Memory.data() + 16;
    NVAR_STORE Store;
    NvarInitStore(&Store, Start, Image.size(), 0);
    EFI_GUID AtStart;
    memcpy(&AtStart, Start, 16);
    EXPECT_EQ(NvarMatch(Start, (const CHAR16 *)u"M", &AtStart, nullptr, &Store), Index == 1) << (int)Index;
    EXPECT_FALSE(NvarMatch(Start, (const CHAR16 *)u"M", &kBefore, nullptr, &Store)) << (int)Index;
  }
}

TEST(NvarStore, GetVariableChecksItsArguments) {
  nvartool::StoreBuilder B;
  B.Add(Var(u"Fan", kA, "1234"));
  Bytes Image = B.Build();
  NVAR_STORE Store;
  NvarInitStore(&Store, Image.data(), Image.size(), 0);
  char Buffer[8] = {};
  UINTN Size = 4;
  EXPECT_EQ(NvarGetVariable(nullptr, &kA, &Size, Buffer, &Store), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)u"Fan", nullptr, &Size, Buffer, &Store), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)u"Fan", &kA, nullptr, Buffer, &Store), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)u"Fan", &kA, &Size, nullptr, &Store), EFI_INVALID_PARAMETER);
  Size = 3;
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)u"Fan", &kA, &Size, Buffer, &Store), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 4u);
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)u"Fan", &kA, &Size, Buffer, &Store), EFI_SUCCESS);
  EXPECT_STREQ(Buffer, "1234");
  EXPECT_EQ(NvarGetVariable((const CHAR16 *)u"Fun", &kA, &Size, Buffer, &Store), EFI_NOT_FOUND);
}

TEST(NvarStore, ImagesWithoutRecordsAreEmpty) {
  for (size_t Size : {0, 5, 16, 64}) {
    Bytes Image(Size, 0xFF);
    NVAR_STORE Store;
    NvarInitStore(&Store, Image.empty() ? nullptr : Image.data(), Size, 0);
    EXPECT_EQ(NvarFirstValid(&Store), nullptr) << Size;
    EXPECT_EQ(Lookup(Image, u"Fan", kA), "") << Size;
  }
  // A first offset past the image.
  Bytes Image = Record(0x82, {0, 'F', 0, 'x'});
  NVAR_STORE Store;
  NvarInitStore(&Store, Image.data(), Image.size(), Image.size() + 10);
  EXPECT_EQ(NvarFirstValid(&Store), nullptr);
}

}  // namespace

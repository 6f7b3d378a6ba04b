#include "NvarStore.h"

#include <gtest/gtest.h>

#include <cstring>

#include "NvarReader.h"

namespace nvartool {
namespace {

constexpr EFI_GUID kA = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
constexpr EFI_GUID kB = {0xA1A2A3A4, 0xB1B2, 0xC1C2, {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8}};

Bytes GuidBytes(const EFI_GUID &G) {
  Bytes B(16);
  std::memcpy(B.data(), &G, 16);
  return B;
}

Variable V(const std::u16string &Name, const EFI_GUID &G, const Bytes &Data, NameForm Form = NameForm::Auto,
           bool GuidInRecord = false) {
  Variable Out;
  Out.Name = Name;
  Out.Guid = G;
  Out.Data = Data;
  Out.Form = Form;
  Out.GuidInRecord = GuidInRecord;
  return Out;
}

Bytes Slice(const Bytes &B, size_t At, size_t Len) { return Bytes(B.begin() + (long)At, B.begin() + (long)(At + Len)); }

uint8_t SummedBytes(const Bytes &Record) {
  uint8_t Sum = (uint8_t)(Record[9] + Record[4] + Record[5]);
  for (size_t I = 10; I < Record.size(); I++) Sum = (uint8_t)(Sum + Record[I]);
  return Sum;
}

Bytes Get(const Bytes &Image, const std::u16string &Name, const EFI_GUID &G, EFI_STATUS *Status = nullptr) {
  nvartest::NvarReader R(Image.data(), Image.size());
  uint8_t Buffer[256];
  size_t Size = sizeof Buffer;
  EFI_STATUS S = R.GetVariable(Name, G, &Size, Buffer);
  if (Status) *Status = S;
  return S == EFI_SUCCESS ? Bytes(Buffer, Buffer + Size) : Bytes{};
}

TEST(NvarStoreTest, AsciiRecordWithGuidIndexAndTheTable) {
  StoreBuilder B;
  B.Add(V(u"Ab", kA, {1, 2}));
  Bytes Image = B.Build();
  Bytes Expected = {'N', 'V', 'A', 'R', 16, 0, 0xFF, 0xFF, 0xFF, kNvarValid | kNvarAsciiName, 0, 'A', 'b', 0, 1, 2};
  Expected.insert(Expected.end(), 16, 0xFF);  // free space
  Bytes G = GuidBytes(kA);
  Expected.insert(Expected.end(), G.begin(), G.end());
  EXPECT_EQ(Image, Expected);
}

TEST(NvarStoreTest, Utf16NameAndGuidInTheRecord) {
  StoreBuilder B;
  B.SetFreeSpace(0);
  B.Add(V(u"\u00E9t", kB, {7}, NameForm::Auto, true));
  Bytes Image = B.Build();
  Bytes Expected = {'N', 'V', 'A', 'R', 33, 0, 0xFF, 0xFF, 0xFF, kNvarValid | kNvarGuidInRecord};
  Bytes G = GuidBytes(kB);
  Expected.insert(Expected.end(), G.begin(), G.end());
  Expected.insert(Expected.end(), {0xE9, 0, 't', 0, 0, 0, 7});
  EXPECT_EQ(Image, Expected);  // no table: the only GUID is in its record
}

TEST(NvarStoreTest, NameFormsCanBeForced) {
  StoreBuilder B;
  B.SetFreeSpace(0);
  B.Add(V(u"x", kA, {}, NameForm::Utf16));
  B.Add(V(u"\u00E9", kA, {}, NameForm::Ascii));
  Bytes Image = B.Build();
  EXPECT_EQ(Slice(Image, 0, 15), (Bytes{'N', 'V', 'A', 'R', 15, 0, 0xFF, 0xFF, 0xFF, kNvarValid, 0, 'x', 0, 0, 0}));
  size_t Second = B.RecordOffset(1);
  EXPECT_EQ(Second, 15u);
  EXPECT_EQ(Image[Second + 9], kNvarValid | kNvarAsciiName);
  EXPECT_EQ(Slice(Image, Second + 11, 2), (Bytes{0xE9, 0}));
}

TEST(NvarStoreTest, ChecksummedRecordSumsToZero) {
  StoreBuilder B;
  B.SetFreeSpace(0);
  Variable Var = V(u"Setup", kA, {0x10, 0x20, 0x30});
  Var.Options.Checksum = true;
  B.Add(Var);
  Bytes Image = B.Build();
  Bytes Record = Slice(Image, 0, Image[4]);
  ASSERT_EQ(Record.size(), 10u + 1 + 6 + 3 + 4);
  EXPECT_EQ(Record[9], kNvarValid | kNvarAsciiName | kNvarExtHeader);
  EXPECT_EQ(Record[Record.size() - 4], kNvarExtChecksum);
  EXPECT_EQ(Slice(Record, Record.size() - 2, 2), (Bytes{4, 0}));
  EXPECT_EQ(SummedBytes(Record), 0);
  EXPECT_EQ(Get(Image, u"Setup", kA), (Bytes{0x10, 0x20, 0x30}));  // the extended header is not data

  Bytes Broken = Image;
  Broken[18] ^= 0x01;  // a data byte
  EFI_STATUS S;
  Get(Broken, u"Setup", kA, &S);
  EXPECT_EQ(S, EFI_NOT_FOUND);
}

TEST(NvarStoreTest, ExtendedHeaderWithoutChecksum) {
  StoreBuilder B;
  B.SetFreeSpace(0);
  Variable Var = V(u"V", kA, {5});
  Var.Options.ExtHeader = true;
  B.Add(Var);
  Bytes Image = B.Build();
  EXPECT_EQ(Image, (Bytes{'N', 'V', 'A', 'R', 17, 0, 0xFF, 0xFF, 0xFF, kNvarValid | kNvarAsciiName | kNvarExtHeader, 0,
                          'V', 0, 5, 0, 3, 0, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC,
                          0xDD, 0xEE, 0xFF, 0x00}));
  EXPECT_EQ(Get(Image, u"V", kA), (Bytes{5}));
}

TEST(NvarStoreTest, UpdatesAreDataOnlyRecordsChainedByNext) {
  StoreBuilder B;
  size_t H = B.Add(V(u"Setup", kA, {1, 1}));
  B.Add(V(u"Other", kA, {9}));
  RecordOptions Checked;
  Checked.Checksum = true;
  B.Update(H, {2, 2}, Checked);
  B.Update(H, {3, 3, 3});
  Bytes Image = B.Build();
  size_t R0 = B.RecordOffset(0), R2 = B.RecordOffset(2), R3 = B.RecordOffset(3);
  EXPECT_EQ(R0, 0u);
  auto Next = [&](size_t At) { return (uint32_t)(Image[At + 6] | (Image[At + 7] << 8) | (Image[At + 8] << 16)); };
  EXPECT_EQ(Next(R0), R2 - R0);
  EXPECT_EQ(Next(R2), R3 - R2);
  EXPECT_EQ(Next(R3), kNvarNoNext);
  EXPECT_EQ(Next(B.RecordOffset(1)), kNvarNoNext);
  // A data-only record: header, data, extended header; the name and GUID bits
  // of the first version are kept.
  EXPECT_EQ(Image[R2 + 9], kNvarValid | kNvarDataOnly | kNvarExtHeader | kNvarAsciiName);
  EXPECT_EQ(Slice(Image, R2 + 10, 2), (Bytes{2, 2}));
  EXPECT_EQ(Image[R2 + 4], 10 + 2 + 4);
  EXPECT_EQ(SummedBytes(Slice(Image, R2, Image[R2 + 4])), 0);
  EXPECT_EQ(Slice(Image, R3, 13), (Bytes{'N', 'V', 'A', 'R', 13, 0, 0xFF, 0xFF, 0xFF,
                                          kNvarValid | kNvarDataOnly | kNvarAsciiName, 3, 3, 3}));
  EXPECT_EQ(Get(Image, u"Setup", kA), (Bytes{3, 3, 3}));  // the third version
  EXPECT_EQ(Get(Image, u"Other", kA), (Bytes{9}));
}

TEST(NvarStoreTest, GuidIndexZeroIsTheLastSixteenBytes) {
  StoreBuilder B;
  B.SetFreeSpace(0);
  B.Add(V(u"a", kA, {}));
  B.Add(V(u"b", kB, {}));
  B.Add(V(u"c", kA, {}));
  Bytes Image = B.Build();
  EXPECT_EQ(Image[10], 0);
  EXPECT_EQ(Image[B.RecordOffset(1) + 10], 1);
  EXPECT_EQ(Image[B.RecordOffset(2) + 10], 0);
  EXPECT_EQ(Slice(Image, Image.size() - 16, 16), GuidBytes(kA));
  EXPECT_EQ(Slice(Image, Image.size() - 32, 16), GuidBytes(kB));
  EXPECT_EQ(Image.size(), B.RecordOffset(3) + 32);
}

TEST(NvarStoreTest, RecordOptionsSetTheirAttributeBits) {
  StoreBuilder B;
  Variable Var = V(u"v", kA, {1});
  Var.Options.Valid = false;
  Var.Options.ExtraAttributes = 0x01;
  B.Add(Var);
  Bytes Image = B.Build();
  EXPECT_EQ(Image[9], kNvarAsciiName | 0x01);
  EFI_STATUS S;
  Get(Image, u"v", kA, &S);
  EXPECT_EQ(S, EFI_NOT_FOUND);  // a record without the valid bit is skipped
}

TEST(NvarStoreTest, ImageSizePadsWithFreeSpace) {
  StoreBuilder B;
  B.Add(V(u"v", kA, {1}));
  B.SetImageSize(64);
  Bytes Image = B.Build();
  ASSERT_EQ(Image.size(), 64u);
  EXPECT_EQ(Slice(Image, 14, 34), Bytes(34, 0xFF));
  EXPECT_EQ(Slice(Image, 48, 16), GuidBytes(kA));
  B.SetImageSize(29);
  EXPECT_THROW(B.Build(), Error);
  B.SetImageSize(30);
  EXPECT_EQ(B.Build().size(), 30u);
}

TEST(NvarStoreTest, AnEmptyStoreIsFreeSpace) {
  StoreBuilder B;
  EXPECT_EQ(B.Build(), Bytes(16, 0xFF));
}

TEST(NvarStoreTest, RefusesWhatTheFormatCannotHold) {
  StoreBuilder B;
  EXPECT_THROW(B.Add(V(u"", kA, {})), Error);
  EXPECT_THROW(B.Add(V(std::u16string(u"a\0b", 3), kA, {})), Error);
  EXPECT_THROW(B.Add(V(u"\u4E2D", kA, {}, NameForm::Ascii)), Error);
  EXPECT_THROW(B.Update(0, {1}), Error);

  StoreBuilder Big;
  Big.Add(V(u"v", kA, Bytes(0xFFFE - 13)));  // 10 + 1 + 2 + data = 0xFFFE
  EXPECT_EQ(Big.Build().size(), 0xFFFEu + 16 + 16);  // the record, free space, the table
  EXPECT_THROW(Big.Add(V(u"w", kA, Bytes(0xFFFE - 12))), Error);
  Variable Checked = V(u"w", kA, Bytes(0xFFFE - 13 - 4 + 1));  // the checksum's 4 bytes tip it over
  Checked.Options.Checksum = true;
  EXPECT_THROW(Big.Add(Checked), Error);
  EXPECT_THROW(Big.Update(0, Bytes(0xFFFE - 9)), Error);
  Big.Update(0, Bytes(0xFFFE - 10));

  StoreBuilder Many;
  for (uint32_t I = 0; I < 257; I++) {
    EFI_GUID G = kA;
    G.Data1 = I;
    Many.Add(V(u"v", G, {}));
  }
  EXPECT_THROW(Many.Build(), Error);
}

TEST(NvarStoreTest, RefusesALinkBeyond24Bits) {
  StoreBuilder B;
  size_t H = B.Add(V(u"v", kA, {1}));
  B.Raw(Bytes(0xFFFFFF - 12, 0));  // the update would start at 0xFFFFFF
  B.Update(H, {2});
  EXPECT_THROW(B.Build(), Error);
}

}  // namespace
}  // namespace nvartool

// Stores built by the tool read back through a reader that follows the store
// format's walk, including the corrupt and unusual records the defaults
// reader has to step over.
#include <gtest/gtest.h>

#include "NvarReader.h"
#include "NvarStore.h"
#include "SetupGuids.h"
#include "efi/Guids.h"

namespace nvartool {
namespace {

constexpr EFI_GUID kSetup = SETUP_VARIABLE_GUID;
constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;

Variable Var(const std::u16string &Name, const EFI_GUID &G, const Bytes &Data) {
  Variable V;
  V.Name = Name;
  V.Guid = G;
  V.Data = Data;
  return V;
}

struct Found {
  EFI_STATUS Status;
  Bytes Data;
};

Found Get(const Bytes &Image, const std::u16string &Name, const EFI_GUID &G) {
  nvartest::NvarReader R(Image.data(), Image.size());
  Bytes Buffer(70000);
  size_t Size = Buffer.size();
  EFI_STATUS S = R.GetVariable(Name, G, &Size, Buffer.data());
  Buffer.resize(S == EFI_SUCCESS ? Size : 0);
  return {S, Buffer};
}

// A data-only record as a store writer leaves it (no variable of its own).
Bytes DataOnlyRecord(const Bytes &Data) {
  Bytes R = {'N', 'V', 'A', 'R', (uint8_t)(10 + Data.size()), 0, 0xFF, 0xFF, 0xFF, kNvarValid | kNvarDataOnly};
  for (uint8_t D : Data) R.push_back(D);
  return R;
}

TEST(NvarRoundTripTest, EveryVariableReadsBackWithItsData) {
  StoreBuilder B;
  B.Add(Var(u"Setup", kSetup, Bytes(300, 0x5A)));
  Variable Utf = Var(u"Boot\u00C9tat", kGlobal, {1, 2, 3});
  Utf.GuidInRecord = true;
  Utf.Options.Checksum = true;
  B.Add(Utf);
  Variable Forced = Var(u"Lang", kGlobal, {'e', 'n'});
  Forced.Form = NameForm::Utf16;
  B.Add(Forced);
  B.Add(Var(u"Empty", kSetup, {}));
  Bytes Image = B.Build();

  EXPECT_EQ(Get(Image, u"Setup", kSetup).Data, Bytes(300, 0x5A));
  EXPECT_EQ(Get(Image, u"Boot\u00C9tat", kGlobal).Data, (Bytes{1, 2, 3}));
  EXPECT_EQ(Get(Image, u"Lang", kGlobal).Data, (Bytes{'e', 'n'}));
  Found E = Get(Image, u"Empty", kSetup);
  EXPECT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_TRUE(E.Data.empty());
  EXPECT_EQ(Get(Image, u"Setup", kGlobal).Status, EFI_NOT_FOUND);  // same name, other GUID
  EXPECT_EQ(Get(Image, u"setup", kSetup).Status, EFI_NOT_FOUND);   // names compare exactly
  EXPECT_EQ(Get(Image, u"Setu", kSetup).Status, EFI_NOT_FOUND);
  EXPECT_EQ(Get(Image, u"SetupX", kSetup).Status, EFI_NOT_FOUND);

  nvartest::NvarReader R(Image.data(), Image.size());
  uint8_t Small[10];
  size_t Size = sizeof Small;
  EXPECT_EQ(R.GetVariable(u"Setup", kSetup, &Size, Small), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 300u);
}

TEST(NvarRoundTripTest, AVariableWrittenThreeTimesGivesItsThirdVersion) {
  StoreBuilder B;
  size_t H = B.Add(Var(u"Setup", kSetup, {1}));
  B.Add(Var(u"Other", kSetup, {7}));
  B.Update(H, {2, 2});
  B.Add(Var(u"Third", kSetup, {8}));
  RecordOptions Checked;
  Checked.Checksum = true;
  B.Update(H, {3, 3, 3}, Checked);
  Bytes Image = B.Build();
  EXPECT_EQ(Get(Image, u"Setup", kSetup).Data, (Bytes{3, 3, 3}));
  EXPECT_EQ(Get(Image, u"Other", kSetup).Data, (Bytes{7}));
  EXPECT_EQ(Get(Image, u"Third", kSetup).Data, (Bytes{8}));
}

TEST(NvarRoundTripTest, AWalkStartsPastALeadingDataOnlyRecord) {
  StoreBuilder B;
  B.Raw(DataOnlyRecord({9, 9, 9}));
  B.Add(Var(u"Setup", kSetup, {4}));
  Bytes Image = B.Build();
  nvartest::NvarReader R(Image.data(), Image.size());
  ASSERT_NE(R.FirstValid(), nullptr);
  EXPECT_EQ(R.FirstValid() - Image.data(), 13);
  EXPECT_EQ(Get(Image, u"Setup", kSetup).Data, (Bytes{4}));
}

TEST(NvarRoundTripTest, ADeletedVersionIsSkippedAndTheNewOneFound) {
  StoreBuilder B;
  Variable Old = Var(u"Setup", kSetup, {1});
  Old.Options.Valid = false;
  B.Add(Old);
  B.Add(Var(u"Setup", kSetup, {2}));
  Bytes Image = B.Build();
  EXPECT_EQ(Get(Image, u"Setup", kSetup).Data, (Bytes{2}));
}

TEST(NvarRoundTripTest, CorruptRecordsAreSteppedOverAsFarAsTheirSizeAllows) {
  // A record with a broken signature but a sane size: the walk steps over it.
  StoreBuilder Skip;
  Skip.Add(Var(u"A", kSetup, {1}));
  Skip.Raw({'N', 'V', 'X', 'R', 12, 0, 0xFF, 0xFF, 0xFF, 0x82, 0, 0});
  Skip.Add(Var(u"B", kSetup, {2}));
  Bytes Image = Skip.Build();
  EXPECT_EQ(Get(Image, u"B", kSetup).Data, (Bytes{2}));

  // A checksum that does not add up makes the record corrupt, not the walk.
  StoreBuilder Sum;
  Sum.Add(Var(u"First", kSetup, {0}));
  Variable Bad = Var(u"A", kSetup, {1, 2});
  Bad.Options.Checksum = true;
  Sum.Add(Bad);
  Sum.Add(Var(u"B", kSetup, {3}));
  Image = Sum.Build();
  Image[Sum.RecordOffset(1) + 13] ^= 0xFF;  // a data byte of A
  EXPECT_EQ(Get(Image, u"A", kSetup).Status, EFI_NOT_FOUND);
  EXPECT_EQ(Get(Image, u"B", kSetup).Data, (Bytes{3}));

  // A corrupt first record leaves the walk nowhere to start: the store is empty.
  Image[0] = 'X';
  EXPECT_EQ(Get(Image, u"B", kSetup).Status, EFI_NOT_FOUND);

  // A size field of 0 or 0xFFFF ends the walk: later variables have no default.
  for (Bytes Size : {Bytes{0, 0}, Bytes{0xFF, 0xFF}, Bytes{0xF0, 0x7F}}) {
    StoreBuilder End;
    End.Add(Var(u"A", kSetup, {1}));
    End.Raw({'N', 'V', 'X', 'R', Size[0], Size[1], 0xFF, 0xFF, 0xFF, 0x82, 0, 0});
    End.Add(Var(u"B", kSetup, {2}));
    Image = End.Build();
    EXPECT_EQ(Get(Image, u"A", kSetup).Data, (Bytes{1}));
    EXPECT_EQ(Get(Image, u"B", kSetup).Status, EFI_NOT_FOUND);
  }
}

TEST(NvarRoundTripTest, ABrokenLinkLeavesTheLastWellFormedVersion) {
  StoreBuilder B;
  size_t H = B.Add(Var(u"Setup", kSetup, {1}));
  B.Update(H, {2});
  B.Update(H, {3});
  Bytes Image = B.Build();
  size_t Third = B.RecordOffset(2);
  Image[Third] = 'X';  // the third version is no longer a record
  EXPECT_EQ(Get(Image, u"Setup", kSetup).Data, (Bytes{2}));
}

TEST(NvarRoundTripTest, FreeSpaceEndsTheWalkBeforeTheGuidTable) {
  StoreBuilder B;
  B.SetImageSize(4096);
  for (int I = 0; I < 20; I++) B.Add(Var(u"V" + std::u16string(1, (char16_t)('A' + I)), kSetup, Bytes(I + 1, (uint8_t)I)));
  Bytes Image = B.Build();
  ASSERT_EQ(Image.size(), 4096u);
  for (int I = 0; I < 20; I++)
    EXPECT_EQ(Get(Image, u"V" + std::u16string(1, (char16_t)('A' + I)), kSetup).Data, Bytes(I + 1, (uint8_t)I));
  nvartest::NvarReader R(Image.data(), Image.size());
  size_t Count = 0;
  for (const uint8_t *P = R.FirstValid(); P != nullptr; P = R.NextValid(P)) Count++;
  EXPECT_EQ(Count, 20u);
}

}  // namespace
}  // namespace nvartool

#include "engine/ifr/IfrWalk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/forms/Questions.h"

namespace {

// An opcode of Length bytes whose own bytes count up from 0x11 and whose
// buffer runs on with 0xAA, so a read past the length shows.
std::vector<uint8_t> Opcode(uint8_t Op, uint8_t Length) {
  std::vector<uint8_t> B(64, 0xAA);
  B[0] = Op;
  B[1] = Length;
  for (uint8_t I = 2; I < Length; I++) B[I] = (uint8_t)(0x11 + I);
  return B;
}

uint64_t Expected(const std::vector<uint8_t> &B, size_t Offset, size_t Size) {
  uint64_t V = 0;
  std::memcpy(&V, B.data() + Offset, Size);
  return V;
}

// Each field read at the exact fit of a short opcode and one byte short of it.
TEST(IfrFieldTest, AFieldIsReadOnlyWhenItLiesWhollyInsideTheOpcode) {
  struct Case {
    const char *Name;
    uint8_t Op;
    size_t Offset, Size;  // where the field is, as the read below finds it
    uint64_t (*Read)(const uint8_t *);
    bool (*Has)(const uint8_t *);
  } Cases[] = {
      {"ONE_OF flags", EFI_IFR_ONE_OF_OP, 13, 1,
       [](const uint8_t *O) -> uint64_t { return IFR_FIELD(O, EFI_IFR_ONE_OF, Flags); },
       [](const uint8_t *O) -> bool { return IFR_HAS_FIELD(O, EFI_IFR_ONE_OF, Flags); }},
      {"question id", EFI_IFR_CHECKBOX_OP, 6, 2,
       [](const uint8_t *O) -> uint64_t { return IFR_FIELD(O, IFR_QUESTION_HEAD, Question.QuestionId); },
       [](const uint8_t *O) -> bool { return IFR_HAS_FIELD(O, IFR_QUESTION_HEAD, Question.QuestionId); }},
      {"REF2 question", EFI_IFR_REF_OP, 15, 2,
       [](const uint8_t *O) -> uint64_t { return IFR_FIELD(O, EFI_IFR_REF2, QuestionId); },
       [](const uint8_t *O) -> bool { return IFR_HAS_FIELD(O, EFI_IFR_REF2, QuestionId); }},
      {"UINT32 value", EFI_IFR_UINT32_OP, 2, 4,
       [](const uint8_t *O) -> uint64_t { return IFR_FIELD(O, EFI_IFR_UINT32, Value); },
       [](const uint8_t *O) -> bool { return IFR_HAS_FIELD(O, EFI_IFR_UINT32, Value); }},
      {"UINT64 value", EFI_IFR_UINT64_OP, 2, 8,
       [](const uint8_t *O) -> uint64_t { return IFR_FIELD(O, EFI_IFR_UINT64, Value); },
       [](const uint8_t *O) -> bool { return IFR_HAS_FIELD(O, EFI_IFR_UINT64, Value); }},
      {"VARSTORE_EFI attributes", EFI_IFR_VARSTORE_EFI_OP, 20, 4,
       [](const uint8_t *O) -> uint64_t { return IFR_FIELD(O, EFI_IFR_VARSTORE_EFI, Attributes); },
       [](const uint8_t *O) -> bool { return IFR_HAS_FIELD(O, EFI_IFR_VARSTORE_EFI, Attributes); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    uint8_t Fit = (uint8_t)(C.Offset + C.Size);
    std::vector<uint8_t> Inside = Opcode(C.Op, Fit);
    EXPECT_TRUE(C.Has(Inside.data()));
    EXPECT_EQ(C.Read(Inside.data()), Expected(Inside, C.Offset, C.Size));
    std::vector<uint8_t> Short = Opcode(C.Op, (uint8_t)(Fit - 1));
    EXPECT_FALSE(C.Has(Short.data()));
    EXPECT_EQ(C.Read(Short.data()), 0u);
  }
}

TEST(IfrFieldTest, AFieldAddressIsGivenOnlyWhenTheWholeFieldIsInside) {
  // REFRESH_ID's event group: 16 bytes from offset 2.
  std::vector<uint8_t> Inside = Opcode(EFI_IFR_REFRESH_ID_OP, 18);
  const EFI_GUID *Group = IFR_FIELD_PTR(Inside.data(), EFI_IFR_REFRESH_ID, RefreshEventGroupId);
  EXPECT_EQ((const uint8_t *)Group, Inside.data() + 2);
  std::vector<uint8_t> Short = Opcode(EFI_IFR_REFRESH_ID_OP, 17);
  EXPECT_EQ(IFR_FIELD_PTR(Short.data(), EFI_IFR_REFRESH_ID, RefreshEventGroupId), nullptr);
  EXPECT_EQ(IFR_FIELD_PTR(nullptr, EFI_IFR_REFRESH_ID, RefreshEventGroupId), nullptr);
}

// The question accessors read through the check: a field cut by the opcode's
// length reads as 0, whatever follows the opcode.
TEST(IfrFieldTest, QuestionAccessorsSeeNoFieldPastAShortOpcode) {
  struct Case {
    const char *Name;
    uint8_t Op;
    size_t Offset, Size;
    uint64_t (*Read)(const uint8_t *);
  } Cases[] = {
      {"password maximum", EFI_IFR_PASSWORD_OP, 15, 2, [](const uint8_t *O) -> uint64_t { return IfrGetMaximum(O); }},
      {"string maximum", EFI_IFR_STRING_OP, 14, 1, [](const uint8_t *O) -> uint64_t { return IfrGetMaximum(O); }},
      {"form title", EFI_IFR_FORM_OP, 4, 2, [](const uint8_t *O) -> uint64_t { return IfrGetTitleId(O); }},
      {"formset title", EFI_IFR_FORM_SET_OP, 18, 2, [](const uint8_t *O) -> uint64_t { return IfrGetTitleId(O); }},
      {"question id", EFI_IFR_NUMERIC_OP, 6, 2, [](const uint8_t *O) -> uint64_t { return IfrGetQuestionId(O); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    uint8_t Fit = (uint8_t)(C.Offset + C.Size);
    std::vector<uint8_t> Inside = Opcode(C.Op, Fit);
    EXPECT_EQ(C.Read(Inside.data()), Expected(Inside, C.Offset, C.Size));
    std::vector<uint8_t> Short = Opcode(C.Op, (uint8_t)(Fit - 1));
    EXPECT_EQ(C.Read(Short.data()), 0u);
  }
}

}  // namespace

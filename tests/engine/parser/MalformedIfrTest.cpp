// Other drivers' IFR is outside input: malformed forms packages end cleanly,
// with a clear status, never reading past the package (the sanitizer build
// checks the reads) and leaving no scope or map behind.
#include "ParserFixture.h"

namespace parsertest {
namespace {

// A forms package around IFR bytes, whatever they hold.
Bytes Wrap(const Bytes &Ifr) {
  // Leaves room for the 4-byte package header in front of the IFR.
  Bytes P(4 + Ifr.size(), 0);
  std::copy(Ifr.begin(), Ifr.end(), P.begin() + 4);
  P[3] = EFI_HII_PACKAGE_FORMS;
  // The length is 24 bits, low byte first, and includes the header: 8 bytes of IFR give 12. It
  // always matches the real size here, so a case that needs a wrong length changes the bytes
  // afterwards.
  P[0] = (uint8_t)P.size(), P[1] = (uint8_t)(P.size() >> 8), P[2] = (uint8_t)(P.size() >> 16);
  return P;
}

// FORM_SET and FORM opened, then Tail, then whatever closes (Close ends).
Bytes InForm(const Bytes &Tail, bool Close = true) {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.Form(1, 3);
  B.Text(4, 5);
  B.Raw(Tail);
  Bytes Ifr = B.Data();
  // These two ENDs are meant for FORM and FORM_SET. If Tail leaves a scope open, they close that
  // scope first and the outer ones run to the end of the package.
  if (Close) Ifr.insert(Ifr.end(), {EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2});
  return Wrap(Ifr);
}

Bytes FormSetOpcode(uint8_t Length, uint8_t ClassCount) {
  // The low 7 bits of the second byte are the opcode's length and the top bit, 0x80, opens a
  // scope.
  Bytes Op = {EFI_IFR_FORM_SET_OP, (uint8_t)(Length | 0x80)};
  Op.resize(Length, 0);
  memcpy(Op.data() + 2, &kFormsetGuid, 16);
  Op[18] = 1, Op[20] = 2;
  // The class count is at byte 22 and the GUIDs start at 23. A length of 39 therefore has room for
  // exactly one and 23 for none, whatever ClassCount claims.
  if (Length > 22) Op[22] = ClassCount;
  if (Length >= 39) memcpy(Op.data() + 23, &kSetupClass, 16);
  return Op;
}

Bytes Deep(unsigned Levels) {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.Form(1, 3);
  Bytes Ifr = B.Data();
  // Each level is a bare SUPPRESS_IF of two bytes with the scope bit set. FORM_SET and FORM are
  // open as well, so the full depth is Levels + 2, and the loop below writes that many ENDs.
  for (unsigned I = 0; I < Levels; I++) Ifr.insert(Ifr.end(), {EFI_IFR_SUPPRESS_IF_OP, 0x82});
  for (unsigned I = 0; I < Levels + 2; I++) Ifr.insert(Ifr.end(), {EFI_IFR_END_OP, 2});
  return Wrap(Ifr);
}

struct MalformedCase {
  const char *Name;
  Bytes Package;
  EFI_STATUS Status;
  uint32_t Pages;  // page count of the build buffers afterwards
};

std::vector<MalformedCase> Cases() {
  Bytes Short = InForm({});
  // Sets the length to 3, which is less than the 4-byte header that holds it.
  Short[0] = 3, Short[1] = 0, Short[2] = 0;
  // The text claims 0x20, or 32, bytes when 4 are left. No ENDs are added, since they would lie
  // within the claimed length.
  Bytes Tail = InForm({EFI_IFR_TEXT_OP, 0x20, 1, 0}, false);
  Bytes FormSetOpen;
  {
    // Closes the form but not the formset, so the opcodes run out with one scope still open.
    IfrBuilder B;
    B.FormSet(kFormsetGuid, 1, 2);
    B.Form(1, 3).Text(4, 5).End();
    FormSetOpen = Wrap(B.Data());
  }
  // Claims three class GUIDs where one fits. The one present is the setup class, so the formset is
  // still accepted.
  Bytes ClassCount = FormSetOpcode(39, 3);
  ClassCount.insert(ClassCount.end(), {EFI_IFR_FORM_OP, 0x86, 1, 0, 3, 0, EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2});
  // The count says 1, but the opcode ends right after it. No class can match, and the result is
  // the same EFI_ABORTED as for a foreign class.
  Bytes NoClass = FormSetOpcode(23, 1);
  NoClass.insert(NoClass.end(), {EFI_IFR_END_OP, 2});
  // The last END claims one byte more than the package has; the byte is in
  // memory after it all the same.
  Bytes OnePast;
  {
    IfrBuilder B;
    B.FormSet(kFormsetGuid, 1, 2);
    B.Form(1, 3).Text(4, 5);
    B.Raw({EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 3});
    OnePast = Wrap(B.Data());
    // Added after Wrap has written the length, so the package does not count this byte.
    OnePast.push_back(0);
  }
  // A refused package leaves a page count of 1 and an accepted one 2, for the main page and the
  // form. Scopes still open at the end of the package are accepted; an opcode whose length is
  // below 2 or runs past the end is not.
  return {
      {"opcode one byte past the package", OnePast, EFI_VOLUME_CORRUPTED, 1},
      // Read on from its length byte, the rest would parse: FORM of two bytes.
      {"opcode of length 1 before bytes that read on", InForm({EFI_IFR_TEXT_OP, 1, 2}), EFI_VOLUME_CORRUPTED, 1},
      {"scopes nested to the limit", Deep(FORM_PARSER_MAX_DEPTH - 2), EFI_SUCCESS, 2},
      {"scopes nested one past the limit", Deep(FORM_PARSER_MAX_DEPTH - 1), EFI_VOLUME_CORRUPTED, 1},
      {"opcode of length 0", InForm({EFI_IFR_TEXT_OP, 0}), EFI_VOLUME_CORRUPTED, 1},
      {"opcode of length 1", InForm({EFI_IFR_TEXT_OP, 1}), EFI_VOLUME_CORRUPTED, 1},
      {"length past the package", Tail, EFI_VOLUME_CORRUPTED, 1},
      {"header shorter than itself", Short, EFI_VOLUME_CORRUPTED, 1},
      {"no opcodes", Wrap({}), EFI_VOLUME_CORRUPTED, 1},
      {"no FORM_SET first", Wrap({EFI_IFR_FORM_OP, 0x86, 1, 0, 3, 0, EFI_IFR_END_OP, 2}), EFI_VOLUME_CORRUPTED, 1},
      {"scopes nested too deep", Deep(FORM_PARSER_MAX_DEPTH + 10), EFI_VOLUME_CORRUPTED, 1},
      {"deep but within bounds", Deep(FORM_PARSER_MAX_DEPTH - 10), EFI_SUCCESS, 2},
      {"formset never closed", FormSetOpen, EFI_SUCCESS, 2},
      {"form never closed", InForm({EFI_IFR_TEXT_OP, 6, 1, 0, 2, 0}, false), EFI_SUCCESS, 2},
      {"question scope never closed", InForm({EFI_IFR_CHECKBOX_OP, 0x8F, 1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0}, false),
       EFI_SUCCESS, 2},
      {"class-GUID count past the opcode", Wrap(ClassCount), EFI_SUCCESS, 2},
      {"FORM_SET without a class GUID", Wrap(NoClass), EFI_ABORTED, 1},
      {"END past the form", InForm({EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2}), EFI_SUCCESS, 2},
      {"option with a scope of its own",
       InForm({EFI_IFR_ONE_OF_OP, 0x9B, 1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               EFI_IFR_ONE_OF_OPTION_OP, 0x87, 4, 0, 0x10, 0, 1, EFI_IFR_END_OP, 2, EFI_IFR_END_OP, 2}),
       EFI_SUCCESS, 2},
      {"short statements and questions",
       InForm({EFI_IFR_SUBTITLE_OP, 2, EFI_IFR_REF_OP, 3, 1, EFI_IFR_ONE_OF_OP, 2, EFI_IFR_CHECKBOX_OP, 0x82,
               EFI_IFR_DEFAULT_OP, 2, EFI_IFR_REFRESH_ID_OP, 4, 1, 2, EFI_IFR_REFRESH_OP, 2, EFI_IFR_GUID_OP, 3, 0,
               EFI_IFR_VARSTORE_DEVICE_OP, 2, EFI_IFR_END_OP, 2, EFI_IFR_RULE_OP, 2, EFI_IFR_LOCKED_OP, 2}),
       EFI_SUCCESS, 2},
      {"DEFAULT of a buffer with no bytes",
       InForm({EFI_IFR_NUMERIC_OP, 0x92, 1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, EFI_IFR_DEFAULT_OP, 5, 0, 0,
               EFI_IFR_TYPE_BUFFER, EFI_IFR_DEFAULT_OP, 0x85, 0, 0, EFI_IFR_TYPE_OTHER, EFI_IFR_END_OP, 2,
               EFI_IFR_END_OP, 2}),
       EFI_SUCCESS, 2},
      {"DEFAULT cut short at the package end",
       InForm({EFI_IFR_NUMERIC_OP, 0x92, 1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, EFI_IFR_DEFAULT_OP, 4, 0, 0},
              false),
       EFI_SUCCESS, 2},
      {"FORM of two bytes", InForm({EFI_IFR_FORM_OP, 0x82, EFI_IFR_END_OP, 2}), EFI_SUCCESS, 2},
      {"varstores too short", InForm({EFI_IFR_VARSTORE_OP, 4, 1, 2, EFI_IFR_VARSTORE_EFI_OP, 3, 1,
                                      EFI_IFR_VARSTORE_NAME_VALUE_OP, 2}),
       EFI_SUCCESS, 2},
  };
}

class MalformedIfr : public ParserTest {};

TEST_F(MalformedIfr, EndsCleanly) {
  for (const MalformedCase &C : Cases()) {
    SCOPED_TRACE(C.Name);
    // The expected page counts are absolute, so every case has to start from empty tables.
    FreeFormTables();
    EXPECT_EQ(Parse(C.Package), C.Status);
    EXPECT_EQ(PageCount(), C.Pages);
    // Scopes and maps must be gone after success and failure alike, or the next formset would
    // start with leftovers of this one.
    EXPECT_EQ(ScopeDepth(), 0u);
    EXPECT_EQ(gFormParser.VarStoreMap, nullptr);
    EXPECT_EQ(gFormParser.FormHierarchy, nullptr);
    EXPECT_EQ(gFormParser.FormsetCondition, nullptr);
  }
}

TEST_F(MalformedIfr, RefusedFormsetLeavesNothingBehind) {
  // The broken opcode comes after a valid FORM and TEXT, so the parser has already taken in
  // content that must be withdrawn again.
  EXPECT_EQ(Parse(InForm({EFI_IFR_TEXT_OP, 0})), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(Records.back().Handled, 0);
  EXPECT_EQ(Page(0), nullptr);
  EXPECT_EQ(BuildVariableCount(), 0u);
  EXPECT_EQ(gFormTables.Controls.Count(), 0u);
}

// A formset using most of what the parser reads.
Bytes RichFormset() {
  IfrBuilder B;
  B.FormSet(kFormsetGuid, 1, 2);
  B.Class(1).SubClass(2);
  B.VarStore(kStoreGuid, 1, 16, "Setup");
  B.VarStoreEfi(2, kOtherGuid, 7, 4, "Efi");
  B.VarStoreNameValue(3, kOtherGuid);
  B.DefaultStore(5, 0);
  // Opens a condition around form 1 as a whole; the second of the two ENDs after the rule closes
  // it.
  B.SuppressIf().False();
  B.Form(1, 3);
  B.Subtitle(4, 0, 0, Scope::Open).Text(5, 6).End();
  B.OneOf({.Prompt = 7, .Help = 8, .Id = 1, .VarStore = 1, .VarOffset = 0}, EFI_IFR_NUMERIC_SIZE_1)
      .Option(9, EFI_IFR_OPTION_DEFAULT, IfrValue::U8(1))
      .Option(10, 0, IfrValue::U8(2))
      .Default(1, IfrValue::U8(2))
      .End();
  B.Numeric({.Prompt = 11, .Help = 12, .Id = 2, .VarStore = 2, .VarOffset = 1}, EFI_IFR_NUMERIC_SIZE_2, 0, 9, 1,
            Scope::Open)
      .InconsistentIf(13)
      .EqIdVal(2, 3)
      .End()
      .Refresh(1)
      .End();
  B.GrayOutIf().EqIdVal(1, 2).Checkbox({.Prompt = 14, .Help = 15, .Id = 3, .VarStore = 3, .VarOffset = 16}, 1,
                                       Scope::Open);
  // Three scopes meet here: the switch tag lies in the checkbox, and the two ENDs close the
  // checkbox and then GRAY_OUT_IF.
  B.SwitchCheckbox().End().End();
  B.Ref({.Prompt = 16, .Help = 17, .Id = 4}, 2);
  B.Rule(1).True().End();
  B.End();
  B.End();
  B.FormMap(2, {{18, kStandardForm}});
  B.Date({.Prompt = 19, .Help = 20, .Id = 5, .VarStore = 1, .VarOffset = 4}, QF_DATE_STORAGE_TIME);
  // Links back to form 1, which links to form 2, so the sample also contains a cycle of links.
  B.Ref({.Prompt = 21, .Help = 22, .Id = 6}, 1);
  B.ModalTag();
  B.End();
  B.End();
  return B.Package();
}

TEST_F(MalformedIfr, EveryTruncationEndsCleanly) {
  Bytes Full = RichFormset();
  // The whole package has to parse first. Otherwise the cuts below might all stop at the same
  // early error and test little.
  ASSERT_EQ(Parse(Full), EFI_SUCCESS);
  for (size_t Length = 4; Length < Full.size(); Length++) {
    SCOPED_TRACE(Length);
    FreeFormTables();
    Bytes Cut(Full.begin(), Full.begin() + Length);
    // The header is given the shortened length, so each cut is a consistent package that simply
    // ends early, often in the middle of an opcode. Two length bytes are enough for a sample below
    // 64 KB.
    Cut[0] = (uint8_t)Length, Cut[1] = (uint8_t)(Length >> 8), Cut[2] = 0;
    // The status is not checked because it depends on the cut: one that falls between two opcodes
    // can still be accepted.
    Parse(Cut);
    ASSERT_EQ(ScopeDepth(), 0u);
  }
}

TEST_F(MalformedIfr, EveryCorruptedByteEndsCleanly) {
  Bytes Full = RichFormset();
  // On a length byte the masks hit the scope bit, everything, and the length alone. For 0x86 they
  // give 0x06, the same 6 bytes without a scope; 0x79, 121 bytes without a scope; and 0xF9, 121
  // bytes with one.
  const uint8_t Masks[] = {0x80, 0xFF, 0x7F};
  // Starts behind the header, so the package length and type stay true and the damage is always in
  // the IFR.
  for (size_t At = 4; At < Full.size(); At++) {
    for (uint8_t Mask : Masks) {
      SCOPED_TRACE(At);
      FreeFormTables();
      // A fresh copy each time keeps the damage to one byte.
      Bytes Bad = Full;
      Bad[At] ^= Mask;
      Parse(Bad);
      ASSERT_EQ(ScopeDepth(), 0u);
    }
  }
}

}  // namespace
}  // namespace parsertest

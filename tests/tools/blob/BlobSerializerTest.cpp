// The serialiser of parsed tables, over tables built by hand: a forms
// package of known bytes, a page list with the main page and two pages, and
// controls that point into the package the way the parser leaves them.
#include "BlobSerializer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/blob/SetupBlobCheck.h"

namespace {

using blobtool::Bytes;

template <class T>
T At(const Bytes &B, size_t Offset) {
  T V;
  memcpy(&V, B.data() + Offset, sizeof V);
  return V;
}

template <class T>
void Append(Bytes &B, const T &V) {
  const uint8_t *P = (const uint8_t *)&V;
  B.insert(B.end(), P, P + sizeof V);
}

constexpr EFI_GUID kFormset = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
constexpr EFI_GUID kOther = {0x7DAB6E43, 0x9F5C, 0x403B, {0x88, 0xE4, 0xB3, 0xF2, 0xD5, 0xA9, 0x0A, 0x67}};
constexpr uint64_t kHandle = 0x5000;

// An offset table of records laid one after another, offsets relative to the table.
Bytes Table(const std::vector<Bytes> &Records) {
  Bytes B;
  Append(B, (UINT32)Records.size());
  size_t At = OffsetTableSize((UINT32)Records.size());
  for (const Bytes &R : Records) {
    Append(B, (UINT32)At);
    At += R.size();
  }
  for (const Bytes &R : Records) B.insert(B.end(), R.begin(), R.end());
  return B;
}

class Serializer : public ::testing::Test {
 protected:
  Serializer() {
    // A forms package of 120 bytes: header, FORM_SET at 4 with the formset GUID at 6.
    Package.assign(120, 0);
    Package[0] = 120;
    Package[3] = EFI_HII_PACKAGE_FORMS;
    Package[4] = EFI_IFR_FORM_SET_OP;
    memcpy(Package.data() + 6, &kFormset, sizeof kFormset);
  }

  uint64_t Addr(size_t Offset) const { return (uint64_t)(uintptr_t)(Package.data() + Offset); }

  // A control record of the formset with a width-2 default and one entry.
  Bytes Control(uint16_t Type, uint64_t Opcode, uint64_t Condition, uint64_t Handle = kHandle) const {
    CONTROL_INFO C{};
    C.HiiHandle = Handle;
    C.QuestionId = 0x2101;
    C.ControlType = Type;
    C.Flags = CONTROL_FLAG_VALID | CONTROL_FLAG_INTERACTIVE;
    C.DestinationPage = 0xFFFF;
    C.Opcode = Opcode;
    C.Condition = Condition;
    C.ValueWidth = C.DefaultWidth = 2;
    C.DefaultEntryCount = 1;
    Bytes B;
    Append(B, C);
    B.insert(B.end(), {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x33, 0x44});
    return B;
  }

  // Tables: the main page, page 1 (top level, the three controls) and page 2
  // (a child of 1, no controls); two variables; two formset records.
  void Build(std::vector<Bytes> Controls, uint16_t Page2Parent = 1) {
    Pool.clear();
    std::vector<UINT32> Offsets;
    for (Bytes &C : Controls) {
      Offsets.push_back((UINT32)Pool.size());
      C.resize((C.size() + 7) / 8 * 8, 0);
      Pool.insert(Pool.end(), C.begin(), C.end());
    }
    auto Page = [](uint64_t Handle, uint16_t Form, uint16_t Parent, std::vector<UINT32> Controls) {
      PAGE_INFO P{};
      P.HiiHandle = Handle;
      P.FormsetIndex = 1;
      P.FormId = Form;
      P.TitleStringId = 7;
      P.ParentPageIndex = Parent;
      P.ControlCount = (UINT32)Controls.size();
      Bytes B;
      Append(B, P);
      for (UINT32 O : Controls) Append(B, O);
      return B;
    };
    PAGE_INFO Main{};
    Main.TitleStringId = 3;
    Bytes MainBytes;
    Append(MainBytes, Main);
    Pages = Table({MainBytes, Page(kHandle, 0x2000, 0, Offsets), Page(kHandle, 0x2001, Page2Parent, {})});

    VARIABLE_INFO V{};
    V.VendorGuid = kFormset;
    memcpy(V.Name, u"Setup", 12);
    V.VarStoreId = 1;
    V.Size = 456;
    V.HiiHandle = kHandle;
    VARIABLE_INFO N = V;
    memcpy(N.Name, u"UsbTimeout", 22);
    N.Flags = VARIABLE_FLAG_NAME_VALUE;
    N.NameStringId = 0x44;
    N.Size = 2;
    Bytes VB, NB;
    Append(VB, V);
    Append(NB, N);
    Variables = Table({VB, NB});

    FORMSET_GUID_RECORD Main0{kOther, 0, 0}, Known{kFormset, 1, 1}, OtherClass{kFormset, 1, 2};
    Bytes F0, F1, F2;
    Append(F0, Main0);
    Append(F1, Known);
    Append(F2, OtherClass);
    Formsets = Table({F0, F1, F2});

    T.PageBase = Pages.data();
    T.PageList = (const SETUP_OFFSET_TABLE *)Pages.data();
    T.ControlPool = Pool.data();
    T.VariableList = (const SETUP_OFFSET_TABLE *)Variables.data();
    T.FormsetGuidList = (const SETUP_OFFSET_TABLE *)Formsets.data();
    T.Formsets = {{kHandle, Package.data(), 1, 1}};
  }

  Bytes Package, Pool, Pages, Variables, Formsets;
  blobtool::ParsedTables T;
};

EFI_STATUS Check(const Bytes &B) {
  std::vector<uint64_t> Aligned((B.size() + 7) / 8 + 1);
  memcpy(Aligned.data(), B.data(), B.size());
  return ValidateSetupDataBlob((const UINT8 *)Aligned.data(), B.size());
}

// What the loader does with a blob record: the offsets made pointers again.
void Undo(CONTROL_INFO &C, const uint8_t *Package) {
  uint64_t Start = (uint64_t)(uintptr_t)Package;
  if (C.Opcode != 0) {
    C.Opcode += Start;
    if (C.Condition != 0) C.Condition += C.Opcode;
  } else if (C.Condition != 0) {
    C.Condition += Start;
  }
}

TEST_F(Serializer, PointersBecomeOffsetsThatTheLoaderTurnsBack) {
  Build({});
  struct Case {
    const char *What;
    size_t Opcode, Condition;  // offsets in the package, 0 for none
    uint64_t WantOpcode, WantCondition;
  } Cases[] = {
      {"a question inside a condition", 60, 40, 60, (uint64_t)-20},
      {"a question after a rule's expression", 60, 70, 60, 10},
      {"a question without a condition", 60, 0, 60, 0},
      {"an inconsistent-if entry", 0, 90, 0, 90},
      {"an entry without either", 0, 0, 0, 0},
      {"the last byte of the package", 119, 4, 119, (uint64_t)-115},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    Bytes In = Control(6, C.Opcode ? Addr(C.Opcode) : 0, C.Condition ? Addr(C.Condition) : 0);
    Bytes Out = blobtool::ControlToBlobRecord((const CONTROL_INFO *)In.data(), &T.Formsets[0]);
    ASSERT_EQ(Out.size(), In.size());
    auto Head = At<CONTROL_INFO>(Out, 0);
    EXPECT_EQ(Head.Opcode, C.WantOpcode);
    EXPECT_EQ(Head.Condition, C.WantCondition);
    EXPECT_EQ(Head.HiiHandle, 0u);
    // Everything else, defaults and entries included, is as the parser made it.
    EXPECT_TRUE(std::equal(In.begin() + 8, In.begin() + 40, Out.begin() + 8));
    EXPECT_TRUE(std::equal(In.begin() + 56, In.end(), Out.begin() + 56));
    Undo(Head, Package.data());
    auto Orig = At<CONTROL_INFO>(In, 0);
    EXPECT_EQ(Head.Opcode, Orig.Opcode);
    EXPECT_EQ(Head.Condition, Orig.Condition);
  }
}

TEST_F(Serializer, PointersOutsideThePackageAreRefused) {
  Build({});
  struct Case {
    const char *What;
    uint64_t Opcode, Condition;
  } Cases[] = {
      {"opcode past the end", Addr(120), 0},
      {"opcode in the package header", Addr(2), 0},
      {"opcode before the package", Addr(0) - 16, 0},
      {"condition past the end", Addr(60), Addr(130)},
      {"condition of an entry past the end", 0, Addr(200)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    Bytes In = Control(6, C.Opcode, C.Condition);
    EXPECT_THROW(blobtool::ControlToBlobRecord((const CONTROL_INFO *)In.data(), &T.Formsets[0]), blobtool::BlobError);
  }
  Bytes Orphan = Control(6, Addr(60), 0);
  EXPECT_THROW(blobtool::ControlToBlobRecord((const CONTROL_INFO *)Orphan.data(), nullptr), blobtool::BlobError);
}

TEST_F(Serializer, TablesBecomeABlobTheEngineAccepts) {
  Build({Control(6, Addr(60), Addr(40)), Control(9, 0, Addr(90)), Control(10, Addr(100), 0)});
  blobtool::BlobSpec Base;
  Base.MainFormsetGuid = kOther;
  Base.TitleId = 3;
  Base.SpecialControls = {{kFormset, {1, 2, 3}}};
  Bytes B = blobtool::BuildBlob(blobtool::TablesToBlobSpec(T, Base));
  ASSERT_EQ(Check(B), EFI_SUCCESS);
  auto H = At<SETUP_DATA_BLOB_HEADER>(B, 0);
  ASSERT_EQ(At<UINT32>(B, H.PageListOffset), 3u);
  auto PageAt = [&](UINT32 I) { return (size_t)At<UINT32>(B, H.PageListOffset + 4 + 4 * I); };
  auto ControlAt = [&](size_t Page, UINT32 I) {
    return H.ControlTableOffset + At<UINT32>(B, Page + sizeof(PAGE_INFO) + 4 * I);
  };

  // Page 1: its three controls, handles cleared, pointers made offsets, page index set.
  auto P1 = At<PAGE_INFO>(B, PageAt(1));
  EXPECT_EQ(P1.HiiHandle, 0u);
  EXPECT_EQ(P1.FormId, 0x2000);
  EXPECT_EQ(P1.FormsetIndex, 1);
  ASSERT_EQ(P1.ControlCount, 3u);
  auto Q = At<CONTROL_INFO>(B, ControlAt(PageAt(1), 0));
  EXPECT_EQ(Q.Opcode, 60u);
  EXPECT_EQ(Q.Condition, (uint64_t)-20);
  EXPECT_EQ(Q.PageIndex, 1);
  EXPECT_EQ(At<UINT32>(B, ControlAt(PageAt(1), 0) + 64), 0x44332211u);
  EXPECT_EQ(At<CONTROL_INFO>(B, ControlAt(PageAt(1), 1)).Condition, 90u);
  EXPECT_EQ(At<CONTROL_INFO>(B, ControlAt(PageAt(1), 2)).Opcode, 100u);

  // Page 0: one link per top-level page, at the REF the loader writes for it.
  auto Main = At<PAGE_INFO>(B, PageAt(0));
  EXPECT_EQ(Main.TitleStringId, 3);
  ASSERT_EQ(Main.ControlCount, 1u);
  auto Link = At<CONTROL_INFO>(B, ControlAt(PageAt(0), 0));
  EXPECT_EQ(Link.ControlType, 1);
  EXPECT_EQ(Link.DestinationPage, 1);
  EXPECT_EQ(Link.Opcode, blobtool::kMainPageRefStart);
  EXPECT_EQ(Link.Flags, (UINT32)CONTROL_FLAG_VALID);

  // The package length goes to the record of the same GUID, class and subclass only.
  EXPECT_EQ(H.SpecialControlListOffset - H.FormsetLengthTableOffset, 16u);
  EXPECT_EQ(At<UINT32>(B, H.FormsetLengthTableOffset), 120u);
  EXPECT_EQ(At<UINT32>(B, H.FormsetLengthTableOffset + 8), 0u);

  // Variables keep what the varstores gave them, not the build's handles.
  auto V = At<VARIABLE_INFO>(B, H.VariableListOffset + At<UINT32>(B, H.VariableListOffset + 8));
  EXPECT_EQ(std::u16string((const char16_t *)V.Name), u"UsbTimeout");
  EXPECT_EQ(V.Flags, (UINT32)VARIABLE_FLAG_NAME_VALUE);
  EXPECT_EQ(V.NameStringId, 0x44);
  EXPECT_EQ(V.Size, 2);
  EXPECT_EQ(V.HiiHandle, 0u);
  size_t Special = H.SpecialControlListOffset + At<UINT32>(B, H.SpecialControlListOffset + 4);
  EXPECT_EQ(B[Special + 16], 1);
}

TEST_F(Serializer, EveryTopLevelPageGetsTheNextMainPageRef) {
  Build({}, /*Page2Parent=*/0);
  blobtool::BlobSpec S = blobtool::TablesToBlobSpec(T, {});
  ASSERT_EQ(S.Pages[0].Controls.size(), 2u);
  for (size_t K = 0; K < 2; K++) {
    auto Link = At<CONTROL_INFO>(S.Pages[0].Controls[K].Record, 0);
    EXPECT_EQ(Link.DestinationPage, K + 1);
    EXPECT_EQ(Link.Opcode, blobtool::kMainPageRefStart + K * blobtool::kMainPageRefSize);
  }
}

TEST_F(Serializer, TablesThatCannotBeWrittenAreRefused) {
  Build({Control(6, Addr(60), 0, /*Handle=*/0x6000)});
  EXPECT_THROW(blobtool::TablesToBlobSpec(T, {}), blobtool::BlobError);  // a control of another formset
  Build({});
  T.Formsets[0].HiiHandle = 0x7000;
  EXPECT_THROW(blobtool::TablesToBlobSpec(T, {}), blobtool::BlobError);  // a page of no registered formset
  Build({});
  T.PageList = nullptr;
  EXPECT_THROW(blobtool::TablesToBlobSpec(T, {}), blobtool::BlobError);
  // A raw record whose size does not match its widths.
  blobtool::BlobSpec S;
  S.Pages.resize(1);
  S.Pages[0].Controls.resize(1);
  S.Pages[0].Controls[0].Record = Control(6, 0, 0);
  S.Pages[0].Controls[0].Record.pop_back();
  EXPECT_THROW(blobtool::BuildBlob(S), blobtool::BlobError);
}

}  // namespace

#include "BlobBuilder.h"

#include <algorithm>
#include <cstring>

#include "SetupTypes.h"

namespace blobtool {
namespace {

class Writer {
 public:
  size_t Size() const { return Out_.size(); }
  void Align(size_t Alignment) { Out_.resize((Out_.size() + Alignment - 1) / Alignment * Alignment, 0); }
  size_t Reserve(size_t Bytes) {
    size_t At = Out_.size();
    Out_.resize(At + Bytes, 0);
    return At;
  }
  template <class T>
  void Put(size_t At, const T &Value) {
    std::memcpy(Out_.data() + At, &Value, sizeof Value);
  }
  void PutBytes(size_t At, const Bytes &B) {
    if (!B.empty()) std::memcpy(Out_.data() + At, B.data(), B.size());
  }
  Bytes Take() { return std::move(Out_); }

 private:
  Bytes Out_;
};

uint32_t Offset32(size_t Value) {
  if (Value > 0xFFFFFFFFu) throw BlobError("the blob passes 4 GiB");
  return (uint32_t)Value;
}

// The value cut or zero-filled to the width.
Bytes Fit(const Bytes &Value, uint16_t Width) {
  Bytes Out(Width, 0);
  std::copy_n(Value.begin(), std::min<size_t>(Value.size(), Width), Out.begin());
  return Out;
}

// Page records, with room for their control offsets; returns where each lies.
std::vector<size_t> WritePages(Writer &W, const BlobSpec &Desc, size_t PageList) {
  std::vector<size_t> PageAt;
  for (size_t P = 0; P < Desc.Pages.size(); P++) {
    const PageSpec &S = Desc.Pages[P];
    W.Align(8);
    size_t At = W.Reserve(sizeof(PAGE_INFO) + 4 * S.Controls.size());
    PAGE_INFO Page{};
    Page.FormsetIndex = S.FormsetIndex;
    Page.FormId = S.FormId;
    Page.TitleStringId = S.TitleId;
    Page.PageIndex = (uint16_t)P;
    Page.ParentPageIndex = S.ParentPage;
    Page.Flags = S.Flags;
    Page.ControlCount = (uint32_t)S.Controls.size();
    W.Put(At, Page);
    W.Put(PageList + 4 + 4 * P, Offset32(At));
    PageAt.push_back(At);
  }
  return PageAt;
}

// The control table, each record's offset written into its page.
void WriteControls(Writer &W, const BlobSpec &Desc, size_t Table, const std::vector<size_t> &PageAt) {
  for (size_t P = 0; P < Desc.Pages.size(); P++) {
    const std::vector<ControlSpec> &Controls = Desc.Pages[P].Controls;
    for (size_t I = 0; I < Controls.size(); I++) {
      const ControlSpec &C = Controls[I];
      W.Align(8);
      if (!C.Record.empty()) {
        size_t At = W.Reserve(C.Record.size());
        W.PutBytes(At, C.Record);
        W.Put(At + __builtin_offsetof(CONTROL_INFO, PageIndex), (UINT16)P);
        W.Put(PageAt[P] + sizeof(PAGE_INFO) + 4 * I, Offset32(At - Table));
        continue;
      }
      size_t At = W.Reserve(ControlInfoSize(C.Width, 0));
      CONTROL_INFO Head{};
      Head.VariableIndex = C.VariableIndex;
      Head.QuestionId = C.QuestionId;
      Head.ControlType = C.Type;
      Head.PageIndex = (uint16_t)P;
      Head.DestinationPage = C.DestinationPage;
      Head.Flags = C.Flags;
      Head.HelpStringId = C.HelpId;
      Head.PromptStringId = C.PromptId;
      Head.ValueWidth = Head.DefaultWidth = C.Width;
      W.Put(At, Head);
      W.PutBytes(At + sizeof Head, Fit(C.ManufacturingDefault, C.Width));
      W.PutBytes(At + sizeof Head + C.Width, Fit(C.StandardDefault, C.Width));
      W.Put(PageAt[P] + sizeof(PAGE_INFO) + 4 * I, Offset32(At - Table));
    }
  }
}

void WriteVariables(Writer &W, const BlobSpec &Desc, SETUP_DATA_BLOB_HEADER &H) {
  W.Align(8);
  size_t Table = W.Reserve(OffsetTableSize((uint32_t)Desc.Variables.size()));
  H.VariableListOffset = Offset32(Table);
  W.Put(Table, (uint32_t)Desc.Variables.size());
  for (size_t I = 0; I < Desc.Variables.size(); I++) {
    const VariableSpec &V = Desc.Variables[I];
    if (V.Name.size() >= VARIABLE_NAME_CHARS)
      throw BlobError("variable " + std::to_string(I) + ": the name is longer than 39 characters");
    W.Align(8);
    size_t At = W.Reserve(sizeof(VARIABLE_INFO));
    VARIABLE_INFO R{};
    R.VendorGuid = V.Guid;
    std::memcpy(R.Name, V.Name.data(), V.Name.size() * 2);
    R.Attributes = V.Attributes;
    R.VarStoreId = V.VarStoreId;
    R.Flags = V.Flags;
    R.Size = V.Size;
    R.NameStringId = V.NameStringId;
    W.Put(At, R);
    W.Put(Table + 4 + 4 * I, Offset32(At - Table));
  }
}

void WriteSpecialControls(Writer &W, const BlobSpec &Desc, SETUP_DATA_BLOB_HEADER &H) {
  W.Align(8);
  size_t Table = W.Reserve(OffsetTableSize((uint32_t)Desc.SpecialControls.size()));
  H.SpecialControlListOffset = Offset32(Table);
  W.Put(Table, (uint32_t)Desc.SpecialControls.size());
  for (size_t I = 0; I < Desc.SpecialControls.size(); I++) {
    const SpecialControlSpec &S = Desc.SpecialControls[I];
    W.Align(8);
    size_t At = W.Reserve(sizeof(EFI_GUID) + S.Rest.size());
    W.Put(At, S.VariableGuid);
    W.PutBytes(At + sizeof(EFI_GUID), S.Rest);
    W.Put(Table + 4 + 4 * I, Offset32(At - Table));
  }
}

void WriteFormsets(Writer &W, const BlobSpec &Desc, SETUP_DATA_BLOB_HEADER &H) {
  W.Align(8);
  size_t Table = W.Reserve(OffsetTableSize((uint32_t)Desc.Formsets.size()));
  H.FormsetGuidListOffset = Offset32(Table);
  W.Put(Table, (uint32_t)Desc.Formsets.size());
  for (size_t I = 0; I < Desc.Formsets.size(); I++) {
    size_t At = W.Reserve(sizeof(FORMSET_GUID_RECORD));
    FORMSET_GUID_RECORD R{Desc.Formsets[I].Guid, Desc.Formsets[I].Class, Desc.Formsets[I].SubClass};
    W.Put(At, R);
    W.Put(Table + 4 + 4 * I, Offset32(At - Table));
  }
}

// A raw record must hold its head and exactly the defaults its fields count.
void CheckRawControl(const Bytes &Record, size_t Page, size_t Index) {
  CONTROL_INFO Head{};
  if (Record.size() >= sizeof Head) std::memcpy(&Head, Record.data(), sizeof Head);
  if (Record.size() < sizeof Head || Record.size() != ControlInfoSize(Head.ValueWidth, Head.DefaultEntryCount))
    throw BlobError("page " + std::to_string(Page) + " control " + std::to_string(Index) + ": a record of " +
                    std::to_string(Record.size()) + " bytes does not match its widths");
}

}  // namespace

Bytes BuildBlob(const BlobSpec &Desc) {
  for (const PageSpec &P : Desc.Pages)
    if (!Desc.Formsets.empty() && P.FormsetIndex >= Desc.Formsets.size())
      throw BlobError("a page names formset " + std::to_string(P.FormsetIndex) + ", which is not listed");
  for (size_t P = 0; P < Desc.Pages.size(); P++)
    for (size_t I = 0; I < Desc.Pages[P].Controls.size(); I++)
      if (!Desc.Pages[P].Controls[I].Record.empty()) CheckRawControl(Desc.Pages[P].Controls[I].Record, P, I);
  Writer W;
  W.Reserve(sizeof(SETUP_DATA_BLOB_HEADER));
  SETUP_DATA_BLOB_HEADER H{};
  const UINT64 Signature = SETUP_DATA_BLOB_SIGNATURE;
  std::memcpy(H.BuildInfo, &Signature, sizeof Signature);
  H.BuildInfo[8] = SETUP_DATA_BLOB_VERSION;
  H.MainFormsetGuid = Desc.MainFormsetGuid;

  W.Align(8);
  H.ScreenHeaderOffset = Offset32(W.Reserve(sizeof(SETUP_SCREEN_HEADER)));
  SETUP_SCREEN_HEADER Screen{};
  Screen.TitleStringId = Desc.TitleId;
  Screen.VersionStringId = Desc.VersionId;
  Screen.ExtraStringId = Desc.ExtraId;
  W.Put(H.ScreenHeaderOffset, Screen);

  W.Align(8);
  size_t PageList = W.Reserve(OffsetTableSize((uint32_t)Desc.Pages.size()));
  H.PageListOffset = Offset32(PageList);
  W.Put(PageList, (uint32_t)Desc.Pages.size());
  std::vector<size_t> PageAt = WritePages(W, Desc, PageList);
  W.Align(8);
  size_t ControlTable = W.Size();
  WriteControls(W, Desc, ControlTable, PageAt);
  H.ControlTableOffset = Offset32(ControlTable);

  WriteVariables(W, Desc, H);
  W.Align(8);
  size_t Lengths = W.Reserve(Desc.Formsets.empty() ? 0 : 8 * (Desc.Formsets.size() - 1));
  H.FormsetLengthTableOffset = Offset32(Lengths);
  for (size_t I = 1; I < Desc.Formsets.size(); I++) W.Put(Lengths + 8 * (I - 1), Desc.Formsets[I].PackageLength);
  WriteSpecialControls(W, Desc, H);
  WriteFormsets(W, Desc, H);
  W.Put(0, H);
  return W.Take();
}

}  // namespace blobtool

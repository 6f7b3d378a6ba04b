#include "BlobSerializer.h"

#include <cstring>

namespace blobtool {
namespace {

// Records of the run-time tables need not lie at their alignment (an offset
// table of 4 + 4n bytes comes first), so they are copied out.
template <class T>
T Copy(const uint8_t *At) {
  T V;
  std::memcpy(&V, At, sizeof V);
  return V;
}
template <class T>
T Entry(const SETUP_OFFSET_TABLE *Table, UINT32 Index) {
  UINT32 Offset;
  std::memcpy(&Offset, (const uint8_t *)Table + sizeof(UINT32) * (1 + (size_t)Index), sizeof Offset);
  return Copy<T>((const uint8_t *)Table + Offset);
}
UINT32 Count(const SETUP_OFFSET_TABLE *Table) { return Copy<UINT32>((const uint8_t *)Table); }
const uint8_t *PageAt(const ParsedTables &T, UINT32 Index) {
  UINT32 Offset;
  std::memcpy(&Offset, (const uint8_t *)T.PageList + sizeof(UINT32) * (1 + (size_t)Index), sizeof Offset);
  return T.PageBase + Offset;
}
UINT32 PageControl(const uint8_t *Page, UINT32 Index) {
  return Copy<UINT32>(Page + sizeof(PAGE_INFO) + sizeof(UINT32) * (size_t)Index);
}

const ParsedFormset *FormsetOfHandle(const ParsedTables &T, uint64_t Handle) {
  for (const ParsedFormset &F : T.Formsets)
    if (F.HiiHandle == Handle && Handle != 0) return &F;
  return nullptr;
}

// The offset of Address from Base, checked to lie inside the package.
uint64_t OffsetInPackage(const ParsedFormset &F, uint64_t Address, uint64_t Base, const char *What) {
  uint64_t Start = (uint64_t)(uintptr_t)F.Package;
  if (Address < Start + sizeof(EFI_HII_PACKAGE_HEADER) || Address >= Start + FormsPackageLength(F.Package))
    throw BlobError(std::string("a control's ") + What + " lies outside its formset's package");
  return Address - Base;  // wraps for an address before Base, as the loader's addition expects
}

PageSpec MainPage(const ParsedTables &T, const PAGE_INFO &Parsed) {
  PageSpec Main;
  Main.FormsetIndex = Parsed.FormsetIndex;
  Main.FormId = Parsed.FormId;
  Main.TitleId = Parsed.TitleStringId;
  Main.Flags = Parsed.Flags;
  uint64_t Links = 0;
  for (UINT32 J = 1; J < Count(T.PageList); J++) {
    if (Copy<PAGE_INFO>(PageAt(T, J)).ParentPageIndex != 0) continue;
    CONTROL_INFO Link{};
    Link.ControlType = 1;
    Link.DestinationPage = (UINT16)J;
    Link.Flags = CONTROL_FLAG_VALID;
    Link.Opcode = kMainPageRefStart + Links++ * kMainPageRefSize;
    ControlSpec C;
    C.Record.assign((const uint8_t *)&Link, (const uint8_t *)(&Link + 1));
    Main.Controls.push_back(std::move(C));
  }
  return Main;
}

PageSpec PageToSpec(const ParsedTables &T, const uint8_t *At, UINT32 Index) {
  PAGE_INFO Parsed = Copy<PAGE_INFO>(At);
  PageSpec P;
  P.FormsetIndex = Parsed.FormsetIndex;
  P.FormId = Parsed.FormId;
  P.TitleId = Parsed.TitleStringId;
  P.ParentPage = Parsed.ParentPageIndex;
  P.Flags = Parsed.Flags;
  const ParsedFormset *F = FormsetOfHandle(T, Parsed.HiiHandle);
  if (F == nullptr) throw BlobError("page " + std::to_string(Index) + " belongs to no registered formset");
  if (Parsed.ControlCount != 0 && T.ControlPool == nullptr) throw BlobError("the parse left no control pool");
  for (UINT32 I = 0; I < Parsed.ControlCount; I++) {
    const uint8_t *C = T.ControlPool + PageControl(At, I);
    if (Copy<CONTROL_INFO>(C).HiiHandle != Parsed.HiiHandle)
      throw BlobError("page " + std::to_string(Index) + " control " + std::to_string(I) + " is of another formset");
    ControlSpec S;
    S.Record = ControlToBlobRecord(C, F);
    P.Controls.push_back(std::move(S));
  }
  return P;
}

VariableSpec VariableToSpec(const VARIABLE_INFO &V) {
  VariableSpec S;
  S.Guid = V.VendorGuid;
  size_t Length = 0;
  while (Length < VARIABLE_NAME_CHARS && V.Name[Length] != 0) Length++;
  if (Length == VARIABLE_NAME_CHARS) throw BlobError("a variable's name has no terminator");
  S.Name.assign((const char16_t *)V.Name, Length);
  S.Attributes = V.Attributes;
  S.VarStoreId = V.VarStoreId;
  S.Flags = V.Flags;
  S.Size = V.Size;
  S.NameStringId = V.NameStringId;
  return S;
}

// The formset records, each with the length of the registered package of
// the same GUID, class and subclass (0 when none is registered).
std::vector<FormsetSpec> FormsetsToSpec(const ParsedTables &T) {
  std::vector<FormsetSpec> Out;
  for (UINT32 I = 0; I < Count(T.FormsetGuidList); I++) {
    FORMSET_GUID_RECORD Record = Entry<FORMSET_GUID_RECORD>(T.FormsetGuidList, I);
    const FORMSET_GUID_RECORD *R = &Record;
    FormsetSpec S{R->FormsetGuid, R->Class, R->SubClass, 0};
    for (const ParsedFormset &F : T.Formsets) {
      EFI_GUID Guid;
      std::memcpy(&Guid, F.Package + sizeof(EFI_HII_PACKAGE_HEADER) + 2, sizeof Guid);
      if (F.Class == R->Class && F.SubClass == R->SubClass && std::memcmp(&Guid, &R->FormsetGuid, sizeof Guid) == 0) {
        S.PackageLength = FormsPackageLength(F.Package);
        break;
      }
    }
    Out.push_back(S);
  }
  return Out;
}

}  // namespace

uint32_t FormsPackageLength(const uint8_t *Package) {
  return (uint32_t)Package[0] | (uint32_t)Package[1] << 8 | (uint32_t)Package[2] << 16;
}

Bytes ControlToBlobRecord(const void *Record, const ParsedFormset *Formset) {
  CONTROL_INFO Head = Copy<CONTROL_INFO>((const uint8_t *)Record);
  size_t Size = ControlInfoSize(Head.ValueWidth, Head.DefaultEntryCount);
  Bytes Out((const uint8_t *)Record, (const uint8_t *)Record + Size);
  if (Formset == nullptr && (Head.Opcode != 0 || Head.Condition != 0))
    throw BlobError("a control points into a package of no registered formset");
  uint64_t Start = Formset != nullptr ? (uint64_t)(uintptr_t)Formset->Package : 0;
  if (Head.Opcode != 0) {
    uint64_t Opcode = Head.Opcode;
    Head.Opcode = OffsetInPackage(*Formset, Opcode, Start, "opcode");
    if (Head.Condition != 0) Head.Condition = OffsetInPackage(*Formset, Head.Condition, Opcode, "condition");
  } else if (Head.Condition != 0) {
    Head.Condition = OffsetInPackage(*Formset, Head.Condition, Start, "condition");
  }
  Head.HiiHandle = 0;
  std::memcpy(Out.data(), &Head, sizeof Head);
  return Out;
}

BlobSpec TablesToBlobSpec(const ParsedTables &T, const BlobSpec &Base) {
  if (T.PageList == nullptr || T.PageBase == nullptr || T.VariableList == nullptr ||
      T.FormsetGuidList == nullptr || Count(T.PageList) == 0)
    throw BlobError("the parse left no tables");
  for (const ParsedFormset &F : T.Formsets)
    if (F.Package == nullptr || FormsPackageLength(F.Package) < sizeof(EFI_HII_PACKAGE_HEADER) + 18)
      throw BlobError("a registered formset has no forms package");
  BlobSpec Out;
  Out.MainFormsetGuid = Base.MainFormsetGuid;
  Out.TitleId = Base.TitleId;
  Out.VersionId = Base.VersionId;
  Out.ExtraId = Base.ExtraId;
  Out.SpecialControls = Base.SpecialControls;
  Out.Formsets = FormsetsToSpec(T);
  for (UINT32 I = 0; I < Count(T.VariableList); I++)
    Out.Variables.push_back(VariableToSpec(Entry<VARIABLE_INFO>(T.VariableList, I)));
  for (UINT32 J = 0; J < Count(T.PageList); J++)
    Out.Pages.push_back(J == 0 ? MainPage(T, Copy<PAGE_INFO>(PageAt(T, J))) : PageToSpec(T, PageAt(T, J), J));
  return Out;
}

}  // namespace blobtool

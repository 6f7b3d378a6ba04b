#include "board/forms/FormPageListing.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "IfrBuilder.h"
#include "SetupGuids.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "hii/HiiServices.h"

namespace boardforms {
namespace {

// The setup driver's own string package list.
constexpr EFI_GUID kSetupStringsGuid = {0x62164655, 0xAC9E, 0x49CF, {0xAD, 0x31, 0x00, 0x17, 0xC9, 0x2C, 0xA0, 0xE4}};
constexpr EFI_GUID kDynamicPageCountGuid = DYNAMIC_PAGE_COUNT_GUID;

const char *TypeName(uint16_t Type) {
  static const struct {
    uint16_t Type;
    const char *Name;
  } kNames[] = {{0, "none"},          {1, "link"},         {3, "text"},          {4, "date"},
                {5, "time"},          {6, "one-of"},       {8, "subtitle"},      {9, "inconsistent-if"},
                {10, "checkbox"},     {11, "numeric"},     {13, "password"},     {15, "ordered-list"},
                {19, "string"},       {22, "no-submit-if"}, {27, "action"},      {28, "reset-button"},
                {29, "rule"},         {30, "link"},        {31, "switch"}};
  for (const auto &N : kNames)
    if (N.Type == Type) return N.Name;
  return "other";
}

// Question opcodes: their varstore offset (or name string id) is at 10.
bool IsQuestionOpcode(uint8_t Op) {
  switch (Op) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP: return true;
    default: return false;
  }
}

// The engine's tables put records right after offset tables of 4 + 4n
// bytes, so a record need not lie at its alignment: each is copied out.
template <class T>
T Copy(const void *At) {
  T V;
  std::memcpy(&V, At, sizeof V);
  return V;
}
UINT32 TableCount(const void *Table) { return Table == nullptr ? 0 : Copy<UINT32>(Table); }
const UINT8 *TableRecord(const void *Table, const UINT8 *Base, UINT32 Index) {
  return Base + Copy<UINT32>((const UINT8 *)Table + sizeof(UINT32) * (1 + (size_t)Index));
}

std::string Hex(uint64_t V, int Digits) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "0x%0*llX", Digits, (unsigned long long)V);
  return Text;
}

std::string Quoted(const std::u16string &Text) {
  std::string Out = "\"";
  for (char C : host::Utf16ToUtf8(Text)) Out += C == '"' || C == '\\' ? std::string("\\") + C : std::string(1, C);
  return Out + "\"";
}

// A control of a page whose formset is not registered keeps the blob's
// offsets in place of pointers; those are shown as offsets.
std::string OpcodeName(UINT64 Address, bool Bound) {
  if (Address == 0) return "-";
  if (!Bound) return "@" + std::to_string((int64_t)Address);
  return hiitool::IfrOpName(*(const uint8_t *)(uintptr_t)Address);
}

std::string VariableLabel(const SetupDataState &D, UINT32 Index) {
  if (Index >= TableCount(D.VariableList)) return std::to_string(Index) + " (missing)";
  auto V = Copy<VARIABLE_INFO>(TableRecord(D.VariableList, (const UINT8 *)D.VariableList, Index));
  std::u16string Name(V.Name, V.Name + VARIABLE_NAME_CHARS);
  Name.resize(Name.find(u'\0') == std::u16string::npos ? Name.size() : Name.find(u'\0'));
  return std::to_string(Index) + " " + Quoted(Name);
}

void FormatControl(std::string &Out, const SetupDataState &D, const CONTROL_INFO &C, UINT32 Slot,
                   const FormStringLookup &Text) {
  bool Bound = C.HiiHandle != 0;
  const uint8_t *Op = Bound ? (const uint8_t *)(uintptr_t)C.Opcode : nullptr;
  bool Question = Op != nullptr && IsQuestionOpcode(Op[0]) && (Op[1] & 0x7F) >= 12;
  Out += "  control " + std::to_string(Slot) + " type " + TypeName(C.ControlType) + "(" +
         std::to_string(C.ControlType) + ") question " + Hex(C.QuestionId, 4) + " prompt " +
         Quoted(C.PromptStringId == 0 || !Bound ? u"" : Text((EFI_HII_HANDLE)(uintptr_t)C.HiiHandle, C.PromptStringId));
  Out += " variable " + (Question ? VariableLabel(D, C.VariableIndex) : std::string("-"));
  Out += " offset " + (Question ? Hex((uint16_t)(Op[10] | Op[11] << 8), 4) : std::string("-"));
  Out += " width " + std::to_string(C.ValueWidth) + " flags " + Hex(C.Flags, 8);
  if (C.DestinationPage != 0xFFFF) Out += " dest " + std::to_string(C.DestinationPage);
  if (C.DefaultEntryCount != 0) Out += " defaults " + std::to_string(C.DefaultEntryCount);
  Out += " op " + OpcodeName(C.Opcode, Bound) + " cond " + OpcodeName(C.Condition, Bound) + "\n";
}

void FormatVariables(std::string &Out, const SetupDataState &D) {
  UINT32 Count = TableCount(D.VariableList);
  Out += "variables " + std::to_string(Count) + "\n";
  for (UINT32 I = 0; I < Count; I++) {
    auto Record = Copy<VARIABLE_INFO>(TableRecord(D.VariableList, (const UINT8 *)D.VariableList, I));
    const VARIABLE_INFO *V = &Record;
    Out += "  variable " + VariableLabel(D, I) + " guid " + host::GuidToText(V->VendorGuid) + " varstore " +
           Hex(V->VarStoreId, 4) + " flags " + Hex(V->Flags, 4) + " size " + std::to_string(V->Size) + " name-id " +
           std::to_string(V->NameStringId) + (V->HiiHandle != 0 ? " owned" : "") + "\n";
  }
}

void FormatFormsets(std::string &Out, const SetupDataState &D) {
  UINT32 Count = TableCount(D.FormsetGuidList);
  Out += "formsets " + std::to_string(Count) + "\n";
  for (UINT32 I = 0; I < Count; I++) {
    auto Record = Copy<FORMSET_GUID_RECORD>(TableRecord(D.FormsetGuidList, (const UINT8 *)D.FormsetGuidList, I));
    const FORMSET_GUID_RECORD *R = &Record;
    Out += "  formset " + std::to_string(I) + " " + host::GuidToText(R->FormsetGuid) + " class " + Hex(R->Class, 4) +
           " subclass " + Hex(R->SubClass, 4) + "\n";
  }
}

}  // namespace

std::string FormatFormPages(const SetupDataState &D, uint64_t DynamicPageCount, const FormStringLookup &Text) {
  std::string Out = "dynamic-page-count " + std::to_string(DynamicPageCount) + "\n";
  FormatFormsets(Out, D);
  FormatVariables(Out, D);
  UINT32 Pages = TableCount(D.PageList);
  Out += "pages " + std::to_string(Pages) + "\n";
  for (UINT32 P = 0; P < Pages; P++) {
    const UINT8 *PageAt = TableRecord(D.PageList, D.Base, P);
    auto Head = Copy<PAGE_INFO>(PageAt);
    const PAGE_INFO *Page = &Head;
    // The main page's title is one of the system's strings; another page
    // without a handle has no strings to name it.
    EFI_HII_HANDLE Strings = (EFI_HII_HANDLE)(uintptr_t)Page->HiiHandle;
    if (P == 0 && Strings == nullptr) Strings = (EFI_HII_HANDLE)~(uintptr_t)0;
    Out += "page " + std::to_string(P) + " form " + Hex(Page->FormId, 4) + " title " +
           Quoted(Strings == nullptr ? u"" : Text(Strings, Page->TitleStringId)) + " formset " +
           std::to_string(Page->FormsetIndex) + " parent " + std::to_string(Page->ParentPageIndex) + " flags " +
           Hex(Page->Flags, 8) + (Page->HiiHandle != 0 ? "" : " no-handle") + " controls " +
           std::to_string(Page->ControlCount) + "\n";
    for (UINT32 I = 0; I < Page->ControlCount; I++) {
      UINT32 Offset = Copy<UINT32>(PageAt + sizeof(PAGE_INFO) + sizeof(UINT32) * (size_t)I);
      FormatControl(Out, D, Copy<CONTROL_INFO>(D.ControlPool + Offset), I, Text);
    }
  }
  return Out;
}

FormStringLookup HiiDatabaseStrings() {
  EFI_HII_HANDLE Own = nullptr;
  EFI_HII_DATABASE_PROTOCOL *Db = host::HiiDatabase();
  UINTN Size = 0;
  std::vector<EFI_HII_HANDLE> Handles;
  if (Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr) == EFI_BUFFER_TOO_SMALL) {
    Handles.resize(Size / sizeof(EFI_HII_HANDLE));
    if (EFI_ERROR(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, Handles.data()))) Handles.clear();
  }
  for (EFI_HII_HANDLE H : Handles) {
    UINTN ListSize = 0;
    if (Db->ExportPackageLists(Db, H, &ListSize, nullptr) != EFI_BUFFER_TOO_SMALL) continue;
    std::vector<uint8_t> List(ListSize);
    if (EFI_ERROR(Db->ExportPackageLists(Db, H, &ListSize, (EFI_HII_PACKAGE_LIST_HEADER *)List.data()))) continue;
    if (ListSize >= sizeof(EFI_GUID) && std::memcmp(List.data(), &kSetupStringsGuid, sizeof(EFI_GUID)) == 0) Own = H;
  }
  return [Own](EFI_HII_HANDLE Handle, EFI_STRING_ID Id) -> std::u16string {
    if (Handle == (EFI_HII_HANDLE)~(uintptr_t)0) Handle = Own;
    if (Handle == nullptr || Id == 0) return u"";
    EFI_HII_STRING_PROTOCOL *S = host::HiiString();
    std::vector<CHAR16> Buffer(256);
    UINTN Bytes = Buffer.size() * sizeof(CHAR16);
    EFI_STATUS Status = S->GetString(S, "en-US", Handle, Id, Buffer.data(), &Bytes, nullptr);
    if (Status == EFI_BUFFER_TOO_SMALL) {
      Buffer.resize(Bytes / sizeof(CHAR16) + 1);
      Status = S->GetString(S, "en-US", Handle, Id, Buffer.data(), &Bytes, nullptr);
    }
    return EFI_ERROR(Status) ? u"" : std::u16string((const char16_t *)Buffer.data());
  };
}

uint64_t StoredDynamicPageCount() {
  uint64_t Count = 0;
  std::u16string Name = u"DynamicPageCount";
  EFI_GUID Guid = kDynamicPageCountGuid;
  UINTN Size = sizeof Count;
  if (EFI_ERROR(host::Current().RuntimeServices()->GetVariable(Name.data(), &Guid, nullptr, &Size, &Count)) ||
      Size != sizeof Count)
    return 0;
  return Count;
}

}  // namespace boardforms

// The Config Access protocol of simulated drivers: requests and
// configurations for the driver's own stores.
#include <cstdio>
#include <cstring>

#include "core/Machine.h"
#include "hii/ConfigString.h"
#include "hii/HiiState.h"
#include "hii/SimDriver.h"

namespace host {

namespace {

std::u16string HexNumber(uint64_t V) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "%llx", (unsigned long long)V);
  return std::u16string(Text, Text + std::strlen(Text));
}

std::u16string WholeStoreRequest(const std::u16string &Header, size_t Size) {
  return Header + u"&OFFSET=0&WIDTH=" + HexNumber(Size);
}

}  // namespace

EFI_STATUS SimDriver::ExtractAll(std::u16string *Out) {
  for (const Store &S : Stores_) {
    std::vector<std::u16string> Answers;
    if (S.Kind == StoreKind::NameValue) {
      for (const auto &[Name, Value] : S.Values)
        Answers.push_back(ConfigHeader(S.Guid, Name) + u"&" + Name + u"=" +
                          hii::EncodeNameValue(Value.data(), Value.size()));
    } else {
      std::vector<uint8_t> Bytes;
      if (EFI_ERROR(StoreBytes(S, &Bytes)) || Bytes.empty()) continue;
      std::u16string Answer;
      size_t Fault;
      if (EFI_ERROR(hii::BlockToConfigString(WholeStoreRequest(ConfigHeader(S.Guid, S.Name), Bytes.size()),
                                             Bytes.data(), Bytes.size(), &Answer, &Fault)))
        continue;
      Answers.push_back(Answer);
    }
    for (const std::u16string &A : Answers) *Out += (Out->empty() ? u"" : u"&") + A;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SimDriver::AddressedStore(const std::u16string &Text, hii::ConfigHeader *H, size_t *Fault, Store **Out) {
  if (EFI_ERROR(hii::ParseConfigHeader(Text, 0, H, Fault))) return EFI_INVALID_PARAMETER;
  *Fault = 0;
  if (H->Path != Path_) return EFI_NOT_FOUND;
  Store *S = FindStore(H->Guid, H->Name, false);
  if (S == nullptr || S->Kind == StoreKind::NameValue) S = FindStore(H->Guid, H->Name, true);
  if (S == nullptr) return EFI_NOT_FOUND;
  *Out = S;
  return EFI_SUCCESS;
}

EFI_STATUS SimDriver::ExtractOne(const std::u16string &Request, size_t *Fault, std::u16string *Out) {
  hii::ConfigHeader H;
  Store *S = nullptr;
  if (EFI_STATUS Status = AddressedStore(Request, &H, Fault, &S); EFI_ERROR(Status)) return Status;
  if (S->Kind != StoreKind::NameValue) {
    std::vector<uint8_t> Bytes;
    EFI_STATUS Status = StoreBytes(*S, &Bytes);
    if (EFI_ERROR(Status)) return Status;
    std::u16string Blocks = H.End == Request.size() ? WholeStoreRequest(Request, Bytes.size()) : Request;
    Status = hii::BlockToConfigString(Blocks, Bytes.data(), Bytes.size(), Out, Fault);
    return Status == EFI_DEVICE_ERROR ? EFI_INVALID_PARAMETER : Status;  // a block past the store's end
  }
  std::vector<hii::NameValue> Items;
  if (EFI_ERROR(hii::ParseNameValues(Request, H.End, &Items, Fault))) return EFI_INVALID_PARAMETER;
  *Out = Request.substr(0, H.End);
  for (const auto &[Name, Value] : S->Values) {
    bool Asked = Items.empty();
    for (const hii::NameValue &Item : Items) Asked = Asked || Item.Name == Name;
    if (Asked) *Out += u"&" + Name + u"=" + hii::EncodeNameValue(Value.data(), Value.size());
  }
  for (const hii::NameValue &Item : Items) {
    bool Known = false;
    for (const auto &[Name, Value] : S->Values) Known = Known || Item.Name == Name;
    if (!Known || Item.HasValue) {
      *Fault = Request.find(u"&" + Item.Name, H.End);
      return Known ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS SimDriver::RouteOne(const std::u16string &Config, size_t *Fault) {
  hii::ConfigHeader H;
  Store *S = nullptr;
  if (EFI_STATUS Status = AddressedStore(Config, &H, Fault, &S); EFI_ERROR(Status)) return Status;
  if (S->Kind != StoreKind::NameValue) {
    std::vector<uint8_t> Bytes;
    EFI_STATUS Status = StoreBytes(*S, &Bytes);
    if (EFI_ERROR(Status)) return Status;
    size_t Size = Bytes.size();
    Status = hii::ConfigToBlockBytes(Config, Bytes.data(), &Size, Fault);
    if (Status == EFI_BUFFER_TOO_SMALL) {
      *Fault = H.End;
      return EFI_INVALID_PARAMETER;  // a block past the store's end
    }
    return EFI_ERROR(Status) ? Status : SetStoreBytes(*S, Bytes);
  }
  std::vector<hii::NameValue> Items;
  if (EFI_ERROR(hii::ParseNameValues(Config, H.End, &Items, Fault))) return EFI_INVALID_PARAMETER;
  std::vector<std::pair<size_t, std::vector<uint8_t>>> Updates;
  for (const hii::NameValue &Item : Items) {
    *Fault = Config.find(u"&" + Item.Name, H.End);
    size_t Index = S->Values.size();
    for (size_t I = 0; I < S->Values.size(); I++)
      if (S->Values[I].first == Item.Name) Index = I;
    if (Index == S->Values.size()) return EFI_NOT_FOUND;
    std::vector<uint8_t> Value;
    if (!Item.HasValue || !hii::DecodeNameValue(Item.Value, S->Values[Index].second.size(), &Value))
      return EFI_INVALID_PARAMETER;
    Updates.push_back({Index, std::move(Value)});
  }
  for (auto &[Index, Value] : Updates) S->Values[Index].second = std::move(Value);
  return EFI_SUCCESS;
}

EFI_STATUS SimDriver::Extract(const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results) {
  if (Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  *Results = nullptr;
  *Progress = (CHAR16 *)Request;
  std::u16string Text = Request != nullptr ? std::u16string(Request) : std::u16string();
  Extracts.push_back(Text);
  if (OnExtract) {
    EFI_STATUS Status = OnExtract(*this, Text);
    if (EFI_ERROR(Status)) return Status;
  }
  std::u16string Out;
  if (Request == nullptr) {
    ExtractAll(&Out);
  } else {
    for (auto [Begin, End] : hii::SplitConfigStrings(Text)) {
      std::u16string Answer;
      size_t Fault = 0;
      EFI_STATUS Status = ExtractOne(Text.substr(Begin, End - Begin), &Fault, &Answer);
      if (EFI_ERROR(Status)) {
        *Progress = (CHAR16 *)Request + Begin + std::min(Fault, End - Begin);
        return Status;
      }
      Out += (Out.empty() ? u"" : u"&") + Answer;
    }
    *Progress = (CHAR16 *)Request + Text.size();
  }
  *Results = hii::PoolString(Out);
  return *Results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS SimDriver::Route(const CHAR16 *Configuration, EFI_STRING *Progress) {
  if (Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = (CHAR16 *)Configuration;
  if (Configuration == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string Text(Configuration);
  Routes.push_back(Text);
  if (OnRoute) {
    EFI_STATUS Status = OnRoute(*this, Text);
    if (EFI_ERROR(Status)) return Status;
  }
  for (auto [Begin, End] : hii::SplitConfigStrings(Text)) {
    size_t Fault = 0;
    EFI_STATUS Status = RouteOne(Text.substr(Begin, End - Begin), &Fault);
    if (EFI_ERROR(Status)) {
      *Progress = (CHAR16 *)Configuration + Begin + std::min(Fault, End - Begin);
      return Status;
    }
  }
  *Progress = (CHAR16 *)Configuration + Text.size();
  return EFI_SUCCESS;
}

}  // namespace host

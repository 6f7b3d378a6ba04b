#include "BoardFormTableBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "BoardFormTable.h"
#include "efi/HiiIfr.h"

namespace boardforms {
namespace {

uint16_t Read16(const uint8_t *P) { return (uint16_t)(P[0] | P[1] << 8); }

// Bytes of an IFR value of Type; Length is the opcode's bytes after Value.
size_t TypeBytes(uint8_t Type, size_t Length) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN: return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16:
    case EFI_IFR_TYPE_STRING: return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    case EFI_IFR_TYPE_BUFFER: return Length;
    default: return 0;  // time, date, references and others: not stored defaults
  }
}

// The varstore id the formset's IFR gives the store, or 0.
EFI_VARSTORE_ID VarStoreIdOf(const FormsetSpec &F, const StoreSpec &S) {
  const Bytes &Ifr = F.Ifr;
  std::string Name(S.Name.begin(), S.Name.end());
  for (size_t At = 0; At + 2 <= Ifr.size();) {
    const uint8_t *Op = Ifr.data() + At;
    size_t Length = Op[1] & 0x7F;
    if (Length < 2 || At + Length > Ifr.size()) throw std::runtime_error(F.Name + ": malformed IFR");
    EFI_GUID Guid;
    if (Op[0] == EFI_IFR_VARSTORE_OP && S.Kind != StoreKind::NameValue && Length > 22) {
      std::memcpy(&Guid, Op + 2, sizeof Guid);
      if (Guid == S.Guid && std::string((const char *)Op + 22, strnlen((const char *)Op + 22, Length - 22)) == Name)
        return Read16(Op + 18);
    } else if (Op[0] == EFI_IFR_VARSTORE_EFI_OP && S.Kind != StoreKind::NameValue && Length > 26) {
      std::memcpy(&Guid, Op + 4, sizeof Guid);
      if (Guid == S.Guid && std::string((const char *)Op + 26, strnlen((const char *)Op + 26, Length - 26)) == Name)
        return Read16(Op + 2);
    } else if (Op[0] == EFI_IFR_VARSTORE_NAME_VALUE_OP && S.Kind == StoreKind::NameValue && Length >= 20) {
      std::memcpy(&Guid, Op + 4, sizeof Guid);
      if (Guid == S.Guid) return Read16(Op + 2);
    }
    At += Length;
  }
  return 0;
}

// The question whose scope the walk is in: where its value lies in the store.
struct OpenQuestion {
  bool InStore = false;
  size_t Offset = 0;
  size_t Width = 0;
};

}  // namespace

Bytes StoreDefaults(const FormsetSpec &F, const StoreSpec &S, const std::u16string &ValueName) {
  size_t Size = S.Size;
  if (S.Kind == StoreKind::NameValue) {
    Size = 0;
    for (const auto &[Name, Width] : S.Values)
      if (Name == ValueName) Size = Width;
    if (Size == 0) throw std::runtime_error(F.Name + ": no value of that name in the store");
  }
  Bytes Out(Size, 0);
  EFI_VARSTORE_ID Id = VarStoreIdOf(F, S);
  if (Id == 0) return Out;  // the forms name the store nowhere

  auto Put = [&](const OpenQuestion &Q, const uint8_t *Value, size_t Length) {
    if (!Q.InStore || Length == 0) return;
    size_t N = std::min(Length, Q.Width);
    if (Q.Offset > Out.size() || N > Out.size() - Q.Offset)
      throw std::runtime_error(F.Name + ": a question's default lies past its store");
    std::memcpy(Out.data() + Q.Offset, Value, N);
  };

  // Scopes opened, each with the question it belongs to (InStore false for
  // scopes of anything else).
  std::vector<OpenQuestion> Scopes;
  const Bytes &Ifr = F.Ifr;
  for (size_t At = 0; At + 2 <= Ifr.size();) {
    const uint8_t *Op = Ifr.data() + At;
    size_t Length = Op[1] & 0x7F;
    bool Opens = (Op[1] & 0x80) != 0;
    At += Length;
    OpenQuestion Q;
    bool Question = Op[0] == EFI_IFR_ONE_OF_OP || Op[0] == EFI_IFR_CHECKBOX_OP || Op[0] == EFI_IFR_NUMERIC_OP ||
                    Op[0] == EFI_IFR_STRING_OP || Op[0] == EFI_IFR_ORDERED_LIST_OP;
    if (Question && Length >= 14 && (Op[0] != EFI_IFR_STRING_OP || Length >= 15) && Read16(Op + 8) == Id) {
      uint16_t Where = Read16(Op + 10);
      uint8_t Flags = Op[13];
      Q.InStore = true;
      if (S.Kind == StoreKind::NameValue) {
        auto Text = F.Strings.find(Where);
        Q.InStore = Text != F.Strings.end() && Text->second == ValueName;
        Q.Offset = 0;
      } else {
        Q.Offset = Where;
      }
      if (Op[0] == EFI_IFR_ONE_OF_OP || Op[0] == EFI_IFR_NUMERIC_OP) Q.Width = (size_t)1 << (Flags & 0x03);
      else if (Op[0] == EFI_IFR_CHECKBOX_OP) Q.Width = 1;
      else if (Op[0] == EFI_IFR_STRING_OP) Q.Width = (size_t)Op[14] * 2;
      else Q.Width = Out.size();  // an ordered list: its default buffer says how much
      if (Op[0] == EFI_IFR_CHECKBOX_OP && (Flags & EFI_IFR_CHECKBOX_DEFAULT) != 0) {
        uint8_t One = 1;
        Put(Q, &One, 1);
      }
    } else if (Op[0] == EFI_IFR_ONE_OF_OPTION_OP && Length >= 6 && !Scopes.empty() &&
               (Op[4] & EFI_IFR_OPTION_DEFAULT) != 0) {
      Put(Scopes.back(), Op + 6, TypeBytes(Op[5], Length - 6));
    } else if (Op[0] == EFI_IFR_DEFAULT_OP && Length >= 5 && !Scopes.empty() &&
               Read16(Op + 2) == EFI_HII_DEFAULT_CLASS_STANDARD) {
      Put(Scopes.back(), Op + 5, TypeBytes(Op[4], Length - 5));
    } else if (Op[0] == EFI_IFR_END_OP && !Scopes.empty()) {
      Scopes.pop_back();
    }
    if (Opens) Scopes.push_back(Q);
  }
  return Out;
}

Bytes BuildBoardFormTable(const std::vector<FormsetSpec> &Formsets) {
  struct Store {
    BOARD_FORM_STORE_RECORD Record;
    Bytes Defaults;
  };
  std::vector<BOARD_FORM_DRIVER_RECORD> Drivers;
  std::vector<Bytes> Lists;
  std::vector<Store> Stores;
  auto AddStore = [&](const FormsetSpec &F, const StoreSpec &S, uint32_t Kind, const std::u16string &Name,
                      size_t Size) {
    Store R{};
    R.Record.Guid = S.Guid;
    R.Record.Kind = Kind;
    R.Record.Attributes = S.Attributes;
    R.Record.Size = (uint32_t)Size;
    if (Name.size() >= BOARD_FORM_STORE_NAME_CHARS) throw std::runtime_error(F.Name + ": a store name is too long");
    std::copy(Name.begin(), Name.end(), R.Record.Name);
    R.Defaults = StoreDefaults(F, S, Kind == BOARD_FORM_STORE_NAME_VALUE ? Name : u"");
    Stores.push_back(std::move(R));
  };
  for (const FormsetSpec &F : Formsets) {
    BOARD_FORM_DRIVER_RECORD D{};
    D.VendorGuid = F.VendorGuid;
    if (F.Name.size() >= BOARD_FORM_DRIVER_NAME_CHARS) throw std::runtime_error(F.Name + ": the name is too long");
    std::memcpy(D.Name, F.Name.data(), F.Name.size());
    D.FirstStore = (uint32_t)Stores.size();
    for (const StoreSpec &S : F.Stores) {
      if (S.Kind == StoreKind::NameValue)
        for (const auto &[Name, Width] : S.Values) AddStore(F, S, BOARD_FORM_STORE_NAME_VALUE, Name, Width);
      else
        AddStore(F, S, S.Kind == StoreKind::Buffer ? BOARD_FORM_STORE_BUFFER : BOARD_FORM_STORE_EFI, S.Name, S.Size);
    }
    D.StoreCount = (uint32_t)Stores.size() - D.FirstStore;
    Drivers.push_back(D);
    Lists.push_back(FormsetPackageList(F));
  }

  // The data part: the package lists, then the defaults, each on 8 bytes.
  size_t At = sizeof(BOARD_FORM_TABLE_HEADER) + Drivers.size() * sizeof(BOARD_FORM_DRIVER_RECORD) +
              Stores.size() * sizeof(BOARD_FORM_STORE_RECORD);
  Bytes Data;
  auto Place = [&](const Bytes &B) {
    while ((At + Data.size()) % 8 != 0) Data.push_back(0);
    uint32_t Offset = (uint32_t)(At + Data.size());
    Data.insert(Data.end(), B.begin(), B.end());
    return Offset;
  };
  for (size_t I = 0; I < Drivers.size(); I++) {
    Drivers[I].PackageListOffset = Place(Lists[I]);
    Drivers[I].PackageListSize = (uint32_t)Lists[I].size();
  }
  for (Store &S : Stores) S.Record.DefaultsOffset = Place(S.Defaults);

  BOARD_FORM_TABLE_HEADER H{};
  H.Signature = BOARD_FORM_TABLE_SIGNATURE;
  H.Version = BOARD_FORM_TABLE_VERSION;
  H.DriverCount = (uint16_t)Drivers.size();
  H.StoreCount = (uint32_t)Stores.size();
  H.Size = (uint32_t)(At + Data.size());
  Bytes Out;
  auto Append = [&](const void *P, size_t N) { Out.insert(Out.end(), (const uint8_t *)P, (const uint8_t *)P + N); };
  Append(&H, sizeof H);
  for (const auto &D : Drivers) Append(&D, sizeof D);
  for (const auto &S : Stores) Append(&S.Record, sizeof S.Record);
  Out.insert(Out.end(), Data.begin(), Data.end());
  return Out;
}

}  // namespace boardforms

// The sample board's setup pages: the board maker's drivers whose formsets
// make the Main, Advanced, Boot, Security and Tool pages, built with the IFR
// builder. The simulator, the blob generator, the board-form table the
// loader carries under QEMU and the tests all take the formsets from here, so
// all of them see the same package bytes.
//
//   boardforms::BoardVariant V;           // the board as shipped
//   for (const auto &F : boardforms::BoardFormsets(V)) ...   // descriptions
//   boardforms::InstallBoardFormDrivers(V);  // on the simulated machine (sim/board/forms/BoardDriver.h)
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "efi/Efi.h"
#include "efi/Hii.h"

namespace boardforms {

using Bytes = std::vector<uint8_t>;

// A variable store a driver serves through its Config Access protocol. Buffer
// and EFI stores are the UEFI variable of their name and GUID; a name/value
// store keeps each value in a UEFI variable named after the value.
enum class StoreKind { Buffer, Efi, NameValue };

struct StoreSpec {
  StoreKind Kind = StoreKind::Buffer;
  EFI_GUID Guid{};
  std::u16string Name;  // buffer and EFI stores
  uint16_t Size = 0;    // buffer and EFI stores
  uint32_t Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  std::vector<std::pair<std::u16string, size_t>> Values;  // name/value stores: name, width

  static StoreSpec Buffer(const EFI_GUID &Guid, std::u16string Name, uint16_t Size, uint32_t Attributes = 3) {
    return {StoreKind::Buffer, Guid, std::move(Name), Size, Attributes, {}};
  }
  static StoreSpec Efi(const EFI_GUID &Guid, std::u16string Name, uint16_t Size, uint32_t Attributes = 3) {
    return {StoreKind::Efi, Guid, std::move(Name), Size, Attributes, {}};
  }
  static StoreSpec NameValue(const EFI_GUID &Guid, std::vector<std::pair<std::u16string, size_t>> Values) {
    return {StoreKind::NameValue, Guid, u"", 0, 3, std::move(Values)};
  }
};

// One board driver and its formset.
struct FormsetSpec {
  std::string Name;  // "main", "advanced", "boot", "security", "tool", "addin"
  EFI_GUID FormsetGuid{};
  EFI_GUID VendorGuid{};  // its device path's vendor node; also the package list's GUID
  std::map<EFI_STRING_ID, std::u16string> Strings;  // en-US
  Bytes Ifr;                                        // the forms package's opcodes
  std::vector<StoreSpec> Stores;
  bool KnownToBlob = true;  // the firmware build precompiles its pages
};

// Variants of the board for the checks of the formset loader: the Tool
// driver of a newer build (its forms package differs in length from the one
// the blob was built from), and an add-in card's driver the build never saw.
struct BoardVariant {
  bool ChangedToolForms = false;
  bool AddInCard = false;
};

// Parses a variant name of the simulator's --board-forms option: "standard",
// "changed-tool", "addin" or "changed-tool+addin". False for another name.
bool ParseBoardVariant(const std::string &Name, BoardVariant *Out);

// The formsets in the order their drivers start.
std::vector<FormsetSpec> BoardFormsets(const BoardVariant &V = {});
// The formsets the firmware build knows (the blob's), whatever the variant.
std::vector<FormsetSpec> BuildTimeFormsets();

// The package list a formset's driver registers: its en-US strings, then its
// forms package.
Bytes FormsetPackageList(const FormsetSpec &F);
// The forms package alone (its header, then the opcodes).
Bytes FormsetFormsPackage(const FormsetSpec &F);

// Formset GUIDs of the board's formsets.
extern const EFI_GUID kMainFormsetGuid;
extern const EFI_GUID kAdvancedFormsetGuid;
extern const EFI_GUID kBootFormsetGuid;
extern const EFI_GUID kSecurityFormsetGuid;
extern const EFI_GUID kToolFormsetGuid;
extern const EFI_GUID kAddInFormsetGuid;
// The board's main setup variable ("Setup"), which the blob lists at index 0.
extern const EFI_GUID kSetupVariableGuid;

}  // namespace boardforms

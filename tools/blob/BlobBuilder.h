// Builds setup-data blobs: the tables the engine reads from the freeform
// section of its own firmware file (layouts in include/SetupTypes.h).
//
// The builder lays the tables out in this order, each record at the alignment
// its layout needs: header, screen header, page list and pages, control
// table, variable list, formset package-length table, special-control list,
// formset list. A description that cannot be encoded throws BlobError.
//
// The description text, one item per line ('#' starts a comment):
//   blob main-formset=GUID [title=N] [version=N] [extra=N]
//   variable index=N name=NAME guid=GUID [size=N] [attributes=N] [varstore=N] [flags=N]
//   formset guid=GUID [class=N] [subclass=N] [length=N]
//   page [formset=N] [form=N] [title=N] [parent=N] [flags=N]
//     control type=N [variable=N] [question=N] [prompt=N] [help=N] [destination=N]
//             [flags=N] [width=N] [default=HEX] [mfg-default=HEX]
//   special guid=GUID [hex="..."]    (what follows the GUID, as it is)
//   special guid=GUID flags=N kind=N (an empty path field, the flags and kind)
// Variables are listed in index order, each with its own index, so that the
// fixed indices the engine relies on are visible. A control belongs to the
// page line above it. Numbers are decimal or 0x-hex; values with spaces are
// quoted.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "efi/Base.h"

namespace blobtool {

using Bytes = std::vector<uint8_t>;

struct BlobError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct VariableSpec {
  EFI_GUID Guid{};
  std::u16string Name;  // at most 39 characters
  uint32_t Attributes = 7;
  uint32_t VarStoreId = 0;
  uint32_t Flags = 0;
  uint16_t Size = 0;
  uint16_t NameStringId = 0;  // EFI and name/value stores: the string that names the value
};

struct ControlSpec {
  uint16_t Type = 0;
  uint32_t VariableIndex = 0;
  uint16_t QuestionId = 0;
  uint16_t PromptId = 0;
  uint16_t HelpId = 0;
  uint16_t DestinationPage = 0xFFFF;
  uint32_t Flags = 0x01;
  uint16_t Width = 0;  // the defaults are zero-filled or cut to it
  Bytes StandardDefault;
  Bytes ManufacturingDefault;
  // A whole record as the parser made it (head, defaults, per-default-id
  // entries), written as it is but for its page index; the fields above are
  // then unused. Its size must be the one its widths and entry count give.
  Bytes Record{};
};

struct PageSpec {
  uint16_t FormsetIndex = 0;
  uint16_t FormId = 0;
  uint16_t TitleId = 0;
  uint16_t ParentPage = 0;
  uint32_t Flags = 0;
  std::vector<ControlSpec> Controls;
};

struct FormsetSpec {
  EFI_GUID Guid{};
  uint16_t Class = 0;
  uint16_t SubClass = 0;
  uint32_t PackageLength = 0;  // written for every formset after the first
};

struct SpecialControlSpec {
  EFI_GUID VariableGuid{};
  Bytes Rest;  // what follows the GUID
};

struct BlobSpec {
  EFI_GUID MainFormsetGuid{};
  uint16_t TitleId = 3;
  uint16_t VersionId = 4;
  uint16_t ExtraId = 0;
  std::vector<PageSpec> Pages;
  std::vector<VariableSpec> Variables;
  std::vector<FormsetSpec> Formsets;
  std::vector<SpecialControlSpec> SpecialControls;
};

// The blob bytes (without the section's subtype GUID).
Bytes BuildBlob(const BlobSpec &Desc);

// Parses a description; Name is used in messages ("board-blob.txt:7: ...").
BlobSpec ParseBlobDescription(const std::string &Text, const std::string &Name);
BlobSpec LoadBlobDescription(const std::string &Path);

// x900blob build DESCRIPTION -o OUT: returns the exit status (0 done,
// 1 failed with the message on Err, 2 usage).
int RunBlobTool(const std::vector<std::string> &Args, std::ostream &Err);

}  // namespace blobtool

// The text listing of the setup engine's parsed pages: per page its index,
// form id, title, formset, parent and flags; per control its type, question
// id, prompt, variable, offset in the variable, width, flags, and the
// opcodes its record points at; the formset records and the variables
// before them. x900sim --dump-pages prints it, and the golden dumps of the
// tests are made of it. Nothing in it depends on where a run put its handles
// or buffers, so two runs over the same forms give the same text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/blob/SetupData.h"

namespace boardforms {

// A string of a package list in the listing's language; "" when missing. The
// all-ones handle stands for the setup driver's own strings.
using FormStringLookup = std::function<std::u16string(EFI_HII_HANDLE Handle, EFI_STRING_ID Id)>;

// The listing of the current tables of Data.
std::string FormatFormPages(const SetupDataState &Data, uint64_t DynamicPageCount, const FormStringLookup &Text);

// The en-US strings of the HII database of the current machine; the setup
// driver's own package list stands in for the all-ones handle.
FormStringLookup HiiDatabaseStrings();

// The engine's dynamic formset count as NVRAM holds it (0 when absent).
uint64_t StoredDynamicPageCount();

}  // namespace boardforms

// The board-form table (include/BoardFormTable.h) of a board's formsets: each
// formset's driver, its package list as the simulator's board driver
// registers it, and its stores with the standard defaults its questions give.
#pragma once
#include <string>
#include <vector>

#include "BoardForms.h"

namespace boardforms {

// The standard defaults of one store: zeroes where no question of the forms
// gives a default. A name/value store's value is named by ValueName. Throws
// std::runtime_error for a question whose default lies past its store.
Bytes StoreDefaults(const FormsetSpec &F, const StoreSpec &S, const std::u16string &ValueName = u"");

// The whole table over the formsets, in their order.
Bytes BuildBoardFormTable(const std::vector<FormsetSpec> &Formsets);

}  // namespace boardforms

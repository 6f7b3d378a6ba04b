// x900sim --dump-pages: the setup driver's pages and controls as the board
// maker's quickest check that the engine sees their driver's forms (the
// listing's format: board/forms/FormPageListing.h).
#pragma once
#include <string>

namespace sim {

// Once the setup driver has started: runs the driver's ParseAllFormsets and
// lists its tables. False with the reason on failure.
bool DumpDriverFormPages(std::string *Out, std::string *Error);

}  // namespace sim

/*
 * Has the running driver parse its formsets through its link table, then formats the tables it
 * filled as text.
 */
#include "FormPagesDump.h"

#include <cstdio>

#include "DriverModule.h"
#include "board/forms/FormPageListing.h"

namespace sim {

bool DumpDriverFormPages(std::string *Out, std::string *Error) {
  const DRIVER_LINK_TABLE *T = LoadedDriverLinks(Error);
  if (T == nullptr) return false;
  // A null Blob is taken to mean that the driver did not start, and ParseAllFormsets is then not
  // called.
  if (T->SetupData->Blob == nullptr) {
    *Error = "the setup driver has no setup data (it did not start)";
    return false;
  }
  if (EFI_STATUS Status = T->ParseAllFormsets(); EFI_ERROR(Status)) {
    char Text[40];
    std::snprintf(Text, sizeof Text, "0x%llX", (unsigned long long)Status);
    *Error = std::string("parsing the formsets failed with status ") + Text;
    return false;
  }
  *Out = boardforms::FormatFormPages(*T->SetupData, boardforms::StoredDynamicPageCount(),
                                     boardforms::HiiDatabaseStrings());
  return true;
}

}  // namespace sim

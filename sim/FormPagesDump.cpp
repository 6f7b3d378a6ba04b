#include "FormPagesDump.h"

#include <dlfcn.h>

#include <cstdio>

#include "DriverModule.h"
#include "board/forms/FormPageListing.h"
#include "engine/store/StoreExternals.h"

namespace sim {

bool DumpDriverFormPages(std::string *Out, std::string *Error) {
  // The driver is already open for this boot; this takes one more reference
  // for the look-up and drops it again.
  void *Module = dlopen(DriverModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (Module == nullptr) {
    *Error = "the setup driver is not loaded";
    return false;
  }
  auto *Data = (const SetupDataState *)dlsym(Module, "gSetupData");
  auto *Externals = (StoreExternals *)dlsym(Module, "gStoreExternals");
  // The loader's own entry when the driver carries it, else the store's slot.
  auto Parse = (EFI_STATUS(EFIAPI *)(VOID))dlsym(Module, "_Z16ParseAllFormsetsv");
  bool Ok = false;
  if (Data == nullptr || Externals == nullptr) {
    *Error = "the setup driver exports no setup tables";
  } else if (Data->Blob == nullptr) {
    *Error = "the setup driver has no setup data (it did not start)";
  } else if (EFI_STATUS Status = Parse != nullptr ? Parse() : Externals->ParseAllFormsets(); EFI_ERROR(Status)) {
    char Text[40];
    std::snprintf(Text, sizeof Text, "0x%llX", (unsigned long long)Status);
    *Error = std::string("parsing the formsets failed with status ") + Text;
  } else {
    *Out = boardforms::FormatFormPages(*Data, boardforms::StoredDynamicPageCount(), boardforms::HiiDatabaseStrings());
    Ok = true;
  }
  dlclose(Module);
  return Ok;
}

}  // namespace sim

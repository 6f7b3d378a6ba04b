/*
 * Opens the setup driver's shared object, finds its entry point and link table by symbol name, and
 * closes it again so that the next Load can map it anew. The path is worked out on each use rather
 * than stored, so the environment variable and files it depends on have to stay the same between
 * Load, LoadedDriverLinks and Unload. LoadedDriverLinks needs no DriverModule: it asks the dynamic
 * loader for the object already open under that path, and like Load it passes the table through
 * CheckDriverLinkTable.
 */
#include "DriverModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sim {

std::string DriverModulePath() {
  // An empty variable counts as unset. A set one is returned without an existence check, so a
  // wrong path first shows up as a dlopen error in Load.
  if (const char *Env = std::getenv("X900SIM_DRIVER"); Env != nullptr && *Env != 0) return Env;
  std::error_code Ec;
  auto Exe = std::filesystem::read_symlink("/proc/self/exe", Ec);
  if (!Ec) {
    auto Beside = Exe.parent_path() / "libx900driver.so";
    if (std::filesystem::exists(Beside, Ec)) return Beside.string();
  }
  return X900_DRIVER_PATH;
}

bool DriverModule::Load(std::string *Error) {
  if (Handle_ != nullptr) return true;
  std::string Path = DriverModulePath();
  // RTLD_NOW makes an unresolved symbol fail here instead of at some later call into the driver.
  Handle_ = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle_ == nullptr) {
    const char *Why = dlerror();
    *Error = "cannot load the setup driver " + Path + ": " + (Why ? Why : "unknown error");
    return false;
  }
  Entry_ = (EFI_IMAGE_ENTRY_POINT)dlsym(Handle_, "DriverImageEntry");
  auto Getter = (DRIVER_LINK_TABLE_GETTER)dlsym(Handle_, DRIVER_LINK_TABLE_SYMBOL);
  std::string Why;
  if (Entry_ == nullptr) {
    Why = Path + " has no DriverImageEntry";
  } else if (Getter == nullptr) {
    Why = Path + " has no " DRIVER_LINK_TABLE_SYMBOL;
  } else if (!CheckDriverLinkTable(Getter(), &Why)) {
    Why = Path + ": " + Why;
  } else {
    Links_ = Getter();
    return true;
  }
  *Error = Why;
  dlclose(Handle_);
  Handle_ = nullptr;
  Entry_ = nullptr;
  return false;
}

bool DriverModule::Unload(std::string *Error) {
  if (Handle_ == nullptr) return true;
  dlclose(Handle_);
  Handle_ = nullptr;
  Entry_ = nullptr;
  Links_ = nullptr;
  std::string Path = DriverModulePath();
  // RTLD_NOLOAD yields a handle only if the object is still mapped, so null is the good outcome
  // here.
  if (void *Still = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    dlclose(Still);
    dlclose(Still);
    if (Error) *Error = "the setup driver stayed loaded after its boot ended";
    return false;
  }
  return true;
}

bool CheckDriverLinkTable(const DRIVER_LINK_TABLE *Table, std::string *Error) {
  char Text[160];
  // Version and Size are read only once the signature has matched.
  if (Table == nullptr || Table->Signature != DRIVER_LINK_SIGNATURE) {
    *Error = "the setup driver's link table has no valid signature";
    return false;
  }
  if (Table->Version != DRIVER_LINK_VERSION || Table->Size != sizeof(DRIVER_LINK_TABLE)) {
    std::snprintf(Text, sizeof Text,
                  "the setup driver's link table is version %u of %u bytes; this simulator needs version %u of %zu bytes"
                  " (rebuild both together)",
                  (unsigned)Table->Version, (unsigned)Table->Size, (unsigned)DRIVER_LINK_VERSION,
                  sizeof(DRIVER_LINK_TABLE));
    *Error = Text;
    return false;
  }
  return true;
}

const DRIVER_LINK_TABLE *LoadedDriverLinks(std::string *Error) {
  // The driver is open for this boot; one more reference for the look-up,
  // dropped again, leaves the table valid until the boot ends.
  void *Module = dlopen(DriverModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (Module == nullptr) {
    *Error = "the setup driver is not loaded";
    return nullptr;
  }
  auto Getter = (DRIVER_LINK_TABLE_GETTER)dlsym(Module, DRIVER_LINK_TABLE_SYMBOL);
  const DRIVER_LINK_TABLE *Table = Getter != nullptr ? Getter() : nullptr;
  dlclose(Module);
  if (Getter == nullptr) {
    *Error = "the setup driver has no " DRIVER_LINK_TABLE_SYMBOL;
    return nullptr;
  }
  return CheckDriverLinkTable(Table, Error) ? Table : nullptr;
}

DriverModule::~DriverModule() {
  std::string Ignored;
  Unload(&Ignored);
}

}  // namespace sim

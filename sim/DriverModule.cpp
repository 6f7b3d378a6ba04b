#include "DriverModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace sim {

std::string DriverModulePath() {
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
  Handle_ = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle_ == nullptr) {
    const char *Why = dlerror();
    *Error = "cannot load the setup driver " + Path + ": " + (Why ? Why : "unknown error");
    return false;
  }
  Entry_ = (EFI_IMAGE_ENTRY_POINT)dlsym(Handle_, "DriverImageEntry");
  if (Entry_ == nullptr) {
    *Error = Path + " has no DriverImageEntry";
    dlclose(Handle_);
    Handle_ = nullptr;
    return false;
  }
  return true;
}

bool DriverModule::Unload(std::string *Error) {
  if (Handle_ == nullptr) return true;
  dlclose(Handle_);
  Handle_ = nullptr;
  Entry_ = nullptr;
  std::string Path = DriverModulePath();
  if (void *Still = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    dlclose(Still);
    dlclose(Still);
    if (Error) *Error = "the setup driver stayed loaded after its boot ended";
    return false;
  }
  return true;
}

DriverModule::~DriverModule() {
  std::string Ignored;
  Unload(&Ignored);
}

}  // namespace sim

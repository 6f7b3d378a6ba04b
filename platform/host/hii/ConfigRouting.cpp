// HII Config Routing protocol: configuration strings are routed by their PATH
// to the Config Access protocol of the driver whose device path it is; the
// driver answers for its own GUID and NAME.
#include <algorithm>
#include <cstring>

#include "core/Machine.h"
#include "core/Strings.h"
#include "efi/protocols/HiiConfigAccess.h"
#include "hii/ConfigString.h"
#include "hii/HiiState.h"

namespace host::hii {

namespace {

EFI_GUID gConfigAccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

// Path is a copy of the device path's bytes, and is empty when the handle has no device path.
struct ConfigDriver {
  EFI_HANDLE Handle;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access;
  std::vector<uint8_t> Path;
};

// Copies the path so that two of them can be compared byte by byte as vectors. A failed lookup
// gives an empty vector, not an error.
std::vector<uint8_t> DevicePathBytes(EFI_HANDLE Handle) {
  VOID *Path = nullptr;
  if (EFI_ERROR(Current().BootServices()->HandleProtocol(Handle, &gDevicePathGuid, &Path)) || Path == nullptr) return {};
  size_t Size = DevicePathSize((const EFI_DEVICE_PATH_PROTOCOL *)Path);
  return std::vector<uint8_t>((const uint8_t *)Path, (const uint8_t *)Path + Size);
}

// Every handle with a Config Access protocol, in the protocol database's order.
std::vector<ConfigDriver> ConfigDrivers() {
  std::vector<ConfigDriver> Out;
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  // A failure here, which includes finding no such handle, counts as having no drivers.
  if (EFI_ERROR(Current().BootServices()->LocateHandleBuffer(ByProtocol, &gConfigAccessGuid, nullptr, &Count, &Handles)))
    return Out;
  for (UINTN I = 0; I < Count; I++) {
    VOID *Access = nullptr;
    if (EFI_ERROR(Current().BootServices()->HandleProtocol(Handles[I], &gConfigAccessGuid, &Access))) continue;
    Out.push_back({Handles[I], (EFI_HII_CONFIG_ACCESS_PROTOCOL *)Access, DevicePathBytes(Handles[I])});
  }
  // LocateHandleBuffer allocates the array from pool and leaves it to the caller to free.
  PoolFree(Handles);
  return Out;
}

// The whole path must match, byte for byte. Drivers without a device path are left out, so an
// empty PATH cannot select them. Several drivers can share a path, hence a list.
std::vector<ConfigDriver> DriversAt(const std::vector<uint8_t> &Path) {
  std::vector<ConfigDriver> Out;
  for (ConfigDriver &D : ConfigDrivers())
    if (!D.Path.empty() && D.Path == Path) Out.push_back(D);
  return Out;
}

// A driver's Progress inside the piece it was given, as a pointer into the whole string.
CHAR16 *MapProgress(const CHAR16 *Whole, size_t Begin, const std::u16string &Piece, const CHAR16 *DriverProgress) {
  // The driver was handed a copy, so its pointer has to be turned into an offset first. If the
  // piece begins at 40 and the driver stopped 12 characters into it, the result points at 52. A
  // null pointer, or one outside the piece, gives the start of the piece.
  const CHAR16 *Start = Piece.c_str();
  size_t Offset = 0;
  if (DriverProgress >= Start && DriverProgress <= Start + Piece.size()) Offset = (size_t)(DriverProgress - Start);
  return (CHAR16 *)Whole + Begin + Offset;
}

// Runs one configuration string through the drivers at its PATH: Extract
// asks for values (Results gets the answer), otherwise the string is routed.
EFI_STATUS RouteOne(const CHAR16 *Whole, size_t Begin, size_t End, bool Extract, std::u16string *Results,
                    EFI_STRING *Progress) {
  // The copy ends where this configuration string ends, so a driver does not see the strings that
  // follow it.
  std::u16string Piece(Whole + Begin, End - Begin);
  ConfigHeader Header;
  size_t Fault;
  if (EFI_ERROR(ParseConfigHeader(Piece, 0, &Header, &Fault))) {
    *Progress = (CHAR16 *)Whole + Begin + Fault;
    return EFI_INVALID_PARAMETER;
  }
  // Stays the result when no driver has this path.
  EFI_STATUS Status = EFI_NOT_FOUND;
  EFI_STRING DriverProgress = nullptr;
  for (const ConfigDriver &D : DriversAt(Header.Path)) {
    // Reset for each driver, so that one which leaves Progress unset does not inherit the pointer
    // of the driver before it.
    DriverProgress = nullptr;
    if (Extract) {
      EFI_STRING Answer = nullptr;
      Status = D.Access->ExtractConfig(D.Access, Piece.c_str(), &DriverProgress, &Answer);
      if (!EFI_ERROR(Status) && Answer != nullptr) {
        // Answers are joined with '&', the same separator that stands between configuration
        // strings in a request.
        if (!Results->empty()) Results->push_back(u'&');
        Results->append(Answer);
      }
      PoolFree(Answer);
    } else {
      Status = D.Access->RouteConfig(D.Access, Piece.c_str(), &DriverProgress);
    }
    // EFI_NOT_FOUND means that this driver does not own the GUID and NAME, so the next one at the
    // same path is asked. Success or another error settles the matter.
    if (Status != EFI_NOT_FOUND) break;
  }
  // On success Progress is left alone; RouteAll sets it once all strings are done.
  if (EFI_ERROR(Status)) *Progress = MapProgress(Whole, Begin, Piece, DriverProgress);
  return Status;
}

// Stops at the first string that fails, with Progress pointing into it. Strings routed before that
// have already reached their drivers and are not undone. When extracting, the answers gathered so
// far are dropped and Results stays null.
EFI_STATUS RouteAll(const CHAR16 *Strings, bool Extract, EFI_STRING *Progress, EFI_STRING *Results) {
  std::u16string All;
  ConfigView Whole(Strings);
  for (auto [Begin, End] : SplitConfigStrings(Whole)) {
    EFI_STATUS Status = RouteOne(Strings, Begin, End, Extract, &All, Progress);
    if (EFI_ERROR(Status)) return Status;
  }
  // Results is touched only when extracting, which is why RouteConfig can pass null for it. The
  // pool copy belongs to the caller.
  if (Extract && (*Results = PoolString(All)) == nullptr) return EFI_OUT_OF_RESOURCES;
  *Progress = (CHAR16 *)Strings + Whole.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *Request, EFI_STRING *Progress,
                                EFI_STRING *Results) {
  // Both outputs get a value right after this check, so later failures never leave the caller with
  // an unset pointer.
  if (Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  *Results = nullptr;
  *Progress = (CHAR16 *)Request;
  if (Request == nullptr) return EFI_INVALID_PARAMETER;
  return RouteAll(Request, true, Progress, Results);
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *Configuration,
                              EFI_STRING *Progress) {
  if (Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = (CHAR16 *)Configuration;
  if (Configuration == nullptr) return EFI_INVALID_PARAMETER;
  return RouteAll(Configuration, false, Progress, nullptr);
}

// Every store of every driver that has published a package list.
EFI_STATUS EFIAPI ExportConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, EFI_STRING *Results) {
  if (Results == nullptr) return EFI_INVALID_PARAMETER;
  // Holds each driver handle once, though a driver may have published several package lists.
  std::vector<EFI_HANDLE> Drivers;
  for (const auto &[Key, L] : Hii().Lists)
    if (L->DriverHandle != nullptr && std::find(Drivers.begin(), Drivers.end(), L->DriverHandle) == Drivers.end())
      Drivers.push_back(L->DriverHandle);
  std::u16string All;
  for (const ConfigDriver &D : ConfigDrivers()) {
    // A handle that offers Config Access but has no package list is left out of the export.
    if (std::find(Drivers.begin(), Drivers.end(), D.Handle) == Drivers.end()) continue;
    EFI_STRING Progress = nullptr, Answer = nullptr;
    // A null request asks the driver for everything it has. One that fails or answers with an
    // empty string is passed over, and the export goes on with the others.
    if (!EFI_ERROR(D.Access->ExtractConfig(D.Access, nullptr, &Progress, &Answer)) && Answer != nullptr &&
        Answer[0] != 0) {
      if (!All.empty()) All.push_back(u'&');
      All.append(Answer);
    }
    PoolFree(Answer);
  }
  *Results = PoolString(All);
  return *Results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *ConfigRequest,
                                const UINT8 *Block, const UINTN BlockSize, EFI_STRING *Config, EFI_STRING *Progress) {
  if (Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = (CHAR16 *)ConfigRequest;
  if (ConfigRequest == nullptr || Block == nullptr || Config == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string Out;
  // The helper reports how far it got as an offset, which becomes a pointer into the caller's own
  // string on success and failure alike.
  size_t Fault = 0;
  EFI_STATUS Status = BlockToConfigString(ConfigRequest, Block, BlockSize, &Out, &Fault);
  *Progress = (CHAR16 *)ConfigRequest + Fault;
  // Config is not written on this path, so the caller must not free it after an error.
  if (EFI_ERROR(Status)) return Status;
  *Config = PoolString(Out);
  return *Config == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConfigToBlock(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *ConfigResp, UINT8 *Block,
                                UINTN *BlockSize, EFI_STRING *Progress) {
  if (Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = (CHAR16 *)ConfigResp;
  // A null Block is accepted with a size of 0, which lets a caller ask how large the block must
  // be.
  if (ConfigResp == nullptr || BlockSize == nullptr || (Block == nullptr && *BlockSize != 0))
    return EFI_INVALID_PARAMETER;
  size_t Fault = 0, Size = *BlockSize;
  EFI_STATUS Status = ConfigToBlockBytes(ConfigResp, Block, &Size, &Fault);
  // Both outcomes carry a meaningful size: EFI_BUFFER_TOO_SMALL reports what is needed. After
  // other errors the caller's value stays as it was.
  if (Status == EFI_SUCCESS || Status == EFI_BUFFER_TOO_SMALL) *BlockSize = Size;
  *Progress = (CHAR16 *)ConfigResp + Fault;
  return Status;
}

EFI_STATUS EFIAPI GetAltConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *ConfigResp, const EFI_GUID *Guid,
                               const CHAR16 *Name, const EFI_DEVICE_PATH_PROTOCOL *DevicePath, const UINT16 *AltCfgId,
                               EFI_STRING *AltCfgResp) {
  if (ConfigResp == nullptr || AltCfgResp == nullptr) return EFI_INVALID_PARAMETER;
  *AltCfgResp = nullptr;
  // The name is copied to a string but passed on by pointer, so that leaving it out stays
  // different from giving an empty one.
  std::u16string NameText;
  if (Name != nullptr) NameText = Name;
  size_t PathSize = DevicePath != nullptr ? DevicePathSize(DevicePath) : 0;
  // A size of 0 for a path that was given means it could not be measured, so it is refused and not
  // treated as absent.
  if (DevicePath != nullptr && PathSize == 0) return EFI_INVALID_PARAMETER;
  std::u16string Out;
  EFI_STATUS Status = FindAltConfig(ConfigResp, Guid, Name != nullptr ? &NameText : nullptr,
                                    (const uint8_t *)DevicePath, PathSize, AltCfgId, &Out);
  if (EFI_ERROR(Status)) return Status;
  *AltCfgResp = PoolString(Out);
  return *AltCfgResp == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

}  // namespace

// The entries are positional and must follow the member order of the protocol structure, where
// export comes before route.
EFI_HII_CONFIG_ROUTING_PROTOCOL gHiiConfigRouting = {ExtractConfig, ExportConfig,  RouteConfig,
                                                     BlockToConfig, ConfigToBlock, GetAltConfig};

}  // namespace host::hii

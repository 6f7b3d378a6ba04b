// Simulated board drivers with HII forms: a handle with a vendor device path,
// a package list (strings per language, a forms package, any other packages),
// and a Config Access protocol over the driver's variable stores, with
// callbacks that a test or the sample board scripts.
//
//   host::SimDriverConfig C;
//   C.VendorGuid = kMyGuid;
//   C.Strings = {{"en-US", {{1, u"Fan"}}}, {"de-DE", {{1, u"Lüfter"}}}};
//   C.Forms = MyIfrBytes;
//   host::SimDriver Fan(C);
//   Fan.AddBufferStore(kMyGuid, u"FanSetup", std::vector<uint8_t>(16));
//   Fan.OnCallback = [](host::SimDriver &D, EFI_BROWSER_ACTION A, ...) { ... };
//   Fan.Publish();
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/HiiConfigAccess.h"

namespace host {
namespace hii {
struct ConfigHeader;
}

struct SimDriverConfig {
  // The GUID of the driver's vendor device path node.
  EFI_GUID VendorGuid{};
  // When set, a controller node with this number follows the vendor node.
  bool HasController = false;
  uint32_t ControllerNumber = 0;
  // The package list's GUID; the vendor GUID when left zero.
  EFI_GUID PackageListGuid{};
  // String packages in this order: language code (with optional ";secondary"
  // codes) and its strings by id.
  std::vector<std::pair<std::string, std::map<EFI_STRING_ID, std::u16string>>> Strings;
  // IFR opcodes of the forms package; no forms package when empty.
  std::vector<uint8_t> Forms;
  // Further whole packages (header included), appended in order.
  std::vector<std::vector<uint8_t>> Packages;
};

class SimDriver {
 public:
  enum class StoreKind { Buffer, Efi, NameValue };

  // Answers a browser action; the default (no hook) is EFI_UNSUPPORTED.
  using CallbackHook = std::function<EFI_STATUS(SimDriver &Driver, EFI_BROWSER_ACTION Action,
                                                EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                                EFI_BROWSER_ACTION_REQUEST *ActionRequest)>;
  // Sees a request or a configuration before the driver does; an error it
  // returns is the driver's answer.
  using ConfigHook = std::function<EFI_STATUS(SimDriver &Driver, const std::u16string &Text)>;

  struct CallRecord {
    EFI_BROWSER_ACTION Action;
    EFI_QUESTION_ID QuestionId;
    UINT8 Type;
    EFI_IFR_TYPE_VALUE Value;
  };

  explicit SimDriver(SimDriverConfig Config);
  ~SimDriver();
  SimDriver(const SimDriver &) = delete;
  SimDriver &operator=(const SimDriver &) = delete;

  // Variable stores. A buffer store lives in memory; an EFI store is the UEFI
  // variable of that name and GUID (zeroes while it does not exist); a
  // name/value store holds one value of a fixed width per name.
  void AddBufferStore(const EFI_GUID &Guid, const std::u16string &Name, std::vector<uint8_t> Initial);
  void AddEfiStore(const EFI_GUID &Guid, const std::u16string &Name, size_t Size,
                   uint32_t Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
  void AddNameValueStore(const EFI_GUID &Guid, const std::vector<std::pair<std::u16string, size_t>> &Names);

  // A store's bytes: a buffer or EFI store by its name, a name/value store's
  // value by the value's name. EFI_NOT_FOUND when there is none.
  EFI_STATUS Read(const EFI_GUID &Guid, const std::u16string &Name, std::vector<uint8_t> *Out) const;
  EFI_STATUS Write(const EFI_GUID &Guid, const std::u16string &Name, const std::vector<uint8_t> &Data,
                   size_t Offset = 0);

  // Installs the device path and Config Access on a new handle (once) and
  // adds the package list to the HII database.
  EFI_STATUS Publish();
  // Removes the package list and uninstalls the protocols.
  void Unpublish();

  // Adds or replaces packages of the published list (UpdatePackageList), or
  // removes the list alone; usable from inside a callback.
  EFI_STATUS UpdatePackages(const std::vector<std::vector<uint8_t>> &Packages);
  EFI_STATUS RemovePackages();
  EFI_STATUS AddPackageList();

  EFI_HANDLE Handle() const { return Handle_; }
  EFI_HII_HANDLE HiiHandle() const { return HiiHandle_; }
  const EFI_DEVICE_PATH_PROTOCOL *DevicePath() const;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *ConfigAccess();
  // The configuration header of one of this driver's stores.
  std::u16string ConfigHeader(const EFI_GUID &Guid, const std::u16string &Name) const;
  // The package list as NewPackageList receives it.
  std::vector<uint8_t> PackageList() const;

  CallbackHook OnCallback;
  ConfigHook OnExtract;
  ConfigHook OnRoute;
  // Every callback, request and configuration the driver received.
  std::vector<CallRecord> Calls;
  std::vector<std::u16string> Extracts;
  std::vector<std::u16string> Routes;

  struct Store {
    StoreKind Kind = StoreKind::Buffer;
    EFI_GUID Guid{};
    std::u16string Name;
    std::vector<uint8_t> Data;  // buffer stores
    size_t Size = 0;            // EFI stores
    uint32_t Attributes = 0;    // EFI stores
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> Values;  // name/value stores
  };
  const std::vector<Store> &Stores() const { return Stores_; }

  // The Config Access entry points, reached through the protocol instance.
  EFI_STATUS Extract(const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results);
  EFI_STATUS Route(const CHAR16 *Configuration, EFI_STRING *Progress);
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                      EFI_BROWSER_ACTION_REQUEST *ActionRequest);

 private:
  struct AccessInstance {
    EFI_HII_CONFIG_ACCESS_PROTOCOL Protocol;
    uint64_t Signature;
    SimDriver *Owner;
  };

  Store *FindStore(const EFI_GUID &Guid, const std::u16string &Name, bool AnyName);
  const Store *FindStore(const EFI_GUID &Guid, const std::u16string &Name, bool AnyName) const;
  EFI_STATUS StoreBytes(const Store &S, std::vector<uint8_t> *Out) const;
  EFI_STATUS SetStoreBytes(Store &S, const std::vector<uint8_t> &Data);
  EFI_STATUS ExtractAll(std::u16string *Out);
  // The store a request or configuration names, its header parsed into *H: a
  // buffer store of that name first, else the name/value store.
  EFI_STATUS AddressedStore(const std::u16string &Text, hii::ConfigHeader *H, size_t *Fault, Store **Out);
  EFI_STATUS ExtractOne(const std::u16string &Request, size_t *Fault, std::u16string *Out);
  EFI_STATUS RouteOne(const std::u16string &Config, size_t *Fault);

  SimDriverConfig Config_;
  std::vector<uint8_t> Path_;  // the device path, end node included
  std::vector<Store> Stores_;
  AccessInstance Access_;
  EFI_HANDLE Handle_ = nullptr;
  EFI_HII_HANDLE HiiHandle_ = nullptr;
  uint64_t Generation_ = 0;
};

}  // namespace host

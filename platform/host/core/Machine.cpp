/*
 * Builds the UEFI tables of a simulated machine and controls the lifetime of its modules. The
 * constructor makes the machine current, points the boot and runtime tables at the host's service
 * functions, creates the module states and finally computes the table checksums. The destructor
 * drops the states in reverse order and gives up the current slot last. The one shared variable is
 * gCurrent, through which Current() and UpdateTableCrcs find the machine.
 */
#include "core/Machine.h"

#include <cstdio>
#include <cstdlib>

#include "core/Services.h"
#include "core/Trace.h"

namespace host {
namespace {
Machine *gCurrent = nullptr;
// A static, writable array because the system table holds a plain pointer to it, which has to stay
// valid for as long as the machine does.
CHAR16 gFirmwareVendor[] = u"X900 Host Firmware";
}  // namespace

Machine &Current() {
  // Aborts instead of returning null, so callers can use the reference unchecked. Code that may
  // run without a machine asks HaveMachine() first.
  if (gCurrent == nullptr) {
    std::fprintf(stderr, "host: a firmware service was called with no simulated machine\n");
    std::abort();
  }
  return *gCurrent;
}

bool HaveMachine() { return gCurrent != nullptr; }

Machine::Machine(const MachineConfig &Config) : Config_(Config) {
  // A second machine would take over gCurrent while the first is still in use, so the earlier one
  // has to be destroyed before the next is built.
  if (gCurrent != nullptr) {
    std::fprintf(stderr, "host: only one simulated machine may exist at a time\n");
    std::abort();
  }
  // Set before any module state is created, because code run from this constructor, such as
  // UpdateTableCrcs below, reaches the machine through Current().
  gCurrent = this;
  // Counting starts at 1, so 0 can stand for "no machine" in state that remembers a serial. The
  // counter is static and keeps rising as machines come and go.
  static uint64_t NextSerial = 1;
  Serial_ = NextSerial++;

  EFI_BOOT_SERVICES &Bs = BootServices_;
  Bs.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  Bs.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  // The header size spans the whole table, not just the header, and UpdateTableCrcs takes its byte
  // count from it.
  Bs.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  Bs.RaiseTPL = BsRaiseTPL;
  Bs.RestoreTPL = BsRestoreTPL;
  Bs.AllocatePages = BsAllocatePages;
  Bs.FreePages = BsFreePages;
  Bs.GetMemoryMap = BsGetMemoryMap;
  Bs.AllocatePool = BsAllocatePool;
  Bs.FreePool = BsFreePool;
  Bs.CreateEvent = BsCreateEvent;
  Bs.SetTimer = BsSetTimer;
  Bs.WaitForEvent = BsWaitForEvent;
  Bs.SignalEvent = BsSignalEvent;
  Bs.CloseEvent = BsCloseEvent;
  Bs.CheckEvent = BsCheckEvent;
  Bs.InstallProtocolInterface = BsInstallProtocolInterface;
  Bs.ReinstallProtocolInterface = BsReinstallProtocolInterface;
  Bs.UninstallProtocolInterface = BsUninstallProtocolInterface;
  Bs.HandleProtocol = BsHandleProtocol;
  Bs.RegisterProtocolNotify = BsRegisterProtocolNotify;
  Bs.LocateHandle = BsLocateHandle;
  Bs.LocateDevicePath = BsLocateDevicePath;
  Bs.InstallConfigurationTable = BsInstallConfigurationTable;
  Bs.LoadImage = BsLoadImage;
  Bs.StartImage = BsStartImage;
  Bs.Exit = BsExit;
  Bs.UnloadImage = BsUnloadImage;
  Bs.ExitBootServices = BsExitBootServices;
  Bs.GetNextMonotonicCount = BsGetNextMonotonicCount;
  Bs.Stall = BsStall;
  Bs.SetWatchdogTimer = BsSetWatchdogTimer;
  Bs.ConnectController = BsConnectController;
  Bs.DisconnectController = BsDisconnectController;
  Bs.OpenProtocol = BsOpenProtocol;
  Bs.CloseProtocol = BsCloseProtocol;
  Bs.OpenProtocolInformation = BsOpenProtocolInformation;
  Bs.ProtocolsPerHandle = BsProtocolsPerHandle;
  Bs.LocateHandleBuffer = BsLocateHandleBuffer;
  Bs.LocateProtocol = BsLocateProtocol;
  Bs.InstallMultipleProtocolInterfaces = BsInstallMultipleProtocolInterfaces;
  Bs.UninstallMultipleProtocolInterfaces = BsUninstallMultipleProtocolInterfaces;
  Bs.CalculateCrc32 = BsCalculateCrc32;
  Bs.CopyMem = BsCopyMem;
  Bs.SetMem = BsSetMem;
  Bs.CreateEventEx = BsCreateEventEx;

  EFI_RUNTIME_SERVICES &Rt = RuntimeServices_;
  Rt.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  Rt.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  Rt.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
  Rt.GetTime = RtGetTime;
  Rt.SetTime = RtSetTime;
  Rt.GetWakeupTime = RtGetWakeupTime;
  Rt.SetWakeupTime = RtSetWakeupTime;
  Rt.SetVirtualAddressMap = RtSetVirtualAddressMap;
  Rt.ConvertPointer = RtConvertPointer;
  Rt.GetVariable = RtGetVariable;
  Rt.GetNextVariableName = RtGetNextVariableName;
  Rt.SetVariable = RtSetVariable;
  Rt.GetNextHighMonotonicCount = RtGetNextHighMonotonicCount;
  Rt.ResetSystem = RtResetSystem;
  Rt.UpdateCapsule = RtUpdateCapsule;
  Rt.QueryCapsuleCapabilities = RtQueryCapsuleCapabilities;
  Rt.QueryVariableInfo = RtQueryVariableInfo;

  // Fields that are not assigned here keep the zero of the member's {} initializer until something
  // else fills them in.
  EFI_SYSTEM_TABLE &St = SystemTable_;
  St.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  St.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  St.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  St.FirmwareVendor = gFirmwareVendor;
  St.FirmwareRevision = 0x00010000;
  St.BootServices = &BootServices_;
  St.RuntimeServices = &RuntimeServices_;

  // The order matters: later modules use earlier ones while they start.
  Trace = NewTraceState(Config_);
  TraceLine("machine", "boot %u start", Config_.BootIndex);
  Pool = NewPoolState(Config_);
  Events = NewEventState(Config_);
  Protocols = NewProtocolState(Config_);
  Images = NewImageState(Config_);
  Variables = NewVariableState(Config_);
  Runtime = NewRuntimeState(Config_);
  ConfigTables = NewConfigState(Config_);
  Fv = NewFvState(Config_);
  Hardware = NewHardwareState(Config_);
  // Runs last, so the checksums cover the pointers set above and whatever the modules changed in
  // the tables while starting.
  UpdateTableCrcs();
}

Machine::~Machine() {
  // Has to come before the drops, since the trace state is among them.
  TraceLine("machine", "boot %u end", Config_.BootIndex);
  // Each pointer is cleared once its state is gone, so a later module's
  // teardown that calls a service finds the module absent, not freed.
  auto Drop = [](auto *&State, auto Delete) {
    // State is a reference to the machine's own member, so the null below lands in the machine and
    // not in a local copy.
    Delete(State);
    State = nullptr;
  };
  Drop(Hardware, DeleteHardwareState);
  Drop(Fv, DeleteFvState);
  Drop(ConfigTables, DeleteConfigState);
  Drop(Runtime, DeleteRuntimeState);
  Drop(Variables, DeleteVariableState);
  Drop(Images, DeleteImageState);
  Drop(Protocols, DeleteProtocolState);
  Drop(Events, DeleteEventState);
  Drop(Pool, DeletePoolState);
  Drop(Trace, DeleteTraceState);
  // Cleared only now, so that the delete functions above can still call Current().
  gCurrent = nullptr;
}

// Call this after changing a field in one of the three tables; otherwise its stored CRC32 no
// longer matches the contents.
void UpdateTableCrcs() {
  Machine &M = Current();
  auto Fix = [](EFI_TABLE_HEADER &Hdr, void *Table) {
    // The CRC field lies inside the bytes being summed, so it must be zero during the calculation.
    // Leaving the old value in would make the result depend on the previous checksum.
    Hdr.CRC32 = 0;
    UINT32 Crc = 0;
    BsCalculateCrc32(Table, Hdr.HeaderSize, &Crc);
    Hdr.CRC32 = Crc;
  };
  // The order of the three calls is free: the system table holds only pointers to the other two,
  // so their new checksums do not alter its bytes.
  Fix(M.BootServices()->Hdr, M.BootServices());
  Fix(M.RuntimeServices()->Hdr, M.RuntimeServices());
  Fix(M.SystemTable()->Hdr, M.SystemTable());
}

}  // namespace host

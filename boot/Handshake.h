// The end of POST: enumerate the options, wait for hot keys, run setup when
// asked, boot BootNext and then BootOrder, and fall back to the boot-failure
// flow. A nested call (made while the first one runs) only runs setup.
#pragma once
#include "SetupGuids.h"
#include "efi/Efi.h"

struct HandshakeState {
  UINT64 Depth;  // active calls
  UINT32 CurrentBootFlow;
  UINT8 EnterSetupRequest;
  UINT8 StayInSetup;
  UINT8 SetupActive;
  UINT8 SystemAccessLevel;
  UINT8 WaitDone;
  BOOLEAN FirstAttemptDone;  // the first boot attempt of the walk returned
};
extern HandshakeState gHandshake;

// What the handshake takes from the front end, the boot-flow table and the
// driver's clean-up. Set by the driver's wiring; tests put fakes here.
struct HandshakeLinks {
  EFI_STATUS(EFIAPI *RunSetup)(VOID);
  EFI_STATUS(EFIAPI *BootFlowProcess)(VOID);
  EFI_STATUS(EFIAPI *BootFlowOnBootFailure)(VOID);
  // Releases what setup built; returns Status.
  EFI_STATUS(EFIAPI *SetupDriverCleanup)(EFI_STATUS Status);
  // The front end's one-time setup entry (its phase signal, the setup-entry
  // hook, the graphics mode); the boot menu list runs it first.
  VOID(EFIAPI *EnterSetupOnce)(VOID);
};
extern HandshakeLinks gHandshakeLinks;

// The handshake's flags as the engine reads them.
UINT8 EFIAPI HandshakeSetupActive(VOID);
UINT8 EFIAPI HandshakeEnterSetupRequest(VOID);
VOID EFIAPI SetHandshakeEnterSetupRequest(UINT8 Request);
UINT8 EFIAPI HandshakeAccessLevel(VOID);
// The password prompts' result (SystemAccessLevel: 0, 1 or 2).
VOID EFIAPI SetHandshakeAccessLevel(UINT8 Level);

#define CMOS_FAIL_FLAG_VARIABLE_NAME u"CMOSfailflag"
// Byte 1 is 1 after a CMOS failure.
#define CMOS_FAIL_FLAG_SIZE 2

VOID EFIAPI ResetHandshakeState(VOID);
// The BootFlow variable; 0 when absent or shorter than 4 bytes (*Present
// FALSE then).
UINT32 EFIAPI ReadBootFlowVariable(BOOLEAN *Present);
// Writes BootFlow (boot-service access, 4 bytes).
VOID EFIAPI WriteBootFlowVariable(UINT32 Value);
// CMOSfailflag; FALSE when it cannot be read or is not 2 bytes.
BOOLEAN EFIAPI ReadCmosFailFlag(UINT8 Flag[CMOS_FAIL_FLAG_SIZE]);
// The CMOS-failure check, only when the platform's CMOS-failure protocol is
// there: its preparation, and its prompt when the judge protocol says so,
// which may ask for setup. FailFlag is CMOSfailflag as read before the check,
// NULL when it could not be read; byte 1 set is cleared once prompted.
VOID EFIAPI CheckCmosFailure(const UINT8 *FailFlag);
// A boot menu's choice: the boot flow is over, in CurrentBootFlow and BootFlow.
VOID EFIAPI EndBootFlow(VOID);
// CurrentBootFlow := 0, one call less, BootFlow written as 0.
VOID EFIAPI ResetBootFlow(VOID);
// Before the wait: the console started when it was not yet (marked started,
// so that the arrival notification does not start it again), the setup
// variable cache built when there is none, and the 500 ms POST key-poll
// timer closed.
VOID EFIAPI PrepareHandshakeConsole(VOID);
// Before booting: when the password variable reads shorter than its 81 bytes
// (or not at all), setup data is reloaded, which rewrites it at full size,
// and what the reload built is released again. Nothing when the variable list
// has no password variable.
VOID EFIAPI ReloadShortPasswordVariable(VOID);
// The handshake (slot 0 of the POST services).
EFI_STATUS EFIAPI RunPostHandshake(VOID);

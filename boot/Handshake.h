// The end of POST: enumerate the options, wait for hot keys, run setup when
// asked, boot BootNext and then BootOrder, and fall back to the boot-failure
// flow. A nested call (made while the first one runs) only runs setup.
#pragma once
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
  // Setup and the boot-flow rows, replaceable by tests; stand-ins until the
  // front end and the boot-flow table are linked in.
  EFI_STATUS(EFIAPI *RunSetup)(VOID);
  EFI_STATUS(EFIAPI *BootFlowProcess)(VOID);
  EFI_STATUS(EFIAPI *BootFlowOnBootFailure)(VOID);
};
extern HandshakeState gHandshake;

VOID EFIAPI ResetHandshakeState(VOID);
// CurrentBootFlow := 0, one call less, BootFlow written as 0.
VOID EFIAPI ResetBootFlow(VOID);
// The handshake (slot 0 of the POST services).
EFI_STATUS EFIAPI RunPostHandshake(VOID);

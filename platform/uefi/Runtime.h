// The small runtime of the PE32+ images built for real UEFI firmware: the
// image entry that sets it up, the memory primitives the compiler calls, C++
// object support over the boot-services pool, and the trap for faults that
// cannot be reported to a caller.
//
// Each image defines X900ImageMain; the runtime's entry X900EfiEntry (the
// PE entry point) keeps the tables, runs the static constructors, calls it,
// and when the image fails runs the registered destructors before the
// firmware unloads it.
#pragma once
#include "efi/Efi.h"

extern "C" {
// The PE entry point of every image of this build.
EFI_STATUS EFIAPI X900EfiEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// What the image does; defined by each image.
EFI_STATUS EFIAPI X900ImageMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
}

struct UefiRuntimeState {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_BOOT_SERVICES *BootServices;
  UINTN StaticConstructors;  // how many the entry ran (the runtime's own probe among them)
};
extern UefiRuntimeState gUefiRuntime;

// Runs the constructors of the image's static objects, in link order.
// Returns how many ran.
UINTN UefiRunStaticConstructors(VOID);
// Runs the destructors registered by static objects, last registered first.
VOID UefiRunStaticDestructors(VOID);

// Writes Message to the console (when there is one) and stops the processor
// for good: for faults no caller can be told of, such as a pure virtual call
// or an allocation that a throwing operator new cannot fail.
[[noreturn]] VOID UefiTrap(const CHAR16 *Message);

// The C runtime's stop (abort, a failed assertion in a library): reports an
// unrecovered error status code, then traps with Message.
[[noreturn]] VOID UefiStop(const CHAR16 *Message);

// Where the C library's standard streams go, a line at a time (without the
// line end); NULL drops them. Set by the image, for instance to its debug log.
typedef VOID (*UefiLogSink)(const CHAR8 *Line);
VOID UefiSetLogSink(UefiLogSink Sink);
extern "C" {
void UefiLogWrite(const char *Text, __SIZE_TYPE__ Length);
void UefiLogFlush(void);
}

// The trace: one line per thing the firmware did, stamped with the virtual time.
//
// Line format: "<seconds>.<microseconds> <kind> <text>", e.g.
//   "0.000120 install 5B1B31A1-9562-11D2-8E3F-00A0C969723B(LoadedImage) handle=#3"
// Kinds in use: machine, install, uninstall, reinstall, signal, notify, variable.set, variable.delete,
// variable.file, variable.load, image.load, image.start, image.exit, image.unload,
// exit-boot-services, status, reset, timeout, halt, watchdog, rtc, capsule, bug,
// io, mmio, postcode, fv, config, acpi, display, console, input, pointer, script,
// drive, hii, pool. Tests read lines with
// TraceLines(); the simulator writes them to --trace FILE as they happen.
#pragma once
#include <cstdarg>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

// Formats and records one trace line of the given kind.
void TraceLine(const char *Kind, const char *Format, ...) __attribute__((format(printf, 2, 3)));

// The lines recorded since the machine started, oldest first: all of them
// while they fit in MachineConfig::TraceMemoryBytes, else the latest.
const std::vector<std::string> &TraceLines();
// How many of the oldest lines were dropped to keep to that size.
uint64_t TraceDroppedLines();

// Lines of one kind ("install" matches "install" only, not "installx").
std::vector<std::string> TraceLinesOfKind(const std::string &Kind);

// Why the machine's trace file (MachineConfig::TracePath) could not be opened
// or lost lines, empty while it is complete. Lines go on being recorded in
// memory either way.
std::string TraceFileError();

// Sends every later line to an extra sink as well (the simulator's stderr echo).
void SetTraceEcho(void (*Echo)(const std::string &Line));

}  // namespace host

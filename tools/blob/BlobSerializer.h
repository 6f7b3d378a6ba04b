// Turns the run-time tables that the engine's formset loader builds (pages,
// controls, variables, formset records) into the blob's precompiled tables.
//
// A control's opcode pointer becomes its offset from the start of its
// formset's forms package (package header included); its condition pointer
// becomes an offset from the opcode when the control has one (the condition
// encloses the opcode, so this offset is usually negative and is stored as
// its 64-bit two's complement), else from the package start. Handles are
// build-time values and are written as 0. Page 0 becomes the main page of
// links: one link per top-level page, whose opcode offset is the place the
// loader writes that page's REF into the main page's package.
#pragma once
#include <vector>

#include "BlobBuilder.h"
#include "SetupTypes.h"

namespace blobtool {

// One registered formset: its handle and its forms package.
struct ParsedFormset {
  uint64_t HiiHandle = 0;
  const uint8_t *Package = nullptr;  // 4-byte package header, then the opcodes
  uint16_t Class = 0;
  uint16_t SubClass = 0;
};

// The committed tables of a parse (the engine's current tables).
struct ParsedTables {
  const uint8_t *PageBase = nullptr;  // page offsets are relative to it
  const SETUP_OFFSET_TABLE *PageList = nullptr;
  const uint8_t *ControlPool = nullptr;
  const SETUP_OFFSET_TABLE *VariableList = nullptr;
  const SETUP_OFFSET_TABLE *FormsetGuidList = nullptr;
  std::vector<ParsedFormset> Formsets;
};

// Where the loader puts the REF of the k-th matched top-level page in the
// main page's package.
constexpr uint64_t kMainPageRefStart = 27;
constexpr uint64_t kMainPageRefSize = 15;

// The length a forms package's header gives (24 bits).
uint32_t FormsPackageLength(const uint8_t *Package);

// One control record (head and defaults) with its pointers made offsets
// into Formset's package and its handle cleared. Throws BlobError when a
// pointer lies outside the package, or the record has pointers and no
// formset.
// Record need not be aligned.
Bytes ControlToBlobRecord(const void *Record, const ParsedFormset *Formset);

// The blob description of the parsed tables; Base gives the header's fields
// and the special-control records. Throws BlobError for tables that cannot
// be written (a control of an unknown handle, a pointer outside its package).
BlobSpec TablesToBlobSpec(const ParsedTables &Tables, const BlobSpec &Base);

}  // namespace blobtool

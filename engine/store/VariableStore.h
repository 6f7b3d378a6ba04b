// The setup variable store: one cached buffer per variable of the current
// variable list (SetupVariableCache), the standard- and manufacturing-defaults
// copies of the same shape, and the NVRAM read copies that let a rebuild of
// the cache skip the NVRAM reads. Question values are byte runs inside these
// buffers; the special variables (language, boot, driver and legacy order)
// are converted on the way in and out.
//
// Every index here is a variable-list index. Every array carries the count it
// was built for, and no access goes past it or past an entry's size.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"

// One variable's value: a pool buffer and its size in bytes (0: no value).
struct SETUP_VARIABLE_ENTRY {
  VOID *Buffer;
  UINT64 Size;
};

// An array of entries, one per variable index below Count.
struct SETUP_VARIABLE_ARRAY {
  SETUP_VARIABLE_ENTRY *Entries;
  UINT32 Count;
};

struct VariableStoreState {
  SETUP_VARIABLE_ARRAY SetupVariableCache;  // Entries NULL: no cache
  SETUP_VARIABLE_ARRAY StdDefaults;         // standard-defaults copy
  SETUP_VARIABLE_ARRAY MfgDefaults;         // manufacturing-defaults copy
  SETUP_VARIABLE_ARRAY ReadCopies;          // what was last read from NVRAM
  BOOLEAN SetupValueChanged;                // a value changed in the cache
  BOOLEAN ConfigCallbackActive;             // inside routing or a driver's callback
  UINT32 CurrentPageIndex;                  // the page the defaults loader last set
  BOOLEAN TextRedrawRequest;                // the text application's redraw byte
};
extern VariableStoreState gVariableStore;

#define VARIABLE_COPY_READ 0
#define VARIABLE_COPY_WRITE 1

// Rebuilds SetupVariableCache from the NVRAM read copies; an entry that has no
// value takes the fallback copy's bytes when Fallback has one. EFI_NOT_READY
// when there is no variable list or it holds no variables (no cache is then
// built); EFI_OUT_OF_RESOURCES when an array or a buffer cannot be allocated
// (the entries already built stay).
EFI_STATUS EFIAPI InitVariableCache(const SETUP_VARIABLE_ARRAY *Fallback);
// Fills the read copies (unless they are current) and builds a new cache
// array from them into *Cache, which is set before it is filled.
EFI_STATUS EFIAPI AllocateVariableCache(SETUP_VARIABLE_ARRAY *Cache);
// Frees every buffer of an array and the array itself.
VOID EFIAPI FreeVariableArray(SETUP_VARIABLE_ARRAY *Array);
// Frees the NVRAM read copies and sets their count to 0.
VOID EFIAPI FreeVariableReadCopies(VOID);
// Frees the cache and both default copies (the read copies stay).
VOID EFIAPI FreeVariableCache(VOID);

// Reads variable Index from its storage into a new buffer (the caller frees
// it); NULL with *Size 0 when it has no value. A value that exists but could
// not be copied gives NULL with its size.
VOID *EFIAPI ReadSetupVariable(UINT32 Index, UINT64 *Size);
// Writes variable Index to its storage and reloads its cache entry; returns
// the write's status (success when the variable is never written).
EFI_STATUS EFIAPI WriteSetupVariable(UINT32 Index, const VOID *Data, UINT64 Size);
// True when the variable is stored as a plain NVRAM variable.
BOOLEAN EFIAPI IsDirectNvramVariable(UINT32 Index, const VARIABLE_INFO *Info);

// The byte copy behind GetVariableValue and SetVariableValue, on any array.
EFI_STATUS EFIAPI CopyVariableBytes(UINT8 Direction, SETUP_VARIABLE_ARRAY *Array, UINT32 Index, UINT64 Offset,
                                    UINT64 Width, VOID *Buffer);
// Copies a question value out of the cache (of the standard-defaults copy when
// FromDefaults is set or there is no cache). Reading the language gives its
// index in the language table as a UINT16.
EFI_STATUS EFIAPI GetVariableValue(UINT32 Index, UINT64 Offset, UINT64 Width, VOID *Value, BOOLEAN FromDefaults);
// Writes a question value into the cache with the special conversions, writes
// the language through to NVRAM, runs the value-changed hook and sets
// SetupValueChanged.
EFI_STATUS EFIAPI SetVariableValue(UINT32 Index, UINT64 Offset, UINT64 Width, const VOID *Value);
// The same without the language write-through, the hook and the flag.
EFI_STATUS EFIAPI SetVariableValueQuiet(UINT32 Index, UINT64 Offset, UINT64 Width, const VOID *Value);

// Turns the disabled entries of a cached boot, driver or legacy order
// (indices 7, 23 and 8) into the boot list's disabled marker; other indices
// are left alone.
VOID EFIAPI FilterCachedOrder(UINT32 Index, SETUP_VARIABLE_ENTRY *Entry);

// Re-reads one variable into its cache entry (the entry keeps its value when
// nothing can be read).
VOID EFIAPI ReloadCachedVariable(UINT32 Index);
// Gives the cache entry of Index the pool buffer Buffer of Size bytes (the
// old value is freed); EFI_NOT_FOUND without a cache entry, Buffer then freed.
EFI_STATUS EFIAPI ReplaceCachedVariable(UINT32 Index, VOID *Buffer, UINT64 Size);
// A new copy of the cached value: *Size bytes (the entry's size when *Size is
// 0 or larger). NULL without a cache or a value.
VOID *EFIAPI GetCachedVariableCopy(UINT32 Index, UINT64 *Size);
// The cached value when there is one, else a fresh read.
VOID *EFIAPI ReadSetupVariableCached(UINT32 Index, UINT64 *Size);
// The reset-flag variable (varstore id 0xF017) and its index, or NULL.
VARIABLE_INFO *EFIAPI FindResetFlagVariable(UINT32 *Index);

// Extends the cache and both default copies after the formset parser added
// variables and pages for Handle.
VOID EFIAPI GrowVariableCache(EFI_HII_HANDLE Handle, UINT32 OldCount);
// Stores the built-in defaults of a page's controls in the default copies
// (and, for variables added since OldCount, in the cache).
VOID EFIAPI CopyControlDefaultsToCopies(const PAGE_INFO *Page, UINT32 OldCount);
// Resizes the cache and both default copies to the current variable count
// (new entries empty, old ones kept, entries past the end freed).
EFI_STATUS EFIAPI ResizeVariableArrays(VOID);

// The boot order entry writers: Value's UINT16 goes to position Offset / 2 of
// the cached order (Count entries). The whole new order is returned in a new
// buffer of 2 x Count bytes. EFI_INVALID_PARAMETER for a position past the
// order or a width other than 2.
EFI_STATUS EFIAPI PlaceOrderEntry(const UINT16 *Order, UINT32 Count, UINT16 Marker, UINT64 Offset, UINT64 Width,
                                  const VOID *Value, UINT16 **NewOrder);

// Question values in the cache: reads and writes of a variable's bytes with
// the conversions of the special variables (the language as a table index,
// the boot and driver orders as one entry at a time, the legacy order through
// the boot code), the language write-through and the value-changed hook.
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {

// Variables whose changes the board does not hear about.
BOOLEAN HasNoChangedHook(UINT32 Index) {
  return Index == 4 || (Index >= 9 && Index <= 15) || (Index >= 17 && Index <= 20) || Index == 22 ||
         (Index >= 24 && Index <= 30);
}

// The language value of an entry as an index of the language table; FALSE
// when no entry's code equals it.
BOOLEAN LanguageValueToIndex(const SETUP_VARIABLE_ENTRY *Entry, UINT16 *Index) {
  if (Entry == NULL || Entry->Buffer == NULL || Entry->Size == 0) return FALSE;
  UINTN Count = gStoreExternals.LanguageCount();
  for (UINTN I = 0; I < Count && I <= 0xFFFF; I++) {
    const CHAR8 *Code = gStoreExternals.LanguageCode(I);
    if (Code == NULL) continue;
    // The code with its terminator must cover the cached bytes.
    if (Entry->Size > AsciiStrLen(Code) + 1) continue;
    if (CompareMem(Entry->Buffer, Code, (UINTN)Entry->Size) == 0) {
      *Index = (UINT16)I;
      return TRUE;
    }
  }
  return FALSE;
}

// A converted value: what PrepareSpecialValue puts in place of the caller's.
struct SpecialValue {
  UINT64 Offset;
  UINT64 Width;
  const VOID *Value;
  PoolPtr<VOID> Owned;
};

EFI_STATUS PrepareLanguage(SpecialValue *V) {
  UINT16 Index = 0;
  CopyMem(&Index, V->Value, (UINTN)(V->Width < 2 ? V->Width : 2));
  // An index past the table is refused, never stored as if it were a code.
  if (Index >= gStoreExternals.LanguageCount()) return EFI_INVALID_PARAMETER;
  const CHAR8 *Code = gStoreExternals.LanguageCode(Index);
  if (Code == NULL) return EFI_INVALID_PARAMETER;
  UINTN Size = AsciiStrLen(Code) + 1;
  V->Owned.Reset(AllocateCopyPool(Size, Code));
  if (!V->Owned) return EFI_OUT_OF_RESOURCES;
  V->Offset = 0;
  V->Width = Size;
  V->Value = V->Owned.Get();
  return EFI_SUCCESS;
}

EFI_STATUS PrepareOrder(UINT32 Index, SpecialValue *V) {
  const BOOT_OPTION_LIST *Boot = gStoreExternals.BootOptionList();
  const BOOT_OPTION_LIST *List = Index == VAR_INDEX_BOOT_ORDER ? Boot : gStoreExternals.DriverOptionList();
  // Both orders keep disabled entries as the boot list's marker.
  UINT16 Marker = Boot != NULL ? Boot->DisabledMarker : 0xFFFF;
  SETUP_VARIABLE_ENTRY *Entry = Index < gVariableStore.SetupVariableCache.Count
                                    ? &gVariableStore.SetupVariableCache.Entries[Index]
                                    : NULL;
  UINT64 CachedSize = Entry != NULL ? Entry->Size : 0;
  UINT32 Count = List != NULL ? List->Count : (UINT32)(CachedSize / 2);
  if (Count == 0) return EFI_INVALID_PARAMETER;
  PoolPtr<UINT16> Order((UINT16 *)AllocateZeroPool((UINTN)Count * 2));
  if (!Order) return EFI_OUT_OF_RESOURCES;
  if (Entry != NULL && Entry->Buffer != NULL)
    CopyMem(Order, Entry->Buffer, (UINTN)(CachedSize < (UINT64)Count * 2 ? CachedSize : (UINT64)Count * 2));
  UINT16 *NewOrder = NULL;
  EFI_STATUS Status = PlaceOrderEntry(Order, Count, Marker, V->Offset, V->Width, V->Value, &NewOrder);
  if (EFI_ERROR(Status)) return Status;
  V->Owned.Reset(NewOrder);
  V->Offset = 0;
  V->Width = (UINT64)Count * 2;
  V->Value = NewOrder;
  return EFI_SUCCESS;
}

EFI_STATUS PrepareLegacyOrder(SpecialValue *V) {
  UINT64 Size = 0;
  VOID *Buffer = NULL;
  EFI_STATUS Status = gStoreExternals.SetBbsOrderEntry(V->Value, V->Offset, &Size, &Buffer);
  if (EFI_ERROR(Status)) return Status;
  if (Buffer == NULL || Size == 0) {
    FreePool(Buffer);
    return EFI_INVALID_PARAMETER;
  }
  V->Owned.Reset(Buffer);
  V->Offset = 0;
  V->Width = Size;
  V->Value = Buffer;
  return EFI_SUCCESS;
}

EFI_STATUS PrepareSpecialValue(UINT32 Index, SpecialValue *V) {
  switch (Index) {
    case VAR_INDEX_LANGUAGE:
      return PrepareLanguage(V);
    case VAR_INDEX_BOOT_ORDER:
    case VAR_INDEX_DRIVER_ORDER:
      return PrepareOrder(Index, V);
    case VAR_INDEX_LEGACY_DEV_ORDER:
      return PrepareLegacyOrder(V);
    default:
      return EFI_SUCCESS;
  }
}

EFI_STATUS SetValue(UINT32 Index, UINT64 Offset, UINT64 Width, const VOID *Value, BOOLEAN Quiet) {
  if (Value == NULL || Width == 0) return EFI_INVALID_PARAMETER;
  SpecialValue V{Offset, Width, Value, PoolPtr<VOID>()};
  EFI_STATUS Status = PrepareSpecialValue(Index, &V);
  if (EFI_ERROR(Status)) return Status;

  SETUP_VARIABLE_ARRAY *Cache = &gVariableStore.SetupVariableCache;
  if (Index == VAR_INDEX_LANGUAGE && Index < Cache->Count && Cache->Entries != NULL) {
    // The language is a whole code: drop what a longer code left behind.
    SETUP_VARIABLE_ENTRY *Entry = &Cache->Entries[Index];
    VOID *Copy = AllocateCopyPool((UINTN)V.Width, V.Value);
    if (Copy == NULL) return EFI_OUT_OF_RESOURCES;
    FreePool(Entry->Buffer);
    Entry->Buffer = Copy;
    Entry->Size = V.Width;
  } else {
    Status = CopyVariableBytes(VARIABLE_COPY_WRITE, Cache, Index, V.Offset, V.Width, (VOID *)V.Value);
    if (EFI_ERROR(Status)) return Status;
  }

  if (!Quiet && Index == VAR_INDEX_LANGUAGE) {
    gVariableStore.TextRedrawRequest = TRUE;
    Status = WriteSetupVariable(Index, V.Value, V.Width);
  }
  if (!Quiet && !HasNoChangedHook(Index)) {
    InvokeHook(HOOK_VALUE_CHANGED, HookNoOperation);
    gVariableStore.SetupValueChanged = TRUE;
  }
  return Status;
}

// Moves Order[From + 1 .. To - 1] one place towards the front.
VOID ShiftDown(UINT16 *Order, UINT32 From, UINT32 To) {
  for (UINT32 I = From; I + 1 < To; I++) Order[I] = Order[I + 1];
}

}  // namespace

EFI_STATUS EFIAPI GetVariableValue(UINT32 Index, UINT64 Offset, UINT64 Width, VOID *Value, BOOLEAN FromDefaults) {
  SETUP_VARIABLE_ARRAY *Array = (FromDefaults || gVariableStore.SetupVariableCache.Entries == NULL)
                                    ? &gVariableStore.StdDefaults
                                    : &gVariableStore.SetupVariableCache;
  EFI_STATUS Status = CopyVariableBytes(VARIABLE_COPY_READ, Array, Index, Offset, Width, Value);
  if (EFI_ERROR(Status) || Index != VAR_INDEX_LANGUAGE) return Status;
  UINT16 Language = 0;
  if (LanguageValueToIndex(&Array->Entries[Index], &Language)) {
    ZeroMem(Value, (UINTN)Width);
    CopyMem(Value, &Language, (UINTN)(Width < 2 ? Width : 2));
  }
  return Status;
}

EFI_STATUS EFIAPI SetVariableValue(UINT32 Index, UINT64 Offset, UINT64 Width, const VOID *Value) {
  return SetValue(Index, Offset, Width, Value, FALSE);
}

EFI_STATUS EFIAPI SetVariableValueQuiet(UINT32 Index, UINT64 Offset, UINT64 Width, const VOID *Value) {
  return SetValue(Index, Offset, Width, Value, TRUE);
}

EFI_STATUS EFIAPI PlaceOrderEntry(const UINT16 *Order, UINT32 Count, UINT16 Marker, UINT64 Offset, UINT64 Width,
                                  const VOID *Value, UINT16 **NewOrder) {
  if (Order == NULL || Value == NULL || NewOrder == NULL || Width != 2 || Count == 0) return EFI_INVALID_PARAMETER;
  UINT64 Position = Offset / 2;
  if (Position >= Count) return EFI_INVALID_PARAMETER;
  UINT16 *L = (UINT16 *)AllocateCopyPool((UINTN)Count * 2, Order);
  if (L == NULL) return EFI_OUT_OF_RESOURCES;
  *NewOrder = L;
  UINT32 P = (UINT32)Position;
  UINT16 N = ReadUint16(Value);
  UINT32 Found = Count;
  for (UINT32 I = 0; I < Count; I++)
    if (L[I] == N && I != P) {
      Found = I;
      break;
    }

  if (L[P] == N) return EFI_SUCCESS;
  if (N == Marker) {
    // Disable position P: the rest moves up and the marker goes last.
    ShiftDown(L, P, Count);
    L[Count - 1] = Marker;
    return EFI_SUCCESS;
  }
  if (L[P] == Marker) {
    if (Found == Count) {
      // A new option takes the first disabled slot.
      for (UINT32 I = 0; I < Count; I++)
        if (L[I] == Marker) {
          L[I] = N;
          break;
        }
      return EFI_SUCCESS;
    }
    // N becomes the last enabled entry: the entries after it up to the first
    // marker move up, and N goes just before that marker.
    UINT32 Boundary = Count;
    for (UINT32 I = Found + 1; I < Count; I++)
      if (L[I] == Marker) {
        Boundary = I;
        break;
      }
    ShiftDown(L, Found, Boundary);
    L[Boundary - 1] = N;
    return EFI_SUCCESS;
  }
  // Two options trade places.
  UINT16 Old = L[P];
  L[P] = N;
  if (Found != Count) L[Found] = Old;
  return EFI_SUCCESS;
}

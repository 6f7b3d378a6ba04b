/*
 * Publishes a board's setup forms from one packed table: each driver record becomes a handle with
 * a vendor device path and a config access interface, and its package list goes to the HII
 * database. BoardFormsStart checks the table and installs the drivers in order; BoardFormsStop
 * removes them from the last. In between, ExtractConfig and RouteConfig split a string into single
 * configurations, match each header to a store, and read or write the UEFI variable behind it.
 * Store bytes are not cached, so each request reads the variable again. The shared state is
 * gForms, which points into the caller's table for defaults and package lists, so the table must
 * stay in place while drivers are installed.
 */
#include "BoardForms.h"

#include "BoardFormTable.h"
#include "efi/protocols/HiiConfigRouting.h"
#include "efi/protocols/HiiDatabase.h"
#include "engine/core/Print.h"

namespace {

#define BOARD_FORM_DRIVER_SIGNATURE SIGNATURE_64('X', '9', 'B', 'R', 'D', 'F', 'R', 'M')
// A store larger than this is no store of a board's forms.
#define MAX_STORE_BYTES 0x10000

#pragma pack(push, 1)
// Packed so that the two nodes follow each other without a gap. The whole struct is also used as
// raw bytes: AppendHeader prints it as PATH digits and AddressedStore compares it with the parsed
// ones.
struct VENDOR_PATH {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

// The protocol comes first, so This is the driver; the signature catches an
// interface that is not one of ours.
struct BOARD_FORM_DRIVER {
  EFI_HII_CONFIG_ACCESS_PROTOCOL Access;
  UINT64 Signature;
  VENDOR_PATH Path;
  // NULL while the protocols are not installed, as HiiHandle is while no package list is
  // registered. RemoveDriver goes by these two to know what is left to undo.
  EFI_HANDLE Handle;
  EFI_HII_HANDLE HiiHandle;
  BOARD_FORM_DRIVER_RECORD Info;
  // Points into gForms.Stores and is not owned by the driver.
  const BOARD_FORM_STORE_RECORD *Stores;  // Info.StoreCount of them
};

// Drivers being non-NULL is the mark that the forms are started. The first Count entries of
// Drivers are the fully installed ones, and the accessors at the end of the file show no others.
struct BoardFormsState {
  BOARD_FORMS_SERVICES Services;
  const UINT8 *Table;
  EFI_HII_DATABASE_PROTOCOL *Database;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing;
  BOARD_FORM_STORE_RECORD *Stores;  // aligned copies of the table's records
  BOARD_FORM_DRIVER *Drivers;
  UINTN Count;  // installed
};
BoardFormsState gForms;

EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gConfigAccessGuid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;

// The table's records may lie at addresses that do not suit their types, so they are copied out
// before their fields are read.
VOID Copy(VOID *To, const VOID *From, UINTN Size) { __builtin_memcpy(To, From, Size); }

// Without a Log service nothing is formatted. The text goes through a buffer of 256 bytes, so
// longer lines do not fit.
VOID EFIAPI Log(const CHAR8 *Format, ...) {
  if (gForms.Services.Log == NULL) return;
  CHAR8 Line[256];
  VA_LIST Marker;
  VA_START(Marker, Format);
  AsciiVPrintToBuffer(Line, sizeof Line, Format, Marker);
  VA_END(Marker);
  gForms.Services.Log(Line);
}

// Returns NULL on failure, which callers must check. The memory is not cleared.
VOID *Allocate(UINTN Size) {
  VOID *P = NULL;
  if (EFI_ERROR(gForms.Services.Bs->AllocatePool(EfiBootServicesData, Size, &P))) return NULL;
  return P;
}

// NULL is accepted, so the error paths can free everything they might have allocated without
// tracking how far they came.
VOID Free(VOID *P) {
  if (P != NULL) gForms.Services.Bs->FreePool(P);
}

// Bytes at Offset, Size long, lie inside the table of TableSize bytes.
BOOLEAN Inside(UINT64 Offset, UINT64 Size, UINTN TableSize) { return Offset <= TableSize && Size <= TableSize - Offset; }

// Checks every record and every offset of the table before any is used.
EFI_STATUS CheckTable(const UINT8 *Table, UINTN Size) {
  BOARD_FORM_TABLE_HEADER H;
  if (Table == NULL || Size < sizeof H) return EFI_VOLUME_CORRUPTED;
  Copy(&H, Table, sizeof H);
  // The size in the header must match the given size exactly. A table without drivers is refused
  // too, so the driver array allocated later is never empty.
  if (H.Signature != BOARD_FORM_TABLE_SIGNATURE || H.Version != BOARD_FORM_TABLE_VERSION || H.Size != Size ||
      H.DriverCount == 0)
    return EFI_VOLUME_CORRUPTED;
  // The count is widened to 64 bits before it is multiplied, so a huge count gives a huge offset
  // for Inside to refuse instead of a small wrapped one.
  UINT64 Drivers = sizeof H, Stores = Drivers + (UINT64)H.DriverCount * sizeof(BOARD_FORM_DRIVER_RECORD);
  // The driver records end where the store records begin, so this one test covers both arrays.
  if (!Inside(Stores, (UINT64)H.StoreCount * sizeof(BOARD_FORM_STORE_RECORD), Size)) return EFI_VOLUME_CORRUPTED;
  for (UINTN I = 0; I < H.DriverCount; I++) {
    BOARD_FORM_DRIVER_RECORD D;
    Copy(&D, Table + Drivers + I * sizeof D, sizeof D);
    EFI_HII_PACKAGE_LIST_HEADER List;
    // FirstStore is compared first, which keeps the subtraction from going below zero. With 5
    // stores in the table and FirstStore 3, StoreCount may be at most 2. The last character of the
    // name must be NUL so that printing it stops inside the array.
    if (!Inside(D.PackageListOffset, D.PackageListSize, Size) || D.PackageListSize < sizeof List ||
        D.FirstStore > H.StoreCount || D.StoreCount > H.StoreCount - D.FirstStore ||
        D.Name[BOARD_FORM_DRIVER_NAME_CHARS - 1] != 0)
      return EFI_VOLUME_CORRUPTED;
    Copy(&List, Table + D.PackageListOffset, sizeof List);
    // NewPackageList is given only a pointer and goes by the length in the list itself, so that
    // length must be the one whose range was checked.
    if (List.PackageLength != D.PackageListSize) return EFI_VOLUME_CORRUPTED;
  }
  for (UINTN I = 0; I < H.StoreCount; I++) {
    BOARD_FORM_STORE_RECORD S;
    Copy(&S, Table + Stores + I * sizeof S, sizeof S);
    // A size of 0 is refused because SetVariable with no data deletes a variable. An empty name is
    // refused because ParseHeader uses one to mean a name too long for any store.
    if (S.Kind > BOARD_FORM_STORE_NAME_VALUE || S.Size == 0 || S.Size > MAX_STORE_BYTES ||
        !Inside(S.DefaultsOffset, S.Size, Size) || S.Name[0] == 0 || S.Name[BOARD_FORM_STORE_NAME_CHARS - 1] != 0)
      return EFI_VOLUME_CORRUPTED;
  }
  return EFI_SUCCESS;
}

// The cast holds only because Access is the first member. Each protocol entry point calls this
// before it touches the driver.
BOARD_FORM_DRIVER *DriverOf(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This) {
  BOARD_FORM_DRIVER *D = (BOARD_FORM_DRIVER *)This;
  return D != NULL && D->Signature == BOARD_FORM_DRIVER_SIGNATURE ? D : NULL;
}

// The loop stops at the first difference or at the common end, so the last comparison is true only
// when both strings ended together.
BOOLEAN SameText(const CHAR16 *A, const CHAR16 *B) {
  while (*A != 0 && *A == *B) A++, B++;
  return *A == *B;
}

// The store's bytes in Block (its Size): the variable's, over the forms'
// defaults. *Found is the variable's size, 0 when it does not exist. A
// variable of another size keeps its bytes: a shorter one (as the setup
// engine writes an EFI store up to its last question) is completed from the
// defaults, a longer one gives its first bytes. Never reads past Block.
EFI_STATUS ReadStore(const BOARD_FORM_STORE_RECORD *S, UINT8 *Block, UINTN *Found) {
  // The defaults go in first, so whatever the variable does not cover keeps them. For a store of 8
  // bytes, a variable of 5 replaces bytes 0 to 4 and leaves 5 to 7 at their defaults; a variable
  // of 12 gives its first 8.
  Copy(Block, gForms.Table + S->DefaultsOffset, S->Size);
  UINTN Size = 0;
  UINT32 Attributes = 0;
  EFI_GUID Guid = S->Guid;
  EFI_RUNTIME_SERVICES *Rt = gForms.Services.Rt;
  // Called with size 0 only to learn the size: a variable that holds data answers
  // EFI_BUFFER_TOO_SMALL and sets Size.
  EFI_STATUS Status = Rt->GetVariable((CHAR16 *)S->Name, &Guid, &Attributes, &Size, NULL);
  *Found = 0;
  if (Status == EFI_NOT_FOUND) return EFI_SUCCESS;
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_SUCCESS;  // an empty variable
  // GetVariable hands over a variable whole or not at all, so a longer one cannot be read straight
  // into Block and needs a buffer of its own size.
  UINT8 *Whole = (UINT8 *)Allocate(Size != 0 ? Size : 1);
  if (Whole == NULL) return EFI_OUT_OF_RESOURCES;
  UINTN Read = Size;
  Status = Rt->GetVariable((CHAR16 *)S->Name, &Guid, &Attributes, &Read, Whole);
  if (!EFI_ERROR(Status)) {
    *Found = Read;
    Copy(Block, Whole, Read < S->Size ? Read : S->Size);
  }
  Free(Whole);
  return Status;
}

// Replaces the variable as a whole. To change only part of a store, the caller must fill Block
// with ReadStore first, as RouteOne does.
EFI_STATUS WriteStore(const BOARD_FORM_STORE_RECORD *S, const UINT8 *Block) {
  EFI_GUID Guid = S->Guid;
  return gForms.Services.Rt->SetVariable((CHAR16 *)S->Name, &Guid, S->Attributes, S->Size, (VOID *)Block);
}

// A store variable that does not exist is created from the defaults; one of
// another size keeps what it holds (logged), until the next save writes it
// whole.
VOID SeedStores(const BOARD_FORM_DRIVER *D) {
  for (UINTN I = 0; I < D->Info.StoreCount; I++) {
    const BOARD_FORM_STORE_RECORD *S = &D->Stores[I];
    UINT8 *Block = (UINT8 *)Allocate(S->Size);
    if (Block == NULL) {
      Log("board forms: %a: %S: %r", D->Info.Name, S->Name, EFI_OUT_OF_RESOURCES);
      // A store that fails is logged and passed over. No status goes back to InstallDriver, so the
      // driver is installed all the same.
      continue;
    }
    UINTN Found = 0;
    EFI_STATUS Status = ReadStore(S, Block, &Found);
    if (EFI_ERROR(Status)) {
      Log("board forms: %a: %S cannot be read: %r", D->Info.Name, S->Name, Status);
    } else if (Found == 0) {
      // ReadStore found no variable to lay over the defaults, so Block holds just those.
      Status = WriteStore(S, Block);
      Log("board forms: %a: %S created from the forms' defaults: %r", D->Info.Name, S->Name, Status);
    } else if (Found != S->Size) {
      Log("board forms: %a: %S has %d bytes, not %d: %a", D->Info.Name, S->Name, (int)Found, (int)S->Size,
          Found < S->Size ? "the forms' defaults stand for the rest" : "the bytes past the store are left out");
    }
    Free(Block);
  }
}

// A growing string in pool memory; a failed allocation sticks.
struct TEXT {
  // A TEXT set to {} is a valid empty one with Chars NULL. Length leaves out the terminator, and
  // Capacity counts characters, not bytes. The owner frees Chars, also after a failure.
  CHAR16 *Chars;
  UINTN Length, Capacity;
  BOOLEAN Failed;
};

VOID Append(TEXT *T, const CHAR16 *S, UINTN N) {
  if (T->Failed) return;
  // One more character is kept for the terminator, and the room is doubled so that appending digit
  // by digit does not allocate each time. Five characters added to an empty text need 6 and get
  // 12. Even N = 0 allocates, which turns a NULL Chars into an empty string.
  if (T->Length + N + 1 > T->Capacity) {
    UINTN Capacity = (T->Length + N + 1) * 2;
    CHAR16 *More = (CHAR16 *)Allocate(Capacity * sizeof(CHAR16));
    if (More == NULL) {
      // The text so far stays in Chars, and later calls do nothing, so a caller can append many
      // parts and test Failed once at the end.
      T->Failed = TRUE;
      return;
    }
    if (T->Chars != NULL) Copy(More, T->Chars, T->Length * sizeof(CHAR16));
    Free(T->Chars);
    T->Chars = More;
    T->Capacity = Capacity;
  }
  Copy(T->Chars + T->Length, S, N * sizeof(CHAR16));
  T->Length += N;
  T->Chars[T->Length] = 0;
}

UINTN Length(const CHAR16 *S) {
  UINTN N = 0;
  while (S[N] != 0) N++;
  return N;
}

VOID AppendText(TEXT *T, const CHAR16 *S) { Append(T, S, Length(S)); }

const CHAR16 kUpper[] = u"0123456789ABCDEF";
const CHAR16 kLower[] = u"0123456789abcdef";

// Only the low four bits count, so callers can pass a shifted value without masking it.
VOID AppendDigit(TEXT *T, const CHAR16 *Digits, UINTN Value) { Append(T, &Digits[Value & 0xF], 1); }

// Bytes in order, two lower-case digits each (the header's GUID and PATH).
VOID AppendBytes(TEXT *T, const UINT8 *Data, UINTN Size) {
  for (UINTN I = 0; I < Size; I++) {
    AppendDigit(T, kLower, Data[I] >> 4);
    AppendDigit(T, kLower, Data[I]);
  }
}

// Fills the array from its end, as the lowest digit comes out first. For 0x1A0 the digits land in
// slots 16, 15 and 14, and three characters from slot 14 on give "1a0". The do loop makes 0 come
// out as "0", and 16 digits are enough for 64 bits.
VOID AppendNumber(TEXT *T, UINT64 Value) {
  CHAR16 Digits[17];
  UINTN N = 0;
  do {
    Digits[16 - N++] = kLower[Value & 0xF];
    Value >>= 4;
  } while (Value != 0);
  Append(T, Digits + 17 - N, N);
}

// A value of a name/value store: up to 8 bytes a number (the last byte's
// digits first), longer values four digits per UTF-16 character.
VOID AppendNameValue(TEXT *T, const UINT8 *Data, UINTN Size) {
  if (Size <= 8) {
    // Bytes 34 12 (hex) come out as "1234", the number they hold in little-endian order. The test
    // before the decrement ends the unsigned count at 0 without wrapping.
    for (UINTN I = Size; I-- > 0;) {
      AppendDigit(T, kUpper, Data[I] >> 4);
      AppendDigit(T, kUpper, Data[I]);
    }
    return;
  }
  // Bytes 41 00 (hex) form the character 0x0041 and come out as "0041". An odd last byte has no
  // partner and is left out.
  for (UINTN I = 0; I + 1 < Size; I += 2) {
    UINT16 C = (UINT16)(Data[I] | Data[I + 1] << 8);
    for (INTN Shift = 12; Shift >= 0; Shift -= 4) AppendDigit(T, kUpper, C >> Shift);
  }
}

// Writes the form that ParseHeader reads back, with the fields in the same order. Each character
// of the name takes four digits, so "A" becomes "0041".
VOID AppendHeader(TEXT *T, const BOARD_FORM_DRIVER *D, const BOARD_FORM_STORE_RECORD *S) {
  AppendText(T, u"GUID=");
  AppendBytes(T, (const UINT8 *)&S->Guid, sizeof S->Guid);
  AppendText(T, u"&NAME=");
  for (const CHAR16 *C = S->Name; *C != 0; C++)
    for (INTN Shift = 12; Shift >= 0; Shift -= 4) AppendDigit(T, kLower, *C >> Shift);
  AppendText(T, u"&PATH=");
  AppendBytes(T, (const UINT8 *)&D->Path, sizeof D->Path);
}

INTN HexDigit(CHAR16 C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// Compares within End instead of looking for a terminator, because one configuration is usually a
// stretch inside a longer string.
BOOLEAN At(const CHAR16 *S, UINTN Pos, UINTN End, const CHAR16 *Word) {
  for (UINTN I = 0; Word[I] != 0; I++)
    if (Pos + I >= End || S[Pos + I] != Word[I]) return FALSE;
  return TRUE;
}

// Returns Pos itself when no digit stands there, which callers see as an empty run.
UINTN HexRunEnd(const CHAR16 *S, UINTN Pos, UINTN End) {
  while (Pos < End && HexDigit(S[Pos]) >= 0) Pos++;
  return Pos;
}

// The parsed <ConfigHdr> of one configuration string.
struct HEADER {
  EFI_GUID Guid;
  CHAR16 Name[BOARD_FORM_STORE_NAME_CHARS];  // empty when too long for any store
  UINT8 Path[sizeof(VENDOR_PATH)];
  BOOLEAN PathFits;  // the path has the size of ours
  UINTN End;         // where the header ends
};

// Reads "Field=<hex digits>" at *Pos, the digits ending at '&' or End.
BOOLEAN HexField(const CHAR16 *S, UINTN *Pos, UINTN End, const CHAR16 *Field, UINTN *First, UINTN *Last) {
  // When the field name is missing, *Pos stays where it was. Otherwise it moves behind the digits,
  // even if the character there makes the result FALSE.
  if (!At(S, *Pos, End, Field)) return FALSE;
  *First = *Pos + Length(Field);
  *Last = HexRunEnd(S, *First, End);
  *Pos = *Last;
  return *Last == End || S[*Last] == u'&';
}

// Both positions must hold hex digits; ParseHeader calls this only after HexField has walked over
// them.
UINT8 ByteAt(const CHAR16 *S, UINTN Pos) { return (UINT8)(HexDigit(S[Pos]) << 4 | HexDigit(S[Pos + 1])); }

EFI_STATUS ParseHeader(const CHAR16 *S, UINTN Begin, UINTN End, HEADER *H, UINTN *Fault) {
  // The zeroes carry meaning: a name that is too long stays empty, a path of another size stays
  // all zero, and a name that fits is terminated by them.
  __builtin_memset(H, 0, sizeof *H);
  UINTN Pos = Begin, First, Last;
  *Fault = Pos;
  // A GUID is 16 bytes, so exactly 32 digits are accepted. Before each field is read, *Fault is
  // set to its start, so an error points at the field that could not be read.
  if (!HexField(S, &Pos, End, u"GUID=", &First, &Last) || Last - First != 32) return EFI_INVALID_PARAMETER;
  for (UINTN I = 0; I < 16; I++) ((UINT8 *)&H->Guid)[I] = ByteAt(S, First + 2 * I);
  *Fault = Pos;
  if (!HexField(S, &Pos, End, u"&NAME=", &First, &Last) || (Last - First) % 4 != 0) return EFI_INVALID_PARAMETER;
  UINTN Chars = (Last - First) / 4;
  if (Chars < BOARD_FORM_STORE_NAME_CHARS)
    for (UINTN I = 0; I < Chars; I++) {
      UINT16 C = 0;
      // Four digits make one character, highest first: "0041" gives 0x0041. HexField has already
      // made sure that no digit is -1.
      for (UINTN K = 0; K < 4; K++) C = (UINT16)(C << 4 | HexDigit(S[First + 4 * I + K]));
      H->Name[I] = C;
    }
  *Fault = Pos;
  if (!HexField(S, &Pos, End, u"&PATH=", &First, &Last) || (Last - First) % 2 != 0) return EFI_INVALID_PARAMETER;
  // A path of another size is not a syntax error. It belongs to some other driver, so the string
  // later fails with EFI_NOT_FOUND instead of EFI_INVALID_PARAMETER.
  H->PathFits = (Last - First) / 2 == sizeof H->Path;
  if (H->PathFits)
    for (UINTN I = 0; I < sizeof H->Path; I++) H->Path[I] = ByteAt(S, First + 2 * I);
  // Offsets or named values start here. If this equals the end of the string, the header stands
  // alone and asks for the whole store.
  H->End = Pos;
  return EFI_SUCCESS;
}

// The store a configuration string's header names: a buffer or EFI store by
// its GUID and name, else the name/value store of the GUID, whatever the name.
const BOARD_FORM_STORE_RECORD *AddressedStore(const BOARD_FORM_DRIVER *D, const HEADER *H) {
  // A path of another size was left all zeroes, which no driver's is.
  if (__builtin_memcmp(H->Path, &D->Path, sizeof D->Path) != 0) return NULL;
  // Stores with a matching name are tried first, so a name/value store that shares the GUID cannot
  // take a header meant for a buffer store.
  for (UINTN I = 0; I < D->Info.StoreCount; I++) {
    const BOARD_FORM_STORE_RECORD *S = &D->Stores[I];
    if (S->Kind != BOARD_FORM_STORE_NAME_VALUE && S->Guid == H->Guid && SameText(S->Name, H->Name)) return S;
  }
  // Each value of a name/value store has a record of its own, and the records belong together by
  // GUID. The first one found only stands for the group; NamedValue picks the single values.
  for (UINTN I = 0; I < D->Info.StoreCount; I++)
    if (D->Stores[I].Kind == BOARD_FORM_STORE_NAME_VALUE && D->Stores[I].Guid == H->Guid) return &D->Stores[I];
  return NULL;
}

// The value of the name/value store of Guid named S[First, Last), or NULL.
const BOARD_FORM_STORE_RECORD *NamedValue(const BOARD_FORM_DRIVER *D, const EFI_GUID &Guid, const CHAR16 *S,
                                          UINTN First, UINTN Last) {
  for (UINTN I = 0; I < D->Info.StoreCount; I++) {
    const BOARD_FORM_STORE_RECORD *V = &D->Stores[I];
    if (V->Kind != BOARD_FORM_STORE_NAME_VALUE || !(V->Guid == Guid)) continue;
    UINTN N = 0;
    while (N < Last - First && V->Name[N] == S[First + N]) N++;
    // The record's name must end here as well, or "Boot" would match a value called "BootOrder".
    if (N == Last - First && V->Name[N] == 0) return V;
  }
  return NULL;
}

// One "&Name[=digits]" item of a name/value string at *Pos; FALSE when the
// text there is none. A lone '&' at the end is no item and no fault.
struct NAME_ITEM {
  // Positions in the string, each Last one past the end. The value's positions are set only when
  // HasValue is TRUE.
  UINTN NameFirst, NameLast;
  BOOLEAN HasValue;
  UINTN ValueFirst, ValueLast;
};

// In "&Mode=1F&Lang" the first call gives the name Mode with the value 1F and leaves *Pos at the
// second '&'; the next gives Lang without a value, and the one after sets *Done. *Pos moves only
// when an item was read, so after a FALSE it still marks the faulty one.
BOOLEAN NextItem(const CHAR16 *S, UINTN *Pos, UINTN End, NAME_ITEM *Item, BOOLEAN *Done) {
  *Done = *Pos >= End || (*Pos + 1 == End && S[*Pos] == u'&');
  if (*Done) return TRUE;
  if (S[*Pos] != u'&') return FALSE;
  // A position here, which hides the function At inside this one.
  UINTN At = *Pos + 1;
  Item->NameFirst = At;
  while (At < End && S[At] != u'&' && S[At] != u'=') At++;
  Item->NameLast = At;
  if (Item->NameLast == Item->NameFirst) return FALSE;
  Item->HasValue = At < End && S[At] == u'=';
  if (Item->HasValue) {
    Item->ValueFirst = At + 1;
    At = HexRunEnd(S, At + 1, End);
    Item->ValueLast = At;
    // "=" must be followed by at least one hex digit, and the digits must run up to the next '&'
    // or the end.
    if (At == Item->ValueFirst || (At < End && S[At] != u'&')) return FALSE;
  }
  *Pos = At;
  return TRUE;
}

// Decodes a value's digits into Out (the value's Size bytes); digits that
// would not fit are left out (RouteOne refuses them first).
VOID DecodeNameValue(const CHAR16 *S, UINTN First, UINTN Last, UINT8 *Out, UINTN Size) {
  // Clearing first lets a short number leave the high bytes at 0.
  __builtin_memset(Out, 0, Size);
  UINTN Digits = Last - First;
  if (Size <= 8) {
    for (UINTN K = 0; K < Digits; K++) {
      // "1F3" for a value of 2 bytes: '1' is nibble 2 and goes to the low half of byte 1, 'F' and
      // '3' fill byte 0, which gives F3 01, the number 0x01F3.
      UINTN Nibble = Digits - 1 - K;  // 0: the low nibble of byte 0
      if (Nibble / 2 < Size) Out[Nibble / 2] |= (UINT8)(HexDigit(S[First + K]) << (4 * (Nibble % 2)));
    }
    return;
  }
  // Four digits per character; a short last group is left out.
  for (UINTN I = 0, Byte = 0; I + 4 <= Digits && Byte + 1 < Size; I += 4, Byte += 2) {
    UINT16 C = 0;
    for (UINTN K = 0; K < 4; K++) C = (UINT16)(C << 4 | HexDigit(S[First + I + K]));
    // Low byte first, the reverse of AppendNameValue: "0041" is stored as 41 00.
    Out[Byte] = (UINT8)C;
    Out[Byte + 1] = (UINT8)(C >> 8);
  }
}

// A NUL-terminated pool copy of S[Begin, End), with Tail appended.
CHAR16 *CopyOf(const CHAR16 *S, UINTN Begin, UINTN End, const TEXT *Tail) {
  // The routing protocol wants a string that ends with its one configuration, while S may go on
  // with the next. The caller frees the copy.
  TEXT T = {};
  Append(&T, S + Begin, End - Begin);
  if (Tail != NULL && Tail->Chars != NULL) Append(&T, Tail->Chars, Tail->Length);
  if (T.Failed) Free(T.Chars);
  return T.Failed ? NULL : T.Chars;
}

// A failed read is carried in Out->Failed just like a failed allocation, so the callers report
// both as EFI_OUT_OF_RESOURCES.
VOID AppendValueOf(TEXT *Out, const BOARD_FORM_STORE_RECORD *V) {
  UINT8 *Block = (UINT8 *)Allocate(V->Size);
  UINTN Found = 0;
  if (Block == NULL || EFI_ERROR(ReadStore(V, Block, &Found))) {
    Out->Failed = TRUE;
    Free(Block);
    return;
  }
  AppendText(Out, u"&");
  AppendText(Out, V->Name);
  AppendText(Out, u"=");
  AppendNameValue(Out, Block, V->Size);
  Free(Block);
}

// The answer to one <ConfigRequest> S[Begin, End), appended to *Out.
EFI_STATUS ExtractOne(const BOARD_FORM_DRIVER *D, const CHAR16 *S, UINTN Begin, UINTN End, TEXT *Out,
                      UINTN *Fault) {
  HEADER H;
  EFI_STATUS Status = ParseHeader(S, Begin, End, &H, Fault);
  if (EFI_ERROR(Status)) return Status;
  *Fault = Begin;
  const BOARD_FORM_STORE_RECORD *Store = AddressedStore(D, &H);
  if (Store == NULL) return EFI_NOT_FOUND;
  // Answers to several requests are collected in one text, joined by '&'.
  if (Out->Length != 0) AppendText(Out, u"&");

  if (Store->Kind != BOARD_FORM_STORE_NAME_VALUE) {
    // A header alone asks for the whole store.
    TEXT Whole = {};
    if (H.End == End) {
      // For a store of 28 bytes the request becomes the header followed by "&OFFSET=0&WIDTH=1c".
      AppendText(&Whole, u"&OFFSET=0&WIDTH=");
      AppendNumber(&Whole, Store->Size);
    }
    CHAR16 *Request = Whole.Failed ? NULL : CopyOf(S, Begin, End, &Whole);
    Free(Whole.Chars);
    UINT8 *Block = (UINT8 *)Allocate(Store->Size);
    UINTN Found = 0;
    Status = Request == NULL || Block == NULL ? EFI_OUT_OF_RESOURCES : ReadStore(Store, Block, &Found);
    EFI_STRING Config = NULL, Progress = NULL;
    if (!EFI_ERROR(Status))
      Status = gForms.Routing->BlockToConfig(gForms.Routing, Request, Block, Store->Size, &Config, &Progress);
    // Progress points into the copy, so it is turned into a position in S, and this must happen
    // before Request is freed. A position in the appended tail has no counterpart in S; *Fault
    // then stays at the start of the request.
    if (EFI_ERROR(Status) && Progress != NULL && Request != NULL && Progress >= Request &&
        (UINTN)(Progress - Request) <= End - Begin)
      *Fault = Begin + (UINTN)(Progress - Request);
    if (!EFI_ERROR(Status)) AppendText(Out, Config);
    // BlockToConfig allocates the answer from pool and leaves it to its caller to free.
    Free(Config);
    Free(Block);
    Free(Request);
    if (Status == EFI_DEVICE_ERROR) return EFI_INVALID_PARAMETER;  // a block past the store's end
    return Out->Failed && !EFI_ERROR(Status) ? EFI_OUT_OF_RESOURCES : Status;
  }

  // Name/value: the header as asked, then each value asked for (all of them
  // when none is named).
  NAME_ITEM Item;
  BOOLEAN Done = FALSE, Named = FALSE;
  // The first pass only checks: each item must be well formed, name a known value and carry no
  // "=". Output starts after the whole request has been accepted.
  for (UINTN Pos = H.End;;) {
    *Fault = Pos;
    if (!NextItem(S, &Pos, End, &Item, &Done)) return EFI_INVALID_PARAMETER;
    if (Done) break;
    if (NamedValue(D, H.Guid, S, Item.NameFirst, Item.NameLast) == NULL) return EFI_NOT_FOUND;
    if (Item.HasValue) return EFI_INVALID_PARAMETER;
    Named = TRUE;
  }
  Append(Out, S + Begin, H.End - Begin);
  // Goes through the records, not the request, so the values come in table order and one that was
  // named twice is answered once.
  for (UINTN I = 0; I < D->Info.StoreCount; I++) {
    const BOARD_FORM_STORE_RECORD *V = &D->Stores[I];
    if (V->Kind != BOARD_FORM_STORE_NAME_VALUE || !(V->Guid == H.Guid)) continue;
    BOOLEAN Asked = !Named;
    for (UINTN Pos = H.End; Named && !Asked;) {
      // The result can be ignored because the first pass has already accepted each item of this
      // string.
      NextItem(S, &Pos, End, &Item, &Done);
      if (Done) break;
      Asked = NamedValue(D, H.Guid, S, Item.NameFirst, Item.NameLast) == V;
    }
    if (Asked) AppendValueOf(Out, V);
  }
  *Fault = End;
  return Out->Failed ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

// Every store: a whole-store answer for each buffer and EFI store, one
// configuration string per name/value value.
EFI_STATUS ExtractAll(const BOARD_FORM_DRIVER *D, TEXT *Out) {
  for (UINTN I = 0; I < D->Info.StoreCount; I++) {
    const BOARD_FORM_STORE_RECORD *S = &D->Stores[I];
    TEXT Request = {};
    AppendHeader(&Request, D, S);
    if (S->Kind == BOARD_FORM_STORE_NAME_VALUE) {
      if (Out->Length != 0) AppendText(Out, u"&");
      if (Request.Chars != NULL) AppendText(Out, Request.Chars);
      AppendValueOf(Out, S);
      Free(Request.Chars);
      continue;
    }
    UINTN Fault = 0;
    // The request is a header alone, which ExtractOne takes as asking for the whole store.
    EFI_STATUS Status = Request.Failed ? EFI_OUT_OF_RESOURCES : ExtractOne(D, Request.Chars, 0, Request.Length, Out, &Fault);
    Free(Request.Chars);
    if (EFI_ERROR(Status)) return Status;
  }
  return Out->Failed ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

// The configuration strings of S, each [Begin, End): split before "&GUID=".
UINTN NextConfigEnd(const CHAR16 *S, UINTN Begin, UINTN Length) {
  // Starts one past Begin so that the search cannot stop at the configuration's own first
  // character. The result is the position of the separating '&', and callers go on one behind it.
  for (UINTN I = Begin + 1; I < Length; I++)
    if (S[I] == u'&' && At(S, I + 1, Length, u"GUID=")) return I;
  return Length;
}

EFI_STATUS RouteOne(const BOARD_FORM_DRIVER *D, const CHAR16 *S, UINTN Begin, UINTN End, UINTN *Fault) {
  HEADER H;
  EFI_STATUS Status = ParseHeader(S, Begin, End, &H, Fault);
  if (EFI_ERROR(Status)) return Status;
  *Fault = Begin;
  const BOARD_FORM_STORE_RECORD *Store = AddressedStore(D, &H);
  if (Store == NULL) return EFI_NOT_FOUND;

  if (Store->Kind != BOARD_FORM_STORE_NAME_VALUE) {
    CHAR16 *Config = CopyOf(S, Begin, End, NULL);
    UINT8 *Block = (UINT8 *)Allocate(Store->Size);
    UINTN Found = 0, Size = Store->Size;
    // The present bytes are read first because ConfigToBlock changes only the ranges the string
    // names; the rest is written back as it was.
    Status = Config == NULL || Block == NULL ? EFI_OUT_OF_RESOURCES : ReadStore(Store, Block, &Found);
    EFI_STRING Progress = NULL;
    if (!EFI_ERROR(Status)) Status = gForms.Routing->ConfigToBlock(gForms.Routing, Config, Block, &Size, &Progress);
    if (Status == EFI_BUFFER_TOO_SMALL) {
      *Fault = H.End;
      Status = EFI_INVALID_PARAMETER;  // a block past the store's end
    } else if (EFI_ERROR(Status) && Progress != NULL && Config != NULL && Progress >= Config &&
               (UINTN)(Progress - Config) <= End - Begin) {
      *Fault = Begin + (UINTN)(Progress - Config);
    }
    // Written only after the entire string has been applied to Block, so a refused one leaves the
    // variable untouched.
    if (!EFI_ERROR(Status)) Status = WriteStore(Store, Block);
    Free(Block);
    Free(Config);
    return Status;
  }

  // Name/value: every item must name a value of the store and carry digits
  // that fit it; only then is any value written.
  NAME_ITEM Item;
  BOOLEAN Done = FALSE;
  for (UINTN Pos = H.End;;) {
    *Fault = Pos;
    if (!NextItem(S, &Pos, End, &Item, &Done)) return EFI_INVALID_PARAMETER;
    if (Done) break;
    const BOARD_FORM_STORE_RECORD *V = NamedValue(D, H.Guid, S, Item.NameFirst, Item.NameLast);
    if (V == NULL) return EFI_NOT_FOUND;
    // A value of 1 byte takes "FF" but refuses "100". For values longer than 8 bytes the number of
    // digits is not limited here, and DecodeNameValue drops what does not fit.
    if (!Item.HasValue || (V->Size <= 8 && Item.ValueLast - Item.ValueFirst > 2 * V->Size))
      return EFI_INVALID_PARAMETER;
  }
  for (UINTN Pos = H.End;;) {
    *Fault = Pos;
    NextItem(S, &Pos, End, &Item, &Done);
    if (Done) break;
    // Cannot be NULL, as the first pass resolved the same names. If a write fails, *Fault marks
    // that item, and the values before it have already been written.
    const BOARD_FORM_STORE_RECORD *V = NamedValue(D, H.Guid, S, Item.NameFirst, Item.NameLast);
    UINT8 *Block = (UINT8 *)Allocate(V->Size);
    if (Block == NULL) return EFI_OUT_OF_RESOURCES;
    DecodeNameValue(S, Item.ValueFirst, Item.ValueLast, Block, V->Size);
    Status = WriteStore(V, Block);
    Free(Block);
    if (EFI_ERROR(Status)) return Status;
  }
  *Fault = End;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Request,
                                EFI_STRING *Progress, EFI_STRING *Results) {
  const BOARD_FORM_DRIVER *D = DriverOf(This);
  if (D == NULL || Progress == NULL || Results == NULL) return EFI_INVALID_PARAMETER;
  *Results = NULL;
  *Progress = (EFI_STRING)Request;
  TEXT Out = {};
  EFI_STATUS Status = EFI_SUCCESS;
  // A NULL request asks for all stores of the driver; *Progress then stays NULL.
  if (Request == NULL) {
    Status = ExtractAll(D, &Out);
  } else {
    UINTN Total = Length(Request);
    // The second condition sends an empty string through the loop once, where ParseHeader refuses
    // it; otherwise it would count as a success. End + 1 then ends the loop.
    for (UINTN Begin = 0; Begin < Total || (Total == 0 && Begin == 0);) {
      UINTN End = NextConfigEnd(Request, Begin, Total), Fault = Begin;
      Status = ExtractOne(D, Request, Begin, End, &Out, &Fault);
      if (EFI_ERROR(Status)) {
        *Progress = (EFI_STRING)Request + (Fault < End ? Fault : End);
        break;
      }
      Begin = End + 1;
    }
    if (!EFI_ERROR(Status)) *Progress = (EFI_STRING)Request + Total;
  }
  // A driver without stores has nothing to append, and the caller still gets an allocated empty
  // string instead of NULL.
  if (!EFI_ERROR(Status) && Out.Chars == NULL) AppendText(&Out, u"");
  if (!EFI_ERROR(Status) && Out.Failed) Status = EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(Status)) {
    // After an error the answers already collected are dropped and *Results stays NULL. After a
    // success the string belongs to the caller.
    Free(Out.Chars);
    return Status;
  }
  *Results = Out.Chars;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Configuration,
                              EFI_STRING *Progress) {
  const BOARD_FORM_DRIVER *D = DriverOf(This);
  if (D == NULL || Progress == NULL) return EFI_INVALID_PARAMETER;
  *Progress = (EFI_STRING)Configuration;
  if (Configuration == NULL) return EFI_INVALID_PARAMETER;
  UINTN Total = Length(Configuration);
  for (UINTN Begin = 0; Begin < Total || (Total == 0 && Begin == 0);) {
    UINTN End = NextConfigEnd(Configuration, Begin, Total), Fault = Begin;
    // Configurations are applied one after the other. When one is refused, those before it have
    // already been written, and *Progress shows where the work stopped.
    EFI_STATUS Status = RouteOne(D, Configuration, Begin, End, &Fault);
    if (EFI_ERROR(Status)) {
      *Progress = (EFI_STRING)Configuration + (Fault < End ? Fault : End);
      Log("board forms: %a: a configuration refused at character %d of %d: %r", D->Info.Name,
          (int)(*Progress - Configuration), (int)Total, Status);
      return Status;
    }
    Begin = End + 1;
  }
  *Progress = (EFI_STRING)Configuration + Total;
  return EFI_SUCCESS;
}

// The forms' switches take effect when the values are saved, so the driver
// has nothing to do as they change or as a form opens and closes; the
// defaults and the retrieval of values are the browser's.
EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action,
                           EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  (VOID) QuestionId;
  (VOID) Type;
  (VOID) Value;
  if (DriverOf(This) == NULL) return EFI_INVALID_PARAMETER;
  switch (Action) {
    case EFI_BROWSER_ACTION_FORM_OPEN:
    case EFI_BROWSER_ACTION_FORM_CLOSE:
    case EFI_BROWSER_ACTION_CHANGING:
    case EFI_BROWSER_ACTION_CHANGED:
      if (ActionRequest != NULL) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS InstallDriver(BOARD_FORM_DRIVER *D) {
  EFI_BOOT_SERVICES *Bs = gForms.Services.Bs;
  // The variables are set up before the forms become visible, so the browser finds them in place.
  SeedStores(D);
  EFI_STATUS Status =
      Bs->InstallMultipleProtocolInterfaces(&D->Handle, &gDevicePathGuid, &D->Path, &gConfigAccessGuid, &D->Access, NULL);
  if (EFI_ERROR(Status)) {
    D->Handle = NULL;
    return Status;
  }
  const EFI_HII_PACKAGE_LIST_HEADER *List = (const EFI_HII_PACKAGE_LIST_HEADER *)(gForms.Table + D->Info.PackageListOffset);
  // The package list is tied to the driver's handle, so the protocols have to be installed first.
  // D->Handle was NULL then, which made the firmware create a new handle.
  Status = gForms.Database->NewPackageList(gForms.Database, List, D->Handle, &D->HiiHandle);
  if (EFI_ERROR(Status)) {
    D->HiiHandle = NULL;
    if (!EFI_ERROR(Bs->UninstallMultipleProtocolInterfaces(D->Handle, &gDevicePathGuid, &D->Path, &gConfigAccessGuid,
                                                           &D->Access, NULL)))
      D->Handle = NULL;
  }
  return Status;
}

// Undoes InstallDriver in reverse order. Each handle is cleared as soon as its step succeeds, so
// another call after a failure goes on with the step that failed.
EFI_STATUS RemoveDriver(BOARD_FORM_DRIVER *D) {
  if (D->HiiHandle != NULL) {
    EFI_STATUS Status = gForms.Database->RemovePackageList(gForms.Database, D->HiiHandle);
    if (EFI_ERROR(Status)) return Status;
    D->HiiHandle = NULL;
  }
  if (D->Handle != NULL) {
    EFI_STATUS Status = gForms.Services.Bs->UninstallMultipleProtocolInterfaces(
        D->Handle, &gDevicePathGuid, &D->Path, &gConfigAccessGuid, &D->Access, NULL);
    if (EFI_ERROR(Status)) return Status;
    D->Handle = NULL;
  }
  return EFI_SUCCESS;
}

// Setting Drivers to NULL also marks the forms as stopped, which lets BoardFormsStart run again.
VOID FreeState(VOID) {
  Free(gForms.Drivers);
  Free(gForms.Stores);
  gForms.Drivers = NULL;
  gForms.Stores = NULL;
}

}  // namespace

EFI_STATUS BoardFormsStart(const BOARD_FORMS_SERVICES *Services, const UINT8 *Table, UINTN Size) {
  if (Services == NULL || Services->Bs == NULL || Services->Rt == NULL) return EFI_INVALID_PARAMETER;
  if (gForms.Drivers != NULL) return EFI_ALREADY_STARTED;
  // Stored before the table is checked because Log and Allocate take their services from gForms.
  gForms.Services = *Services;
  EFI_STATUS Status = CheckTable(Table, Size);
  if (EFI_ERROR(Status)) {
    Log("board forms: the table does not hold together: %r", Status);
    return Status;
  }
  EFI_GUID DatabaseGuid = EFI_HII_DATABASE_PROTOCOL_GUID, RoutingGuid = EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID;
  Status = Services->Bs->LocateProtocol(&DatabaseGuid, NULL, (VOID **)&gForms.Database);
  if (!EFI_ERROR(Status)) Status = Services->Bs->LocateProtocol(&RoutingGuid, NULL, (VOID **)&gForms.Routing);
  if (EFI_ERROR(Status)) {
    Log("board forms: no HII database or configuration routing: %r", Status);
    return Status;
  }
  BOARD_FORM_TABLE_HEADER H;
  Copy(&H, Table, sizeof H);
  gForms.Table = Table;
  gForms.Count = 0;
  gForms.Drivers = (BOARD_FORM_DRIVER *)Allocate(H.DriverCount * sizeof(BOARD_FORM_DRIVER));
  // The extra record keeps the request above zero bytes when the table has no stores.
  gForms.Stores = (BOARD_FORM_STORE_RECORD *)Allocate((H.StoreCount + 1) * sizeof(BOARD_FORM_STORE_RECORD));
  if (gForms.Drivers == NULL || gForms.Stores == NULL) {
    FreeState();
    return EFI_OUT_OF_RESOURCES;
  }
  // The handles must start as NULL: InstallDriver needs that to get a new handle, and RemoveDriver
  // reads it as nothing to undo.
  __builtin_memset(gForms.Drivers, 0, H.DriverCount * sizeof(BOARD_FORM_DRIVER));
  UINTN StoresAt = sizeof H + H.DriverCount * sizeof(BOARD_FORM_DRIVER_RECORD);
  Copy(gForms.Stores, Table + StoresAt, H.StoreCount * sizeof(BOARD_FORM_STORE_RECORD));
  for (UINTN I = 0; I < H.DriverCount; I++) {
    BOARD_FORM_DRIVER *D = &gForms.Drivers[I];
    Copy(&D->Info, Table + sizeof H + I * sizeof D->Info, sizeof D->Info);
    D->Signature = BOARD_FORM_DRIVER_SIGNATURE;
    D->Access.ExtractConfig = ExtractConfig;
    D->Access.RouteConfig = RouteConfig;
    D->Access.Callback = Callback;
    // CheckTable has made sure that FirstStore and StoreCount stay inside this array. The firmware
    // keeps pointers to Path and Access of each entry, so the driver array must not move while
    // drivers are installed.
    D->Stores = gForms.Stores + D->Info.FirstStore;
    D->Path.Vendor.Header.Type = HARDWARE_DEVICE_PATH;
    D->Path.Vendor.Header.SubType = HW_VENDOR_DP;
    SetDevicePathNodeLength(&D->Path.Vendor.Header, sizeof D->Path.Vendor);
    D->Path.Vendor.Guid = D->Info.VendorGuid;
    D->Path.End.Type = END_DEVICE_PATH_TYPE;
    D->Path.End.SubType = END_ENTIRE_DEVICE_PATH_SUBTYPE;
    SetDevicePathNodeLength(&D->Path.End, sizeof D->Path.End);
    Status = InstallDriver(D);
    Log("board forms: %a: VenHw(%g) with its package list: %r", D->Info.Name, &D->Info.VendorGuid, Status);
    // The first failure ends the loop, but the drivers before it stay installed and its status is
    // returned. With Count above 0 the caller still needs BoardFormsStop; with none installed the
    // memory is released below.
    if (EFI_ERROR(Status)) break;
    gForms.Count++;
  }
  if (gForms.Count == 0) FreeState();
  return Status;
}

// Count goes down only after a driver is gone, so a failed stop can be called again and resumes
// with the same driver. When nothing was started, it does nothing and succeeds.
EFI_STATUS BoardFormsStop(VOID) {
  while (gForms.Count > 0) {
    EFI_STATUS Status = RemoveDriver(&gForms.Drivers[gForms.Count - 1]);
    if (EFI_ERROR(Status)) return Status;
    gForms.Count--;
  }
  FreeState();
  return EFI_SUCCESS;
}

UINTN BoardFormsCount(VOID) { return gForms.Count; }

// An index past the installed drivers gives NULL, also for one whose installation failed.
EFI_HANDLE BoardFormsHandle(UINTN Index) { return Index < gForms.Count ? gForms.Drivers[Index].Handle : NULL; }

EFI_HII_HANDLE BoardFormsHiiHandle(UINTN Index) {
  return Index < gForms.Count ? gForms.Drivers[Index].HiiHandle : NULL;
}

// The pointer leads into the driver array and is valid only until BoardFormsStop frees it.
EFI_HII_CONFIG_ACCESS_PROTOCOL *BoardFormsAccess(UINTN Index) {
  return Index < gForms.Count ? &gForms.Drivers[Index].Access : NULL;
}

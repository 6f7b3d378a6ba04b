// Configuration strings of the setup variables in other drivers' varstores:
// building headers, requests and responses, checking and decoding answers,
// and the read and write of one variable through them.
#include "engine/config/ConfigStrings.h"

#include "SetupGuids.h"
#include "efi/protocols/HiiConfigAccess.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {

const CHAR16 kLowerDigits[] = u"0123456789abcdef";
const CHAR16 kUpperDigits[] = u"0123456789ABCDEF";

const EFI_GUID kUndiStoreGuid = UNDI_STORE_GUID;

INTN HexValue(CHAR16 C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// A UTF-16 string in a pool buffer that grows as text is appended; after a
// failed allocation every append does nothing and Take() gives NULL.
class TextBuilder {
 public:
  ~TextBuilder() { FreePool(Text_); }
  BOOLEAN Reserve(UINTN More) {
    if (Failed_) return FALSE;
    if (Length_ + More + 1 <= Capacity_) return TRUE;
    UINTN Capacity = (Length_ + More + 1) * 2;
    CHAR16 *Grown = (CHAR16 *)ReallocateBuffer(Text_, Capacity_ * sizeof(CHAR16), Capacity * sizeof(CHAR16));
    if (Grown == NULL) {
      Failed_ = TRUE;
      return FALSE;
    }
    Text_ = Grown;
    Capacity_ = Capacity;
    return TRUE;
  }
  VOID Append(const CHAR16 *S) {
    UINTN N = StrLen(S);
    if (!Reserve(N)) return;
    CopyMem(Text_ + Length_, S, N * sizeof(CHAR16));
    Length_ += N;
    Text_[Length_] = 0;
  }
  // Room for N characters at the end, which the caller fills and commits.
  CHAR16 *Tail(UINTN N) { return Reserve(N) ? Text_ + Length_ : NULL; }
  VOID Commit(UINTN N) {
    Length_ += N;
    Text_[Length_] = 0;
  }
  VOID AppendHexNumber(UINT64 V) {
    CHAR16 Digits[17];
    UINTN N = 0;
    do {
      Digits[N++] = kLowerDigits[V & 0xF];
      V >>= 4;
    } while (V != 0);
    CHAR16 *At = Tail(N);
    if (At == NULL) return;
    for (UINTN I = 0; I < N; I++) At[I] = Digits[N - 1 - I];
    Commit(N);
  }
  CHAR16 *Take() {
    if (Failed_ || Text_ == NULL) return NULL;
    CHAR16 *T = Text_;
    Text_ = NULL;
    return T;
  }
  UINTN Bytes() const { return (Length_ + 1) * sizeof(CHAR16); }

 private:
  CHAR16 *Text_ = NULL;
  UINTN Length_ = 0;
  UINTN Capacity_ = 0;
  BOOLEAN Failed_ = FALSE;
};

// The first position of Sub in S at or after From, or NULL.
const CHAR16 *Find(const CHAR16 *S, const CHAR16 *Sub) { return FindSubString(S, Sub); }

EFI_STATUS DriverHandleOf(const VARIABLE_INFO *Info, EFI_HANDLE *Driver) {
  return GetHiiHandleDriver((EFI_HII_HANDLE)(UINTN)Info->HiiHandle, Driver);
}

EFI_STATUS ConfigAccessOf(const VARIABLE_INFO *Info, EFI_HII_CONFIG_ACCESS_PROTOCOL **Access) {
  return GetHiiHandleConfigAccess((EFI_HII_HANDLE)(UINTN)Info->HiiHandle, Access);
}

BOOLEAN IsUndiStore(const VARIABLE_INFO *Info) {
  VariableName Name(Info);
  return SameGuid(&Info->VendorGuid, &kUndiStoreGuid) && CompareStringN(Name.Text, u"UndiNVData", 41) == 0;
}

// Decodes the value that Hex holds into a new buffer of at least Width bytes.
EFI_STATUS DecodeAnswerValue(const CHAR16 *Hex, BOOLEAN AsCharacters, VOID **Buffer, UINT64 *Width) {
  UINTN Digits = HexDigitRun(Hex);
  UINT64 Needed = AsCharacters ? (UINT64)(Digits / 4) * 2 : (UINT64)(Digits + 1) / 2;
  UINT64 Size = Needed > *Width ? Needed : *Width;
  if (Size == 0) return EFI_NOT_FOUND;
  VOID *Out = AllocateZeroPool((UINTN)Size);
  if (Out == NULL) return EFI_OUT_OF_RESOURCES;
  if (AsCharacters)
    DecodeHexCharacters(Hex, Digits, Out, (UINTN)Size);
  else
    DecodeHexNumber(Hex, Digits, Out, (UINTN)Size);
  *Buffer = Out;
  *Width = Size;
  return EFI_SUCCESS;
}

}  // namespace

UINTN EFIAPI HexDigitRun(const CHAR16 *Hex) {
  UINTN N = 0;
  if (Hex == NULL) return 0;
  while (HexValue(Hex[N]) >= 0) N++;
  return N;
}

UINTN EFIAPI BytesToLowerHex(const VOID *Data, UINTN Size, CHAR16 *Out) {
  const UINT8 *B = (const UINT8 *)Data;
  for (UINTN I = 0; I < Size; I++) {
    Out[2 * I] = kLowerDigits[B[I] >> 4];
    Out[2 * I + 1] = kLowerDigits[B[I] & 0xF];
  }
  Out[2 * Size] = 0;
  return 2 * Size;
}

UINTN EFIAPI NameToHex(const CHAR16 *Name, CHAR16 *Out) {
  UINTN N = 0;
  for (const CHAR16 *C = Name; *C != 0; C++)
    for (INTN Shift = 12; Shift >= 0; Shift -= 4) Out[N++] = kLowerDigits[(*C >> Shift) & 0xF];
  Out[N] = 0;
  return N;
}

UINTN EFIAPI ValueToUpperHex(const VOID *Data, UINTN Size, CHAR16 *Out) {
  const UINT8 *B = (const UINT8 *)Data;
  for (UINTN I = 0; I < Size; I++) {
    UINT8 Byte = B[Size - 1 - I];
    Out[2 * I] = kUpperDigits[Byte >> 4];
    Out[2 * I + 1] = kUpperDigits[Byte & 0xF];
  }
  Out[2 * Size] = 0;
  return 2 * Size;
}

UINTN EFIAPI NameValueToHex(const VOID *Data, UINTN Size, CHAR16 *Out) {
  if (Size <= 8) return ValueToUpperHex(Data, Size, Out);
  const UINT8 *B = (const UINT8 *)Data;
  UINTN N = 0;
  for (UINTN I = 0; I < Size; I += 2) {
    UINT16 C = (UINT16)(B[I] | (I + 1 < Size ? B[I + 1] << 8 : 0));
    for (INTN Shift = 12; Shift >= 0; Shift -= 4) Out[N++] = kUpperDigits[(C >> Shift) & 0xF];
  }
  Out[N] = 0;
  return N;
}

UINTN EFIAPI DecodeHexNumber(const CHAR16 *Hex, UINTN Digits, VOID *Out, UINTN Size) {
  UINT8 *B = (UINT8 *)Out;
  ZeroMem(B, Size);
  UINTN N = 0;
  while (N < Digits && HexValue(Hex[N]) >= 0) N++;
  // The last digit is the low nibble of byte 0.
  for (UINTN I = 0; I < N; I++) {
    UINTN FromEnd = N - 1 - I;
    UINTN Byte = FromEnd / 2;
    if (Byte >= Size) continue;
    UINT8 Nibble = (UINT8)HexValue(Hex[I]);
    B[Byte] |= (FromEnd % 2 == 0) ? Nibble : (UINT8)(Nibble << 4);
  }
  return N;
}

UINTN EFIAPI DecodeHexCharacters(const CHAR16 *Hex, UINTN Digits, VOID *Out, UINTN Size) {
  UINT8 *B = (UINT8 *)Out;
  UINTN Written = 0;
  for (UINTN I = 0; I + 4 <= Digits && Written + 2 <= Size; I += 4) {
    UINT16 C = 0;
    for (UINTN K = 0; K < 4; K++) {
      INTN V = HexValue(Hex[I + K]);
      if (V < 0) return Written;
      C = (UINT16)((C << 4) | (UINT16)V);
    }
    B[Written++] = (UINT8)(C & 0xFF);
    B[Written++] = (UINT8)(C >> 8);
  }
  return Written;
}

EFI_STATUS EFIAPI BuildConfigHeader(CHAR16 *Buffer, UINTN *Size, const EFI_GUID *Guid, const CHAR16 *Name,
                                    EFI_HANDLE DriverHandle) {
  if (Size == NULL || Guid == NULL || Name == NULL || Bs() == NULL) return EFI_INVALID_PARAMETER;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  EFI_STATUS Status = Bs()->HandleProtocol(DriverHandle, &PathGuid, (VOID **)&Path);
  if (EFI_ERROR(Status)) return Status;
  UINTN PathBytes = GetDevicePathSize(Path);
  if (PathBytes == 0) return EFI_INVALID_PARAMETER;
  UINTN Needed = (PathBytes + 2 * StrLen(Name)) * 4 + 100;
  UINTN Have = *Size;
  *Size = Needed;
  if (Buffer == NULL || Have < Needed) return EFI_BUFFER_TOO_SMALL;
  CHAR16 *At = Buffer;
  CopyMem(At, u"GUID=", 10);
  At += 5;
  At += BytesToLowerHex(Guid, sizeof(EFI_GUID), At);
  CopyMem(At, u"&NAME=", 12);
  At += 6;
  At += NameToHex(Name, At);
  CopyMem(At, u"&PATH=", 12);
  At += 6;
  BytesToLowerHex(Path, PathBytes, At);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetHiiHandleDriver(EFI_HII_HANDLE HiiHandle, EFI_HANDLE *Driver) {
  if (Driver == NULL) return EFI_INVALID_PARAMETER;
  *Driver = NULL;
  EFI_STATUS Status = LocateHiiProtocols();
  if (gHiiStrings.HiiDatabase == NULL) return EFI_ERROR(Status) ? Status : EFI_NOT_READY;
  Status = gHiiStrings.HiiDatabase->GetPackageListHandle(gHiiStrings.HiiDatabase, HiiHandle, Driver);
  if (!EFI_ERROR(Status) && *Driver == NULL) return EFI_NOT_FOUND;
  return Status;
}

EFI_STATUS EFIAPI GetHiiHandleConfigAccess(EFI_HII_HANDLE HiiHandle, EFI_HII_CONFIG_ACCESS_PROTOCOL **Access) {
  if (Access == NULL) return EFI_INVALID_PARAMETER;
  *Access = NULL;
  EFI_HANDLE Driver = NULL;
  EFI_STATUS Status = GetHiiHandleDriver(HiiHandle, &Driver);
  if (EFI_ERROR(Status)) return Status;
  EFI_GUID Guid = EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID;
  return Bs()->HandleProtocol(Driver, &Guid, (VOID **)Access);
}

EFI_STATUS EFIAPI GetConfigHeader(const VARIABLE_INFO *Info, CHAR16 **Header, UINTN *Size) {
  if (Info == NULL || Header == NULL || Size == NULL) return EFI_INVALID_PARAMETER;
  *Header = NULL;
  *Size = 0;
  EFI_HANDLE Driver = NULL;
  EFI_STATUS Status = DriverHandleOf(Info, &Driver);
  if (EFI_ERROR(Status)) return Status;
  VariableName Name(Info);
  UINTN Needed = 50;
  PoolPtr<CHAR16> Text((CHAR16 *)AllocateZeroPool(Needed));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  Status = BuildConfigHeader(Text, &Needed, &Info->VendorGuid, Name.Text, Driver);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    Text.Reset((CHAR16 *)AllocateZeroPool(Needed));
    if (!Text) return EFI_OUT_OF_RESOURCES;
    Status = BuildConfigHeader(Text, &Needed, &Info->VendorGuid, Name.Text, Driver);
  }
  if (EFI_ERROR(Status)) return Status;
  *Size = StrSize(Text);
  *Header = Text.Release();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AppendOffsetWidth(CHAR16 **Request, UINTN *Size, UINT64 Offset, UINT64 Width) {
  if (Request == NULL || *Request == NULL) return EFI_INVALID_PARAMETER;
  TextBuilder B;
  B.Append(*Request);
  B.Append(u"&OFFSET=");
  B.AppendHexNumber(Offset);
  B.Append(u"&WIDTH=");
  B.AppendHexNumber(Width);
  UINTN Bytes = B.Bytes();
  CHAR16 *Longer = B.Take();
  if (Longer == NULL) return EFI_OUT_OF_RESOURCES;
  FreePool(*Request);
  *Request = Longer;
  if (Size != NULL) *Size = Bytes;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ValidateConfigString(const CHAR16 *Answer, BOOLEAN NameValue) {
  if (Answer == NULL || CompareStringN(Answer, u"GUID=", 5) != 0) return EFI_NOT_FOUND;
  static const CHAR16 *const kFields[] = {u"&NAME=", u"&PATH=", u"&OFFSET=", u"&WIDTH=", u"&VALUE="};
  UINTN Count = NameValue ? 2 : 5;
  const CHAR16 *At = Answer + 5;
  for (UINTN I = 0; I < Count; I++) {
    const CHAR16 *Found = Find(At, kFields[I]);
    if (Found == NULL) return EFI_NOT_FOUND;
    At = Found + StrLen(kFields[I]);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReadNameValueVariable(const VARIABLE_INFO *Info, VOID **Buffer, UINT64 Offset, UINT64 *Width) {
  if (Info == NULL || Buffer == NULL || Width == NULL) return EFI_INVALID_PARAMETER;
  *Buffer = NULL;
  BOOLEAN NameValue = (Info->Flags & VARIABLE_FLAG_NAME_VALUE) != 0;
  VariableName Name(Info);
  CHAR16 *HeaderText = NULL;
  UINTN Size = 0;
  EFI_STATUS Status = GetConfigHeader(Info, &HeaderText, &Size);
  if (EFI_ERROR(Status)) return Status;
  PoolPtr<CHAR16> Request(HeaderText);
  if (NameValue) {
    TextBuilder B;
    B.Append(Request);
    B.Append(u"&");
    B.Append(Name.Text);
    Request.Reset(B.Take());
    if (!Request) return EFI_OUT_OF_RESOURCES;
  } else {
    CHAR16 *Text = Request.Release();
    Status = AppendOffsetWidth(&Text, &Size, Offset, *Width);
    Request.Reset(Text);
    if (EFI_ERROR(Status)) return Status;
  }

  EFI_STRING Progress = NULL;
  PoolPtr<CHAR16> Results;
  if (NameValue) {
    EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = NULL;
    Status = ConfigAccessOf(Info, &Access);
    if (EFI_ERROR(Status)) return Status;
    Status = InsideConfigCall([&] { return Access->ExtractConfig(Access, Request, &Progress, (EFI_STRING *)Results.Out()); });
  } else {
    EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = gHiiStrings.HiiConfigRouting;
    if (Routing == NULL) return EFI_NOT_READY;
    Status = InsideConfigCall([&] { return Routing->ExtractConfig(Routing, Request, &Progress, (EFI_STRING *)Results.Out()); });
  }
  if (EFI_ERROR(Status)) return Status;
  return ParseConfigAnswer(Results, NameValue ? Name.Text : NULL, Buffer, Width);
}

EFI_STATUS EFIAPI ParseConfigAnswer(const CHAR16 *Answer, const CHAR16 *ValueName, VOID **Buffer, UINT64 *Width) {
  if (Buffer == NULL || Width == NULL) return EFI_INVALID_PARAMETER;
  *Buffer = NULL;
  if (EFI_ERROR(ValidateConfigString(Answer, ValueName != NULL))) return EFI_NOT_FOUND;
  if (ValueName != NULL) {
    TextBuilder Label;
    Label.Append(u"&");
    Label.Append(ValueName);
    Label.Append(u"=");
    PoolPtr<CHAR16> Key(Label.Take());
    if (!Key) return EFI_OUT_OF_RESOURCES;
    const CHAR16 *Found = Find(Answer, Key);
    if (Found == NULL) return EFI_NOT_FOUND;
    return DecodeAnswerValue(Found + StrLen(Key), *Width > 8, Buffer, Width);
  }
  const CHAR16 *Value = Find(Answer, u"&VALUE=");
  if (Value == NULL) return EFI_NOT_FOUND;
  return DecodeAnswerValue(Value + 7, FALSE, Buffer, Width);
}

EFI_STATUS EFIAPI WriteNameValueVariable(const VARIABLE_INFO *Info, const VOID *Data, UINT64 Width) {
  if (Info == NULL || Data == NULL || Width == 0 || Width > 0x100000) return EFI_INVALID_PARAMETER;
  if (IsUndiStore(Info)) return EFI_SUCCESS;
  BOOLEAN NameValue = (Info->Flags & VARIABLE_FLAG_NAME_VALUE) != 0;
  CHAR16 *HeaderText = NULL;
  UINTN Size = 0;
  EFI_STATUS Status = GetConfigHeader(Info, &HeaderText, &Size);
  if (EFI_ERROR(Status)) return Status;
  PoolPtr<CHAR16> Header(HeaderText);
  TextBuilder B;
  B.Append(Header);
  if (NameValue) {
    VariableName Name(Info);
    B.Append(u"&");
    B.Append(Name.Text);
    B.Append(u"=");
    CHAR16 *Tail = B.Tail((UINTN)Width * 2 + 4);
    if (Tail != NULL) B.Commit(NameValueToHex(Data, (UINTN)Width, Tail));
    B.Append(u"&");
  } else {
    B.Append(u"&OFFSET=0&WIDTH=");
    B.AppendHexNumber(Width);
    B.Append(u"&VALUE=");
    CHAR16 *Tail = B.Tail((UINTN)Width * 2);
    if (Tail != NULL) B.Commit(ValueToUpperHex(Data, (UINTN)Width, Tail));
  }
  PoolPtr<CHAR16> Response(B.Take());
  if (!Response) return EFI_OUT_OF_RESOURCES;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = gHiiStrings.HiiConfigRouting;
  if (Routing == NULL) return EFI_NOT_READY;
  EFI_STRING Progress = NULL;
  return InsideConfigCall([&] { return Routing->RouteConfig(Routing, Response, &Progress); });
}

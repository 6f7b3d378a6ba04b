// Which secure-boot key variables exist and what they hold (SecureVarPresent),
// and the secure-boot state published to the form browser. The key variables
// are written by operating systems and tools: every signature list is checked
// against the variable's size before a field of it is read.
#include "BoardPlatform.h"
#include "SetupGuids.h"
#include "boot/BoardSetupData.h"
#include "efi/ImageAuthentication.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

namespace {

#define LIST_HEADER_SIZE sizeof(EFI_SIGNATURE_LIST)
#define LIST_MIN_SIZE 45
// The least list that holds a certificate worth hashing.
#define CERTIFICATE_LIST_MIN_SIZE 76

struct KEY_VARIABLE {
  const CHAR16 *Name;
  const CHAR16 *DefaultName;
  EFI_GUID Guid;
};

// In the order of SecureVarPresent's bytes.
const KEY_VARIABLE kKeyVariables[SECURE_KEY_VARIABLE_COUNT] = {
    {u"dbx", u"dbxDefault", EFI_IMAGE_SECURITY_DATABASE_GUID}, {u"dbt", u"dbtDefault", EFI_IMAGE_SECURITY_DATABASE_GUID},
    {u"dbr", u"dbrDefault", EFI_IMAGE_SECURITY_DATABASE_GUID}, {u"db", u"dbDefault", EFI_IMAGE_SECURITY_DATABASE_GUID},
    {u"KEK", u"KEKDefault", EFI_GLOBAL_VARIABLE_GUID},         {u"PK", u"PKDefault", EFI_GLOBAL_VARIABLE_GUID},
};

const EFI_GUID kKnownTypes[] = {
    EFI_CERT_X509_SHA256_GUID, EFI_CERT_X509_SHA384_GUID,    EFI_CERT_X509_SHA512_GUID,
    EFI_CERT_SHA256_GUID,      EFI_CERT_X509_GUID,           EFI_CERT_RSA2048_GUID,
    EFI_CERT_RSA2048_SHA256_GUID, EFI_CERT_RSA2048_SHA1_GUID, EFI_CERT_TYPE_RSA2048_SHA256_GUID,
};
const EFI_GUID kRsa2048 = EFI_CERT_RSA2048_GUID;
const EFI_GUID kX509 = EFI_CERT_X509_GUID;

// The board maker's test keys: a key variable that holds one of them is
// marked, so that setup can warn that the machine trusts a test key.
const UINT8 kMarkedCertificateDigests[2][SHA256_DIGEST_SIZE] = {
    {0xC2, 0x0B, 0x15, 0xA8, 0xC3, 0xCC, 0x20, 0xD2, 0xA7, 0x17, 0x86, 0x12, 0x49, 0x3F, 0x6F, 0x56,
     0xA3, 0x44, 0xDB, 0x7B, 0x87, 0x04, 0x18, 0xC4, 0x8A, 0xFB, 0x13, 0xFF, 0x73, 0x66, 0x4F, 0x19},
    {0x3F, 0x91, 0x41, 0x3E, 0xB0, 0x59, 0x6C, 0x84, 0x2A, 0x20, 0x04, 0x03, 0x13, 0x71, 0xF0, 0xB2,
     0xFE, 0x68, 0x54, 0xE2, 0x87, 0xEC, 0xC4, 0x55, 0x91, 0x9A, 0x32, 0x7C, 0x9F, 0x24, 0x68, 0xA4},
};

BOOLEAN SameGuid(const EFI_GUID &A, const EFI_GUID &B) { return CompareMem(&A, &B, sizeof A) == 0; }

BOOLEAN IsKnownType(const EFI_GUID &Type) {
  for (const EFI_GUID &Known : kKnownTypes)
    if (SameGuid(Type, Known)) return TRUE;
  return FALSE;
}

// The list header at Offset when a whole header lies inside the buffer.
BOOLEAN ReadListHeader(const UINT8 *Buffer, UINTN Size, UINTN Offset, EFI_SIGNATURE_LIST *List) {
  if (Offset > Size || Size - Offset < LIST_HEADER_SIZE) return FALSE;
  CopyMem(List, Buffer + Offset, LIST_HEADER_SIZE);
  return TRUE;
}

// Walks the lists from the start while Visit returns TRUE and the next list
// lies inside the buffer with a size of Minimum to SIGNATURE_DATA_MAX bytes.
template <class F>
VOID WalkLists(const UINT8 *Buffer, UINTN Size, UINT32 Minimum, F Visit) {
  EFI_SIGNATURE_LIST List;
  for (UINTN Offset = 0; ReadListHeader(Buffer, Size, Offset, &List); Offset += List.SignatureListSize) {
    if (List.SignatureListSize < Minimum || List.SignatureListSize > SIGNATURE_DATA_MAX ||
        List.SignatureListSize > Size - Offset)
      return;
    if (!Visit(Offset, List)) return;
  }
}

// 3. The default's bytes at a list boundary: the whole variable or its start.
UINT8 DefaultState(const KEY_VARIABLE &Key, const UINT8 *Data, UINTN Size) {
  PoolPtr<UINT8> Default((UINT8 *)AllocatePool(Size));
  if (!Default) return SECURE_VAR_PRESENT;
  UINTN DefaultSize = Size;
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  if (EFI_ERROR(Rt()->GetVariable((CHAR16 *)Key.DefaultName, &Global, NULL, &DefaultSize, Default)) ||
      DefaultSize == 0)
    return SECURE_VAR_PRESENT;
  UINT8 State = SECURE_VAR_PRESENT;
  WalkLists(Data, Size, LIST_MIN_SIZE, [&](UINTN Offset, const EFI_SIGNATURE_LIST &) -> BOOLEAN {
    if (DefaultSize > Size - Offset) return FALSE;
    if (CompareMem(Data + Offset, Default, DefaultSize) != 0) return TRUE;
    State = DefaultSize < Size ? SECURE_VAR_STARTS_WITH_DEFAULT : SECURE_VAR_DEFAULT;
    return FALSE;
  });
  return State;
}

FIRMWARE_HASH_PROTOCOL *HashProtocol(VOID) {
  if (gBoardSetupData.Hash == NULL) {
    EFI_GUID Guid = FIRMWARE_HASH_PROTOCOL_GUID;
    if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, &gBoardSetupData.Hash))) gBoardSetupData.Hash = NULL;
  }
  return (FIRMWARE_HASH_PROTOCOL *)gBoardSetupData.Hash;
}

// 4. The first signature of an RSA-2048 or X.509 list is one of the marked
// certificates.
BOOLEAN HoldsMarkedCertificate(const UINT8 *Data, UINTN Size) {
  FIRMWARE_HASH_PROTOCOL *Hash = HashProtocol();
  if (Hash == NULL || Hash->Hash == NULL) return FALSE;
  BOOLEAN Marked = FALSE;
  WalkLists(Data, Size, CERTIFICATE_LIST_MIN_SIZE, [&](UINTN Offset, const EFI_SIGNATURE_LIST &List) -> BOOLEAN {
    if (!SameGuid(List.SignatureType, kRsa2048) && !SameGuid(List.SignatureType, kX509)) return TRUE;
    // The first signature: its owner, then its data, inside the list.
    UINTN Start = LIST_HEADER_SIZE + List.SignatureHeaderSize;
    if (List.SignatureSize <= EFI_SIGNATURE_OWNER_SIZE || Start > List.SignatureListSize ||
        List.SignatureSize > List.SignatureListSize - Start)
      return TRUE;
    const UINT8 *Block = Data + Offset + Start + EFI_SIGNATURE_OWNER_SIZE;
    UINTN BlockSize = List.SignatureSize - EFI_SIGNATURE_OWNER_SIZE;
    EFI_GUID Sha256 = HASH_ALGORITHM_SHA256_GUID;
    UINT8 Digest[SHA256_DIGEST_SIZE];
    if (EFI_ERROR(Hash->Hash(&Sha256, 1, &Block, &BlockSize, Digest))) return TRUE;
    for (const auto &Marked256 : kMarkedCertificateDigests)
      if (CompareMem(Digest, Marked256, sizeof Digest) == 0) Marked = TRUE;
    return !Marked;
  });
  return Marked;
}

VOID PushToBrowser(const CHAR16 *Name, EFI_GUID Guid, UINTN Size) {
  UINT8 Data[SECURE_KEY_VARIABLE_COUNT];
  UINTN Read = Size;
  if (Size > sizeof Data || EFI_ERROR(Rt()->GetVariable((CHAR16 *)Name, &Guid, NULL, &Read, Data)) || Read != Size)
    return;
  LOG_IF_FAILED(SetBrowserData(Size, Data, &Guid, Name));
}

}  // namespace

EFI_STATUS EFIAPI ValidateSignatureLists(const VOID *Buffer, UINTN Size, UINTN *Count) {
  // 1.
  if (Buffer == NULL || Size > SIGNATURE_DATA_MAX) return EFI_SECURITY_VIOLATION;
  // 2.
  const UINT8 *Data = (const UINT8 *)Buffer;
  EFI_STATUS Result = EFI_SECURITY_VIOLATION;
  UINTN Signatures = 0;
  EFI_SIGNATURE_LIST List;
  for (UINTN Offset = 0; ReadListHeader(Data, Size, Offset, &List) && List.SignatureListSize <= Size - Offset;
       Offset += List.SignatureListSize) {
    if (!IsKnownType(List.SignatureType) || List.SignatureListSize < LIST_MIN_SIZE ||
        List.SignatureListSize > SIGNATURE_DATA_MAX || List.SignatureHeaderSize != 0 || List.SignatureSize == 0)
      return EFI_SECURITY_VIOLATION;
    UINTN Body = List.SignatureListSize - LIST_HEADER_SIZE;
    Signatures += (Body + List.SignatureSize - 1) / List.SignatureSize;
    Result = EFI_SUCCESS;
    if (List.SignatureListSize == Size - Offset) break;
  }
  // 3.
  if (Count != NULL) *Count = Signatures;
  return Result;
}

VOID EFIAPI UpdateSecureVarPresent(VOID) {
  UINT8 States[SECURE_KEY_VARIABLE_COUNT] = {};
  for (UINTN I = 0; I < SECURE_KEY_VARIABLE_COUNT; I++) {
    const KEY_VARIABLE &Key = kKeyVariables[I];
    // 1.
    UINTN Size = 0;
    if (Rt()->GetVariable((CHAR16 *)Key.Name, (EFI_GUID *)&Key.Guid, NULL, &Size, NULL) != EFI_BUFFER_TOO_SMALL)
      continue;
    States[I] = SECURE_VAR_PRESENT;
    PoolPtr<UINT8> Data((UINT8 *)GetVariableAlloc(Key.Name, &Key.Guid, NULL, &Size));
    if (!Data) continue;
    // 2.
    EFI_STATUS Status = ValidateSignatureLists(Data, Size, NULL);
    if (EFI_ERROR(Status)) {
      DebugLog(DEBUG_ERROR, "Secure-boot key %S: %r; SecureVarPresent left as it was\n", Key.Name, Status);
      return;
    }
    // 3, 4.
    States[I] = DefaultState(Key, Data, Size);
    if (HoldsMarkedCertificate(Data, Size)) States[I] = SECURE_VAR_MARKED_CERTIFICATE;
  }
  EFI_GUID Guid = SECURE_KEY_FORMSET_GUID;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"SecureVarPresent", &Guid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                  sizeof States, States));
  PublishSecureBootState();
}

VOID EFIAPI PublishSecureBootState(VOID) {
  BOOLEAN Saved = gVariableStore.ConfigCallbackActive;
  gVariableStore.ConfigCallbackActive = TRUE;
  PushToBrowser(u"SecureVarPresent", SECURE_KEY_FORMSET_GUID, SECURE_KEY_VARIABLE_COUNT);
  static const CHAR16 *const kModes[] = {u"SetupMode", u"SecureBoot", u"VendorKeys", u"AuditMode", u"DeployedMode"};
  for (const CHAR16 *Name : kModes) PushToBrowser(Name, EFI_GLOBAL_VARIABLE_GUID, 1);
  gVariableStore.ConfigCallbackActive = Saved;
}

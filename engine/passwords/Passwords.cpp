// The setup passwords: the password variable, the installed passwords, the
// one-way stored form and its check.
#include "engine/passwords/Passwords.h"

#include "HookIds.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/forms/Questions.h"
#include "engine/hooks/Hooks.h"
#include "engine/passwords/PasswordHash.h"
#include "engine/store/VariableStore.h"

// CompareSalt and EncodeFailed travel through here because the hook passes its handler only the
// buffer and the address of the size.
PasswordState gPasswords;

VOID EFIAPI ResetPasswordState(VOID) { gPasswords = PasswordState{}; }

VOID EFIAPI WipeMem(VOID *Buffer, UINTN Size) {
  if (Buffer == NULL) return;
  // Volatile, so that clearing a buffer that is freed next is not dropped.
  volatile UINT8 *P = (volatile UINT8 *)Buffer;
  for (UINTN I = 0; I < Size; I++) P[I] = 0;
}

VOID EFIAPI WipeFreePool(VOID *Buffer, UINTN Size) {
  if (Buffer == NULL) return;
  WipeMem(Buffer, Size);
  FreePool(Buffer);
}

namespace {

// A pool buffer that may hold a password: wiped and freed when it goes.
class SecretBuffer {
 public:
  // The allocation can fail, so test the object before using Get(). The pool is zeroed, so text
  // copied into a larger buffer is already terminated.
  explicit SecretBuffer(UINTN Size) : Size_(Size), P_((UINT8 *)AllocateZeroPool(Size)) {}
  ~SecretBuffer() { WipeFreePool(P_, Size_); }
  // A copy would wipe and free the same pool twice.
  SecretBuffer(const SecretBuffer &) = delete;
  SecretBuffer &operator=(const SecretBuffer &) = delete;
  UINT8 *Get() const { return P_; }
  explicit operator bool() const { return P_ != NULL; }

 private:
  UINTN Size_;
  UINT8 *P_;
};

// Stops at Chars when there is no terminator, so a field filled to its last character is not read
// past its end.
UINTN TextLength(const CHAR16 *Text, UINTN Chars) {
  UINTN N = 0;
  while (N < Chars && Text[N] != 0) N++;
  return N;
}

BOOLEAN AllZero(const UINT8 *Bytes, UINTN Size) {
  UINT8 Any = 0;
  for (UINTN I = 0; I < Size; I++) Any |= Bytes[I];
  return Any == 0;
}

// Compares in a time that does not depend on where the first difference is.
BOOLEAN SameBytes(const UINT8 *A, const UINT8 *B, UINTN Size) {
  UINT8 Difference = 0;
  // Differing bits accumulate and are never cleared: 0x41 against 0x43 leaves 0x02, whatever
  // follows.
  for (UINTN I = 0; I < Size; I++) Difference |= (UINT8)(A[I] ^ B[I]);
  return Difference == 0;
}

// A field of 16 bytes gives 16, one of 40 gives 40 and one of 100 still gives 40.
UINTN StoredSizeFor(UINTN FieldSize) {
  return FieldSize < PASSWORD_MAX_STORED_SIZE ? FieldSize : PASSWORD_MAX_STORED_SIZE;
}

}  // namespace

// Folds in place and leaves all but a to z alone, so "ab1é" becomes "AB1é". HashPasswordText folds
// for itself and does not depend on this call.
VOID EFIAPI UpcasePasswordText(CHAR16 *Text, UINTN Chars) {
  if (Text == NULL) return;
  for (UINTN I = 0; I < Chars && Text[I] != 0; I++)
    if (Text[I] >= u'a' && Text[I] <= u'z') Text[I] = (CHAR16)(Text[I] - (u'a' - u'A'));
}

EFI_STATUS EFIAPI ReadPasswordVariable(VOID **Buffer, UINTN *Size) {
  if (Buffer == NULL || Size == NULL) return EFI_INVALID_PARAMETER;
  *Buffer = NULL;
  *Size = 0;
  UINT64 Read = 0;
  if (GetVariableCount() > VAR_INDEX_PASSWORD) {
    VOID *Copy = GetCachedVariableCopy(VAR_INDEX_PASSWORD, &Read);
    if (Copy != NULL && Read == PASSWORD_VARIABLE_SIZE) {
      *Buffer = Copy;
      *Size = (UINTN)Read;
      return EFI_SUCCESS;
    }
    // A cached copy of another size is dropped, and the variable is read afresh below.
    FreePool(Copy);
    Read = 0;
  }
  *Buffer = ReadSetupVariable(VAR_INDEX_PASSWORD, &Read);
  // The size of a fresh read is not checked here; a caller that uses fixed offsets must compare it
  // with PASSWORD_VARIABLE_SIZE first, as GetInstalledPasswords does.
  if (*Buffer == NULL) return EFI_NOT_FOUND;
  *Size = (UINTN)Read;
  return EFI_SUCCESS;
}

UINT32 EFIAPI GetInstalledPasswords(VOID) {
  PoolPtr<UINT8> Variable;
  UINTN Size = 0;
  // 1.
  if (EFI_ERROR(ReadPasswordVariable(Variable.Out(), &Size)) || !Variable || Size != PASSWORD_VARIABLE_SIZE)
    return 0;
  // 2.
  UINT32 Installed = 0;
  // The whole field is tested, not just its first character, so any non-zero byte counts as
  // installed.
  if (!AllZero(Variable.Get() + PASSWORD_USER_OFFSET, PASSWORD_FIELD_SIZE)) Installed |= PASSWORD_USER_INSTALLED;
  if (!AllZero(Variable.Get() + PASSWORD_ADMIN_OFFSET, PASSWORD_FIELD_SIZE)) Installed |= PASSWORD_ADMIN_INSTALLED;
  return Installed;
}

EFI_STATUS EFIAPI HashPasswordText(const CHAR16 *Text, UINTN Chars, const UINT8 Salt[PASSWORD_SALT_SIZE], UINT8 *Out,
                                   UINTN OutSize) {
  if (Text == NULL || Salt == NULL || Out == NULL || OutSize < PASSWORD_SALT_SIZE + PASSWORD_MIN_DIGEST_SIZE)
    return EFI_INVALID_PARAMETER;
  // The hash input: the characters as UTF-16LE, letters folded to upper case.
  UINTN Length = TextLength(Text, Chars);
  // The extra character keeps the allocation above zero bytes for an empty text; it is not hashed.
  SecretBuffer Input(Length * sizeof(CHAR16) + sizeof(CHAR16));
  if (!Input) return EFI_OUT_OF_RESOURCES;
  for (UINTN I = 0; I < Length; I++) {
    CHAR16 C = Text[I];
    if (C >= u'a' && C <= u'z') C = (CHAR16)(C - (u'a' - u'A'));
    // Low byte first, whatever the host's byte order: "A" (0x0041) becomes 41 00.
    Input.Get()[2 * I] = (UINT8)C;
    Input.Get()[2 * I + 1] = (UINT8)(C >> 8);
  }
  // An OutSize of 40 gives 8 bytes of salt and 32 of digest; 16 gives 8 and 8.
  UINTN Stored = StoredSizeFor(OutSize);
  UINT8 Form[PASSWORD_MAX_STORED_SIZE];
  CopyMem(Form, Salt, PASSWORD_SALT_SIZE);
  EFI_STATUS Status = Pbkdf2HmacSha256(Input.Get(), Length * sizeof(CHAR16), Salt, PASSWORD_SALT_SIZE,
                                       PASSWORD_HASH_ITERATIONS, Form + PASSWORD_SALT_SIZE, Stored - PASSWORD_SALT_SIZE);
  // Out is cleared before the status is looked at, so it ends up with either the whole form or
  // zeros, never a salt without its digest.
  ZeroMem(Out, OutSize);
  if (!EFI_ERROR(Status)) CopyMem(Out, Form, Stored);
  WipeMem(Form, sizeof Form);
  return Status;
}

VOID EFIAPI EncodePasswordDefault(VOID *Buffer, VOID *SizeAddress) {
  if (Buffer == NULL || SizeAddress == NULL) return;
  UINTN Size = *(const UINTN *)SizeAddress;
  // An odd last byte is not part of the text: 41 bytes hold 20 characters.
  UINTN Chars = Size / sizeof(CHAR16);
  // The text is taken out of the buffer first: the stored form replaces it.
  SecretBuffer Text((Chars + 1) * sizeof(CHAR16));
  UINT8 Salt[PASSWORD_SALT_SIZE];
  EFI_STATUS Status = Text ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  if (!EFI_ERROR(Status)) {
    CopyMem(Text.Get(), Buffer, Chars * sizeof(CHAR16));
    if (gPasswords.CompareSalt != NULL)
      CopyMem(Salt, gPasswords.CompareSalt, PASSWORD_SALT_SIZE);
    else
      Status = NewPasswordSalt(Salt);
  }
  if (!EFI_ERROR(Status)) Status = HashPasswordText((const CHAR16 *)Text.Get(), Chars, Salt, (UINT8 *)Buffer, Size);
  if (EFI_ERROR(Status)) {
    // Until here Buffer may still hold the typed text, which must not pass for a stored form.
    WipeMem(Buffer, Size);
    gPasswords.EncodeFailed = TRUE;
  }
}

EFI_STATUS EFIAPI EncodePasswordInPlace(VOID *Buffer, UINTN Size) {
  if (Buffer == NULL) return EFI_INVALID_PARAMETER;
  // Cleared before the hook, so that an earlier failure is not taken for this one, and again after
  // it.
  gPasswords.EncodeFailed = FALSE;
  InvokeHookWithArgs(HOOK_PASSWORD_ENCODE, EncodePasswordDefault, Buffer, &Size);
  BOOLEAN Failed = gPasswords.EncodeFailed;
  gPasswords.EncodeFailed = FALSE;
  return Failed ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

VOID *EFIAPI EncodePassword(const VOID *Password, UINTN Size) {
  // A Size too small for one character also returns the caller's own pointer.
  if (Password == NULL || Size < sizeof(CHAR16) || *(const CHAR16 *)Password == 0) return (VOID *)Password;
  VOID *Copy = AllocateCopyPool(Size, Password);
  if (Copy == NULL) return NULL;
  if (EFI_ERROR(EncodePasswordInPlace(Copy, Size))) {
    WipeFreePool(Copy, Size);
    return NULL;
  }
  return Copy;
}

BOOLEAN EFIAPI PasswordMatchesStored(const CHAR16 *Typed, const UINT8 *Stored, UINTN StoredSize) {
  if (Typed == NULL || Stored == NULL || StoredSize < PASSWORD_SALT_SIZE || AllZero(Stored, StoredSize)) return FALSE;
  SecretBuffer Copy(StoredSize + sizeof(CHAR16));
  if (!Copy) return FALSE;
  // With a 40-byte form at most 20 characters are copied. The rest stays zero and ends the text
  // for the encoder.
  CopyMem(Copy.Get(), Typed, TextLength(Typed, StoredSize / sizeof(CHAR16)) * sizeof(CHAR16));
  // The comparison's salt is the stored one; it is put back whatever happens.
  gPasswords.CompareSalt = Stored;
  EFI_STATUS Status = EncodePasswordInPlace(Copy.Get(), StoredSize);
  // Left set, it would make later new passwords reuse this salt and would point into memory the
  // caller may free.
  gPasswords.CompareSalt = NULL;
  // The status is tested first, since a failed encoding leaves only zeros in Copy. Bytes past the
  // first 40 must be zero in Stored to match.
  return !EFI_ERROR(Status) && SameBytes(Copy.Get(), Stored, StoredSize);
}

BOOLEAN EFIAPI IsPasswordControlSet(const CONTROL_INFO *Control) {
  if (Control == NULL || Control->Opcode == 0) return FALSE;
  const UINT8 *Opcode = (const UINT8 *)(UINTN)Control->Opcode;
  // The opcode's maximum counts characters: 20 means 40 bytes.
  UINTN Bytes = (UINTN)IfrGetMaximum(Opcode) * sizeof(CHAR16);
  if (Bytes == 0 || Bytes > 0xFFFF * sizeof(CHAR16)) return FALSE;
  SecretBuffer Value(Bytes + sizeof(CHAR16));
  if (!Value) return FALSE;
  // A value that cannot be read leaves the buffer zero: no password.
  GetVariableValue(Control->VariableIndex, IfrGetVarOffset(Opcode), Bytes, Value.Get(), FALSE);
  // One character is enough for encoded controls too, because the salt that starts a stored form
  // never has two leading zero bytes.
  return *(const CHAR16 *)Value.Get() != 0;
}

BOOLEAN EFIAPI IsEncodedPasswordControl(const CONTROL_INFO *Control) {
  return Control != NULL &&
         (Control->VariableIndex == VAR_INDEX_PASSWORD || Control->VariableIndex == VAR_INDEX_DRIVE_SECURITY);
}

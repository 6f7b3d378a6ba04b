// The boot and setup password prompt, its box, masked input and message, and
// the POST password checks built on it.
#include "boot/PasswordPrompt.h"

#include "HookIds.h"
#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "boot/PostServices.h"
#include "efi/protocols/KeyCodeInput.h"
#include "efi/protocols/PostOverride.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/hooks/Hooks.h"
#include "engine/passwords/Passwords.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Console.h"
#include "textui/KeyInput.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"

namespace {

#define BOX_ATTRIBUTE 0x1F    // white on blue
#define FIELD_ATTRIBUTE 0x71  // blue on light grey
// How long a wait for a key sleeps between two reads.
#define KEY_POLL_MICROSECONDS 10000

EFI_GUID gPromptStarts = PASSWORD_PROMPT_STARTS_SIGNAL_GUID;
EFI_GUID gUserAccess = USER_ACCESS_SIGNAL_GUID;
EFI_GUID gAdminAccess = ADMIN_ACCESS_SIGNAL_GUID;
EFI_GUID gPasswordFailed = PASSWORD_FAILED_SIGNAL_GUID;
EFI_GUID gPromptEnds = PASSWORD_PROMPT_ENDS_SIGNAL_GUID;
EFI_GUID gSystemAccessGuid = SYSTEM_ACCESS_VARIABLE_GUID;
EFI_GUID gCheckUserPasswordGuid = CHECK_USER_PASSWORD_VARIABLE_GUID;
EFI_GUID gBootTimePolicyGuid = BOOT_TIME_POLICY_PROTOCOL_GUID;

// Bytes of the boot-time policy record that decide the boot password.
#define POLICY_ENABLED_BYTE 0
#define POLICY_ASK_BYTE 69

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() { return St() != NULL ? St()->ConOut : NULL; }
EFI_SIMPLE_TEXT_INPUT_PROTOCOL *ConIn() { return St() != NULL ? St()->ConIn : NULL; }

VOID ResetConsoleInput(VOID) {
  if (ConIn() != NULL && ConIn()->Reset != NULL) ConIn()->Reset(ConIn(), FALSE);
}

// The override, when the firmware has one; the prompts then draw nothing.
POST_OVERRIDE_PROTOCOL *Override(VOID) { return ReachPostOverride(); }

// Waits for the next key: the first record that carries one counts, and the
// records queued behind it are dropped.
VOID WaitForKey(KEY_CODE_INPUT_PROTOCOL *Input, KEY_CODE_RECORD *Key) {
  while (EFI_ERROR(ReadFirstKey(Input, Key))) Bs()->Stall(KEY_POLL_MICROSECONDS);
}

VOID WaitForEnter(VOID) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *In = ConIn();
  if (In == NULL || In->ReadKeyStroke == NULL) return;
  for (;;) {
    EFI_INPUT_KEY Key = {0, 0};
    if (!EFI_ERROR(In->ReadKeyStroke(In, &Key)) && Key.UnicodeChar == CHAR_CARRIAGE_RETURN) return;
    Bs()->Stall(KEY_POLL_MICROSECONDS);
  }
}

// The input field: a "*" for each character typed, blanks up to Maximum.
VOID DrawField(UINTN Length, UINTN Maximum, UINTN X, UINTN Y) {
  PoolPtr<CHAR16> Field((CHAR16 *)AllocatePool((Maximum + 1) * sizeof(CHAR16)));
  if (Field) {
    for (UINTN I = 0; I < Maximum; I++) Field[I] = I < Length ? u'*' : u' ';
    Field[Maximum] = 0;
    DrawText(X, Y, Field, 0);
  }
  MarkScreenRowsDirty(Y, Y);
  FlushScreenBuffer();
  if (ConOut() != NULL) ConOut()->SetCursorPosition(ConOut(), X + (Length < Maximum ? Length : Maximum - 1), Y);
}

// The level the typed text gives: the administrator's when it is the
// administrator password, else the user's when it is the user password;
// only installed passwords count.
UINT32 MatchTyped(const CHAR16 *Typed, UINT32 Installed) {
  PoolPtr<UINT8> Variable;
  UINTN Size = 0;
  if (EFI_ERROR(ReadPasswordVariable(Variable.Out(), &Size)) || !Variable || Size != PASSWORD_VARIABLE_SIZE) return 0;
  UINT32 Match = 0;
  if ((Installed & PASSWORD_USER_INSTALLED) &&
      PasswordMatchesStored(Typed, Variable.Get() + PASSWORD_USER_OFFSET, PASSWORD_FIELD_SIZE))
    Match = PASSWORD_USER_INSTALLED;
  if ((Installed & PASSWORD_ADMIN_INSTALLED) &&
      PasswordMatchesStored(Typed, Variable.Get() + PASSWORD_ADMIN_OFFSET, PASSWORD_FIELD_SIZE))
    Match = PASSWORD_ADMIN_INSTALLED;
  return Match & Installed;
}

// Every attempt failed: nothing but a reset goes on from here.
[[noreturn]] VOID HaltMachine(VOID) {
  DebugLog(DEBUG_ERROR, "Password check failed: halted until reset\n");
  for (;;) {
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL *In = ConIn();
    EFI_INPUT_KEY Key = {0, 0};
    if (In != NULL && In->ReadKeyStroke != NULL) In->ReadKeyStroke(In, &Key);
    Bs()->Stall(KEY_POLL_MICROSECONDS);
  }
}

// Steps 3 and 4 of the boot and setup-entry checks: the override's check or
// the prompt, then a halt when no level was granted.
VOID AskOrHalt(UINTN Stage) {
  POST_OVERRIDE_PROTOCOL *O = Override();
  if (O != NULL && O->CheckPassword != NULL) {
    UINT32 Attempts = PASSWORD_PROMPT_ATTEMPTS;
    SetHandshakeAccessLevel((UINT8)O->CheckPassword(Stage, &Attempts, NULL));
  } else {
    UINTN Attempts = PASSWORD_PROMPT_ATTEMPTS;
    SetupPasswordPrompt(NULL, &Attempts);
  }
  if (HandshakeAccessLevel() == ACCESS_LEVEL_NONE) HaltMachine();
}

}  // namespace

UINTN EFIAPI PasswordStringCells(UINT16 Id, UINTN Minimum) {
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, Id, NULL));
  UINTN Cells = Text ? GetStringWidth(Text) / 19 : 0;
  return Cells < Minimum ? Minimum : Cells;
}

BOOLEAN EFIAPI SetSystemAccessLevel(UINT32 Level) {
  SetHandshakeAccessLevel((UINT8)Level);
  if (Level != ACCESS_LEVEL_NONE) {
    UINT8 Access = Level == ACCESS_LEVEL_USER ? 1 : 0;
    EFI_STATUS Status =
        Rt()->SetVariable((CHAR16 *)u"SystemAccess", &gSystemAccessGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &Access);
    if (EFI_ERROR(Status)) DebugLog(DEBUG_WARN, "SystemAccess: %r\n", Status);
  }
  return Level == ACCESS_LEVEL_USER ? TRUE : FALSE;
}

VOID EFIAPI DrawPasswordBox(UINT16 TitleId, UINTN Width, UINTN *X, UINTN *Y) {
  POST_OVERRIDE_PROTOCOL *O = Override();
  if (O != NULL && O->PasswordBox != NULL) {
    UINTN Position[2] = {0, 0};
    O->PasswordBox((VOID *)(UINTN)TitleId, (VOID *)Width, Position);
    *X = Position[0];
    *Y = Position[1];
    return;
  }
  TextScreenState &S = gTextScreen;
  // 1.
  if (S.ConsoleControl != NULL) S.ConsoleControl->SetMode(S.ConsoleControl, EfiConsoleControlScreenText);
  UINTN Columns = 0, Rows = 0;
  if (EFI_ERROR(QueryCurrentTextMode(&Columns, &Rows))) {
    S.ScreenColumns = SCREEN_FALLBACK_COLUMNS;
    S.ScreenRows = SCREEN_FALLBACK_ROWS;
  } else if (Columns != S.ScreenColumns || Rows != S.ScreenRows) {
    SetTextMode();
  }
  ClearGraphicsScreen();
  FlushScreenBuffer();
  Columns = S.ScreenColumns;
  Rows = S.ScreenRows;
  // 2.
  PoolPtr<CHAR16> Title(TitleId == 0xFFFF ? NULL : GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, TitleId, NULL));
  Width += 4;
  UINTN TitleCells = Title ? GetStringWidth(Title) / 19 : 0;
  if (TitleCells > Width) Width = TitleCells + 6;
  // 3.
  UINTN Lines = 1;
  if (Width >= Columns - 2) {
    Lines = (Width + Columns - 3) / (Columns - 2);
    Width = Columns - 2;
  }
  // 4.
  UINTN Top = (Rows - 5) / 2, Left = (Columns - Width - 2) / 2;
  DrawBox(Left, Top, Width, Lines + 4, BOX_ATTRIBUTE, TRUE, FALSE);
  if (Title) DrawMultiLineText(Left + 2, Top, Width - 3, Lines, Title, BOX_ATTRIBUTE);
  // 5.
  *X = (Columns - Width) / 2 + 1;
  *Y = Top + Lines + 1;
  MarkScreenRowsDirty(*Y - Lines - 1, *Y + 2);
  FlushScreenBuffer();
}

EFI_STATUS EFIAPI ReadPasswordText(CHAR16 *Buffer, UINTN Maximum, UINTN X, UINTN Y, VOID *Reserved) {
  if (Buffer == NULL || Maximum == 0) return EFI_INVALID_PARAMETER;
  POST_OVERRIDE_PROTOCOL *O = Override();
  if (O != NULL && O->PasswordInput != NULL) return O->PasswordInput(Buffer, (VOID *)Maximum, Reserved);
  KEY_CODE_INPUT_PROTOCOL *Input = NULL;
  EFI_STATUS Status = LocateKeyCodeInput(&Input);
  if (EFI_ERROR(Status)) return Status;
  // 1.
  WipeMem(Buffer, (Maximum + 1) * sizeof(CHAR16));
  FillRect(X, Y, Maximum, 1, FIELD_ATTRIBUTE);
  DrawField(0, Maximum, X, Y);
  if (ConOut() != NULL) ConOut()->EnableCursor(ConOut(), TRUE);
  // 2.
  UINTN Length = 0;
  for (;;) {
    KEY_CODE_RECORD Key;
    WaitForKey(Input, &Key);
    if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      ResetConsoleInput();
      return EFI_SUCCESS;
    }
    if (Key.ScanCode == SCAN_ESC && Key.UnicodeChar == 0) {
      ResetConsoleInput();
      WipeMem(Buffer, (Maximum + 1) * sizeof(CHAR16));
      return EFI_ABORTED;
    }
    if (Key.ScanCode == 0 && Key.UnicodeChar == 0) {
      InvokeHook(HOOK_PASSWORD_KEY_ERROR, HookNoOperation);
    } else if (Key.UnicodeChar == CHAR_BACKSPACE) {
      if (Length > 0) Buffer[--Length] = 0;
    } else if (Key.UnicodeChar >= 0x20 && Key.UnicodeChar <= 0x7E && Length < Maximum) {
      Buffer[Length++] = Key.UnicodeChar;
    }
    // 3.
    DrawField(Length, Maximum, X, Y);
  }
}

VOID EFIAPI ShowPasswordMessage(UINTN Width, UINT16 StringId, UINTN X, UINTN Y, UINT8 Wait) {
  POST_OVERRIDE_PROTOCOL *O = Override();
  if (O != NULL && O->PasswordBoxRemove != NULL) {
    O->PasswordBoxRemove((VOID *)(UINTN)StringId, (VOID *)Width, (VOID *)(UINTN)Wait);
    return;
  }
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, StringId, NULL));
  FillRect(X, Y, Width, 1, BOX_ATTRIBUTE);
  if (Text) DrawText(X, Y, Text, BOX_ATTRIBUTE);
  MarkScreenRowsDirty(Y >= 2 ? Y - 2 : 0, Y + 2);
  FlushScreenBuffer();
  if (!Wait) return;
  WaitForEnter();
  FillRect(X, Y, Text ? GetStringWidth(Text) / 19 : Width, 1, BOX_ATTRIBUTE);
  MarkScreenRowsDirty(Y, Y);
  FlushScreenBuffer();
}

UINT32 EFIAPI SetupPasswordPrompt(VOID *Ignored, UINTN *Attempts) {
  (VOID) Ignored;
  // 1.
  SignalGuidEvent(&gPromptStarts);
  ReportPostStatusCode(EFI_PROGRESS_CODE, STATUS_PASSWORD_PROMPT);
  InvokeHookWithArgs(HOOK_POST_KEY_POLL, gHookLinks.PostKeyPollDefault, NULL, NULL);
  ResetConsoleInput();
  // 2.
  SCREEN_BUFFER *Saved = SaveScreenBuffer();
  // 3.
  UINTN Width = PasswordStringCells(STR_INVALID_PASSWORD, PROMPT_PASSWORD_CHARS);
  UINTN X = 0, Y = 0;
  DrawPasswordBox(STR_ENTER_PASSWORD, Width, &X, &Y);
  // 4.
  UINT32 Installed = GetInstalledPasswords();
  // 5. The typed text lives in one buffer, wiped before it is freed.
  const UINTN TypedSize = (PROMPT_PASSWORD_CHARS + 1) * sizeof(CHAR16);
  CHAR16 *Typed = (CHAR16 *)AllocateZeroPool(TypedSize);
  UINT32 Result = 0;
  while (Typed != NULL && Attempts != NULL && *Attempts > 0) {
    EFI_STATUS Status = ReadPasswordText(Typed, PROMPT_PASSWORD_CHARS, X, Y, NULL);
    if (Status == EFI_ABORTED) continue;
    // No keyboard to read: the prompt cannot be answered.
    if (EFI_ERROR(Status)) break;
    Result = MatchTyped(Typed, Installed);
    WipeMem(Typed, TypedSize);
    if (Result != 0) break;
    ShowPasswordMessage(PROMPT_PASSWORD_CHARS, STR_INVALID_PASSWORD, X, Y, *Attempts > 1 ? 1 : 0);
    (*Attempts)--;
  }
  // 6.
  WipeFreePool(Typed, TypedSize);
  UINT32 Level = ACCESS_LEVEL_NONE;
  if (Result == 0) {
    // 7.
    SignalGuidEvent(&gPasswordFailed);
    ReportPostStatusCode(EFI_ERROR_CODE | EFI_ERROR_MAJOR, STATUS_PASSWORD_FAILED);
    ShowPasswordMessage(PROMPT_PASSWORD_CHARS, STR_INVALID_PASSWORD, X, Y, 0);
  } else {
    // 8.
    ClearScreen();
    FlushScreenBuffer();
    Level = (Installed & PASSWORD_ADMIN_INSTALLED) ? Result : ACCESS_LEVEL_ADMIN;
    SetSystemAccessLevel(Level);
    SignalGuidEvent(Level == ACCESS_LEVEL_USER ? &gUserAccess : &gAdminAccess);
  }
  // 9.
  SignalGuidEvent(&gPromptEnds);
  RestoreScreenBuffer(Saved);
  return Level;
}

UINT8 EFIAPI CheckPasswordAtBoot(VOID) {
  // 1.-2.
  if (HandshakeAccessLevel() != ACCESS_LEVEL_NONE) return 0;
  if ((GetInstalledPasswords() & PASSWORD_USER_INSTALLED) == 0) return 0;
  // 3.-4.
  AskOrHalt(0);
  return 1;
}

VOID EFIAPI CheckPasswordAtSetupEntry(VOID) {
  if (HandshakeAccessLevel() != ACCESS_LEVEL_NONE) return;
  UINT32 Installed = GetInstalledPasswords();
  // Without any password setup is open; a user password alone still guards
  // it when the boot check did not ask for it.
  if ((Installed & (PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED)) == 0) {
    SetSystemAccessLevel(ACCESS_LEVEL_ADMIN);
    return;
  }
  AskOrHalt(1);
}

UINT8 EFIAPI CheckUserPasswordHook(VOID) {
  UINTN Size = 0;
  PoolPtr<UINT8> Asked((UINT8 *)GetVariableAlloc(u"CheckUserPSW", &gCheckUserPasswordGuid, NULL, &Size));
  BOOLEAN Forced = Asked && Size >= 1 && Asked[0] != 0;
  const UINT8 *Policy = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&gBootTimePolicyGuid, NULL, (VOID **)&Policy))) Policy = NULL;
  if (Policy == NULL || Policy[POLICY_ENABLED_BYTE] == 0 || Policy[POLICY_ASK_BYTE] == 1 || Forced)
    return CheckPasswordAtBoot();
  return 0;
}

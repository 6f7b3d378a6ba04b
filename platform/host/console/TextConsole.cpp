/*
 * Implements Simple Text Output on top of the screen state, which holds the mode, grid and cursor.
 * Protocol members log the call first, check that This is the installed console, do their work
 * through the screen functions and store the final status in the log entry. Anything that changes
 * cells or moves the cursor runs between HideCursor and ShowCursor, so that the drawn cursor
 * leaves no pixels behind. Installation prepares the screen, publishes the device path, fills the
 * system table and publishes the text protocol last.
 */
#include "console/TextConsole.h"

#include "console/ConsoleFont.h"
#include "console/Display.h"
#include "console/TextConsoleScreen.h"
#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

EFI_GUID gTextOutGuid = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
// The vendor node naming the simulated text console in its device path.
constexpr EFI_GUID kConsoleVendorGuid = {0x1142EEAC, 0x9C12, 0x46D5, {0x81, 0x61, 0x13, 0xD0, 0xCA, 0x04, 0x64, 0xF6}};

#pragma pack(push, 1)
// Packed so that the end node directly follows the vendor node: a device path is walked by adding
// node lengths, which leaves no room for padding.
struct ConsoleDevicePath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

// Protocol and Path are published by address, so they have to stay in place while the console is
// installed.
struct ConsoleState {
  bool Installed = false;
  EFI_HANDLE Handle = nullptr;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol{};
  ConsoleDevicePath Path{};
  std::vector<TextCall> Log;
};

ConsoleState gConsole;

// Also refuses calls through a stale pointer after the console was uninstalled.
bool Ours(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) { return gConsole.Installed && This == &gConsole.Protocol; }

SIMPLE_TEXT_OUTPUT_MODE &Mode() { return Screen().Mode; }

// Appends the call to the log; the returned index receives the status.
size_t Record(TextCallKind Kind, uint64_t Arg0 = 0, uint64_t Arg1 = 0, const CHAR16 *Text = nullptr) {
  TextCall Call;
  Call.Kind = Kind;
  Call.Arg0 = Arg0;
  Call.Arg1 = Arg1;
  // The string is copied before it is checked, so a null string is logged with empty text and
  // looks like an empty one apart from its status.
  if (Text != nullptr) Call.Text = Text;
  gConsole.Log.push_back(std::move(Call));
  return gConsole.Log.size() - 1;
}

// Takes an index because the log may reallocate as it grows. The bound check covers a log that was
// cleared between Record and Done.
EFI_STATUS Done(size_t Call, EFI_STATUS Status) {
  if (Call < gConsole.Log.size()) gConsole.Log[Call].Status = Status;
  return Status;
}

// An unknown or too large mode is refused before anything changes, so the old screen stays usable.
EFI_STATUS ApplyTextMode(UINTN ModeNumber) {
  uint32_t Columns = 0, Rows = 0;
  if (!TextModeSize(ModeNumber, &Columns, &Rows) || !TextModeFits(Columns, Rows)) return EFI_UNSUPPORTED;
  // Has to come before the resize: it redraws the cell under the cursor, which is found with the
  // old column count.
  HideCursor();
  Mode().Mode = static_cast<INT32>(ModeNumber);
  ResizeScreen(Columns, Rows);
  ClearScreenCells();
  ShowCursor();
  TraceLine("console", "text mode %u (%ux%u)", static_cast<unsigned>(ModeNumber), Columns, Rows);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextReset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, BOOLEAN ExtendedVerification) {
  size_t Call = Record(TextCallKind::Reset, ExtendedVerification);
  if (!Ours(This)) return Done(Call, EFI_INVALID_PARAMETER);
  // Set before the mode is applied, because the new grid and the background fill take their
  // colours from it.
  Mode().Attribute = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
  return Done(Call, EFI_ERROR(ApplyTextMode(0)) ? EFI_DEVICE_ERROR : EFI_SUCCESS);
}

// The cursor is hidden once for the whole string, not per character. A missing glyph does not end
// the output: the rest is still written and the caller gets a warning, which EFI_ERROR does not
// treat as a failure.
EFI_STATUS EFIAPI TextOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CHAR16 *String) {
  size_t Call = Record(TextCallKind::OutputString, 0, 0, String);
  if (!Ours(This) || String == nullptr) return Done(Call, EFI_INVALID_PARAMETER);
  HideCursor();
  bool Unknown = false;
  // The compound assignment evaluates WriteCharacter each time; a short-circuiting || would stop
  // writing after the first unknown character.
  for (const CHAR16 *P = String; *P != 0; P++) Unknown |= !WriteCharacter(*P);
  ShowCursor();
  return Done(Call, Unknown ? EFI_WARN_UNKNOWN_GLYPH : EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextTestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CHAR16 *String) {
  size_t Call = Record(TextCallKind::TestString, 0, 0, String);
  if (!Ours(This) || String == nullptr) return Done(Call, EFI_INVALID_PARAMETER);
  for (const CHAR16 *P = String; *P != 0; P++) {
    // These have no glyph to look up but are accepted, since WriteCharacter handles them as cursor
    // movements.
    bool Control = *P == CHAR_CARRIAGE_RETURN || *P == CHAR_LINEFEED || *P == CHAR_BACKSPACE;
    if (!Control && FindConsoleGlyph(*P) == nullptr) return Done(Call, EFI_UNSUPPORTED);
  }
  return Done(Call, EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextQueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN ModeNumber, UINTN *Columns,
                                UINTN *Rows) {
  size_t Call = Record(TextCallKind::QueryMode, ModeNumber);
  if (!Ours(This) || Columns == nullptr || Rows == nullptr) return Done(Call, EFI_INVALID_PARAMETER);
  // Local results keep the caller's Columns and Rows untouched when the mode is refused.
  uint32_t C = 0, R = 0;
  if (!TextModeSize(ModeNumber, &C, &R) || !TextModeFits(C, R)) return Done(Call, EFI_UNSUPPORTED);
  *Columns = C;
  *Rows = R;
  return Done(Call, EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextSetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN ModeNumber) {
  size_t Call = Record(TextCallKind::SetMode, ModeNumber);
  if (!Ours(This)) return Done(Call, EFI_INVALID_PARAMETER);
  return Done(Call, ApplyTextMode(ModeNumber));
}

EFI_STATUS EFIAPI TextSetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Attribute) {
  size_t Call = Record(TextCallKind::SetAttribute, Attribute);
  if (!Ours(This)) return Done(Call, EFI_INVALID_PARAMETER);
  // The low four bits are the foreground and the next three the background, so 0x1F is white on
  // blue and 0x80 is refused. The new attribute affects later writes; cells already on the screen
  // keep theirs.
  if (Attribute > 0x7F) return Done(Call, EFI_UNSUPPORTED);
  Mode().Attribute = static_cast<INT32>(Attribute);
  return Done(Call, EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) {
  size_t Call = Record(TextCallKind::ClearScreen);
  if (!Ours(This)) return Done(Call, EFI_INVALID_PARAMETER);
  HideCursor();
  ClearScreenCells();
  ShowCursor();
  return Done(Call, EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextSetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Column, UINTN Row) {
  size_t Call = Record(TextCallKind::SetCursorPosition, Column, Row);
  if (!Ours(This)) return Done(Call, EFI_INVALID_PARAMETER);
  // Compared at full width, before the casts to INT32 could cut a large value down to a valid one.
  // In 80 x 25 the last accepted position is column 79, row 24.
  if (Column >= Screen().Columns || Row >= Screen().Rows) return Done(Call, EFI_UNSUPPORTED);
  HideCursor();
  Mode().CursorColumn = static_cast<INT32>(Column);
  Mode().CursorRow = static_cast<INT32>(Row);
  ShowCursor();
  return Done(Call, EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextEnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, BOOLEAN Visible) {
  size_t Call = Record(TextCallKind::EnableCursor, Visible);
  if (!Ours(This)) return Done(Call, EFI_INVALID_PARAMETER);
  // Erases the cursor while it is still marked as drawn; ShowCursor then does nothing if Visible
  // was false.
  HideCursor();
  Mode().CursorVisible = Visible ? TRUE : FALSE;
  ShowCursor();
  return Done(Call, EFI_SUCCESS);
}

// On 800 x 600, mode 2 needs 800 x 589 pixels and wins over mode 0; on 640 x 480 just mode 0 fits,
// with 640 x 475. If nothing fits the result is 0, which ApplyTextMode then refuses.
UINTN WidestFittingMode() {
  UINTN Best = 0;
  uint32_t BestColumns = 0, BestRows = 0;
  for (UINTN M = 0; M < TextModeCount(); M++) {
    uint32_t C = 0, R = 0;
    if (!TextModeSize(M, &C, &R) || !TextModeFits(C, R)) continue;
    if (C > BestColumns || (C == BestColumns && R > BestRows)) {
      Best = M;
      BestColumns = C;
      BestRows = R;
    }
  }
  return Best;
}

void BuildDevicePath() {
  ConsoleDevicePath &P = gConsole.Path;
  P.Vendor.Header = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {0, 0}};
  SetDevicePathNodeLength(&P.Vendor.Header, sizeof P.Vendor);
  P.Vendor.Guid = kConsoleVendorGuid;
  P.End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {0, 0}};
  SetDevicePathNodeLength(&P.End, sizeof P.End);
}

// Null arguments clear the console entries. The CRCs cover the changed fields, so they are updated
// after the last assignment.
void SetSystemTableConsole(EFI_HANDLE Handle, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Protocol) {
  EFI_SYSTEM_TABLE *St = Current().SystemTable();
  St->ConsoleOutHandle = Handle;
  St->ConOut = Protocol;
  St->StandardErrorHandle = Handle;
  St->StdErr = Protocol;
  UpdateTableCrcs();
}

// Asks the handle database, because the flag and handle may be left over from an earlier machine.
bool InstalledInCurrentMachine() {
  if (!gConsole.Installed || !HaveMachine()) return false;
  if (!IsValidHandle(gConsole.Handle)) return false;
  VOID *Interface = nullptr;
  EFI_STATUS Status = Current().BootServices()->HandleProtocol(gConsole.Handle, &gTextOutGuid, &Interface);
  return !EFI_ERROR(Status) && Interface == &gConsole.Protocol;
}

// Keeps the log, so the calls can still be read after the console is uninstalled.
void ForgetConsole() {
  gConsole.Installed = false;
  gConsole.Handle = nullptr;
}

}  // namespace

EFI_HANDLE InstallTextConsole(const TextConsoleConfig &Config) {
  if (InstalledInCurrentMachine() && EFI_ERROR(UninstallTextConsole())) return nullptr;
  ForgetConsole();
  RegisterGuidName(gTextOutGuid, "SimpleTextOutput");

  // The mode pointer stays valid because ResetScreenState assigns to the global screen state in
  // place.
  gConsole.Protocol = {TextReset,        TextOutputString,    TextTestString,
                       TextQueryMode,    TextSetMode,         TextSetAttribute,
                       TextClearScreen,  TextSetCursorPosition, TextEnableCursor,
                       &Mode()};
  // Wipes the mode structure as well, so MaxMode, Attribute and CursorVisible have to be set after
  // it.
  ResetScreenState();
  gConsole.Log.clear();
  Mode().MaxMode = static_cast<INT32>(TextModeCount());
  Mode().Attribute = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);
  Mode().CursorVisible = TRUE;
  // Set before the text protocol is published; otherwise a driver writing as soon as it arrives
  // would be turned away by Ours.
  gConsole.Installed = true;
  UINTN InitialMode = Config.InitialMode == kWidestFittingTextMode ? WidestFittingMode() : Config.InitialMode;
  if (EFI_ERROR(ApplyTextMode(InitialMode))) {
    ForgetConsole();
    return nullptr;
  }
  BuildDevicePath();

  // The handle and the system table exist before the protocol appears, so that
  // a driver woken by its arrival finds ConOut and ConsoleOutHandle set.
  EFI_BOOT_SERVICES *Bs = Current().BootServices();
  // A null handle asks for a new one; the second installation below passes the result, so both
  // protocols end up on the same handle.
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = Bs->InstallMultipleProtocolInterfaces(&Handle, &gDevicePathGuid, &gConsole.Path, nullptr);
  if (EFI_ERROR(Status)) {
    ForgetConsole();
    return nullptr;
  }
  gConsole.Handle = Handle;
  SetSystemTableConsole(Handle, &gConsole.Protocol);
  Status = Bs->InstallMultipleProtocolInterfaces(&Handle, &gTextOutGuid, &gConsole.Protocol, nullptr);
  if (EFI_ERROR(Status)) {
    // Undoes the earlier steps in reverse, so the system table does not keep pointing at a console
    // that was not published.
    SetSystemTableConsole(nullptr, nullptr);
    Bs->UninstallMultipleProtocolInterfaces(Handle, &gDevicePathGuid, &gConsole.Path, nullptr);
    ForgetConsole();
    return nullptr;
  }
  return Handle;
}

EFI_STATUS UninstallTextConsole() {
  if (!gConsole.Installed) return EFI_NOT_FOUND;
  if (InstalledInCurrentMachine()) {
    EFI_STATUS Status = Current().BootServices()->UninstallMultipleProtocolInterfaces(
        gConsole.Handle, &gDevicePathGuid, &gConsole.Path, &gTextOutGuid, &gConsole.Protocol, nullptr);
    // On failure the console stays installed and the system table still names it.
    if (EFI_ERROR(Status)) return Status;
  }
  // Clears the table only if it still points here, so a console that has since taken over ConOut
  // is left alone.
  if (HaveMachine() && Current().SystemTable()->ConOut == &gConsole.Protocol) SetSystemTableConsole(nullptr, nullptr);
  ForgetConsole();
  return EFI_SUCCESS;
}

EFI_HANDLE TextConsoleHandle() { return gConsole.Installed ? gConsole.Handle : nullptr; }

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *TextConsoleProtocol() { return gConsole.Installed ? &gConsole.Protocol : nullptr; }

const std::vector<TextCall> &TextCallLog() { return gConsole.Log; }

void ClearTextCallLog() { gConsole.Log.clear(); }

const char *TextCallKindName(TextCallKind Kind) {
  // Indexed by the enum value, so the names have to follow the order of TextCallKind.
  static const char *const Names[] = {"Reset",        "OutputString", "TestString",        "QueryMode",   "SetMode",
                                      "SetAttribute", "ClearScreen",  "SetCursorPosition", "EnableCursor"};
  auto I = static_cast<size_t>(Kind);
  return I < sizeof Names / sizeof Names[0] ? Names[I] : "?";
}

}  // namespace host

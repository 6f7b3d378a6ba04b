/*
 * Simulates a cursor-drawing protocol with a single heap-allocated state that holds the protocol
 * record, the window and a log of calls. Callbacks find that state by comparing their This
 * pointer, log what they were told, and blit the window through the output given to SetOutput
 * while the cursor is active. Installation fills in the function table and publishes it in the
 * current machine. The query functions go through Live, which ignores a state left behind by a
 * machine that has ended.
 */
#include "console/Cursor.h"

#include <cstdio>
#include <memory>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/GraphicsOutput.h"

namespace host {
namespace {

struct CursorState {
  // The machine the state was installed in; Live compares it with the current one.
  Machine *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  CURSOR_DRAW_PROTOCOL Protocol{};
  CursorDrawInfo Info;
  std::vector<uint32_t> Pixels;
};

std::unique_ptr<CursorState> gCursor;

EFI_BOOT_SERVICES &Bs() { return *Current().BootServices(); }

// An equal owner address is not proof enough, since a new machine may sit where an old one was.
// The handle must also still yield this very protocol record.
CursorState *Live() {
  if (!gCursor || gCursor->Owner != &Current() || gCursor->Handle == nullptr) return nullptr;
  EFI_GUID Guid = CURSOR_DRAW_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  if (EFI_ERROR(Bs().HandleProtocol(gCursor->Handle, &Guid, &Interface)) || Interface != &gCursor->Protocol)
    return nullptr;
  return gCursor.get();
}

CursorState *From(CURSOR_DRAW_PROTOCOL *This) {
  return gCursor && This == &gCursor->Protocol ? gCursor.get() : nullptr;
}

void Record(CursorState &C, const char *Format, unsigned long long A = 0, unsigned long long B = 0) {
  char Buf[96];
  // Calls whose format uses fewer values than are passed are fine, as snprintf ignores surplus
  // arguments. Longer text is cut to 95 characters.
  std::snprintf(Buf, sizeof Buf, Format, A, B);
  C.Info.Calls.push_back(Buf);
}

// Puts the window on the output, or takes it off (a NULL buffer, which the
// toolkit's output reads as "hide").
void Draw(CursorState &C, bool Show) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Out = C.Info.Output;
  // Without an output, or with an empty window, nothing is sent and Draws does not change.
  if (Out == nullptr || C.Info.Width == 0 || C.Info.Height == 0) return;
  Out->Blt(Out, Show ? (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)C.Pixels.data() : nullptr, EfiBltBufferToVideo, 0, 0,
           C.Info.Left, C.Info.Top, C.Info.Width, C.Info.Height, Show ? C.Info.Width * 4 : 0);
  // The status of Blt is not looked at, so this counts calls made, not calls that succeeded.
  C.Info.Draws++;
}

EFI_STATUS EFIAPI Start(CURSOR_DRAW_PROTOCOL *This) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  C->Info.Started = true;
  Record(*C, "Start");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Enable(CURSOR_DRAW_PROTOCOL *This) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  C->Info.Active = true;
  // The protocol's public Active field mirrors Info.Active; Enable, Disable and Stop change both
  // together.
  C->Protocol.Active = TRUE;
  Record(*C, "Enable");
  Draw(*C, true);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Disable(CURSOR_DRAW_PROTOCOL *This) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  // Remembered before the flag is cleared, so that a second Disable is logged but sends no further
  // hide.
  bool Was = C->Info.Active;
  C->Info.Active = false;
  C->Protocol.Active = FALSE;
  Record(*C, "Disable");
  if (Was) Draw(*C, false);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPixels(CURSOR_DRAW_PROTOCOL *This, VOID **Buffer) {
  CursorState *C = From(This);
  if (C == nullptr || Buffer == nullptr || *Buffer == nullptr) return EFI_INVALID_PARAMETER;
  // The caller provides the buffer, which must hold Width x Height x 4 bytes; GetSize gives the
  // two sides.
  Bs().CopyMem(*Buffer, C->Pixels.data(), C->Pixels.size() * 4);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPosition(CURSOR_DRAW_PROTOCOL *This, UINTN Index, UINT32 Top, UINT32 Left) {
  CursorState *C = From(This);
  if (C == nullptr || Index != 0) return EFI_INVALID_PARAMETER;
  Record(*C, "SetPosition %llu,%llu", Top, Left);
  // Draw takes the position from Info, so the hide must run before the new coordinates are stored.
  // Moving an active cursor with an output and a non-empty window therefore adds two to Draws.
  if (C->Info.Active) Draw(*C, false);
  C->Info.Top = Top;
  C->Info.Left = Left;
  if (C->Info.Active) Draw(*C, true);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetFocus(CURSOR_DRAW_PROTOCOL *This, UINTN Value) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  C->Info.Focus = Value != 0;
  Record(*C, "SetFocus %llu", Value);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetSize(CURSOR_DRAW_PROTOCOL *This, UINT32 *Width, UINT32 *Height) {
  CursorState *C = From(This);
  if (C == nullptr || Width == nullptr || Height == nullptr) return EFI_INVALID_PARAMETER;
  *Width = C->Info.Width;
  *Height = C->Info.Height;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPosition(CURSOR_DRAW_PROTOCOL *This, UINTN Index, UINT32 *Top, UINT32 *Left) {
  CursorState *C = From(This);
  if (C == nullptr || Index != 0 || Top == nullptr || Left == nullptr) return EFI_INVALID_PARAMETER;
  *Top = C->Info.Top;
  *Left = C->Info.Left;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPointer(CURSOR_DRAW_PROTOCOL *This, POINTER_DEVICE_PROTOCOL *Pointer) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  C->Info.Pointer = Pointer;
  Record(*C, Pointer != nullptr ? "SetPointer set" : "SetPointer none");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Stop(CURSOR_DRAW_PROTOCOL *This) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  C->Info.Started = false;
  C->Info.Active = false;
  C->Protocol.Active = FALSE;
  Record(*C, "Stop");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetOutput(CURSOR_DRAW_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_PROTOCOL *Output, UINTN Attach) {
  CursorState *C = From(This);
  if (C == nullptr) return EFI_INVALID_PARAMETER;
  if (Attach != 0 && Output == nullptr) return EFI_INVALID_PARAMETER;
  // Attach decides, not the pointer: zero detaches even if an output is passed. Nothing is drawn
  // here; the new output is first used by the next call that draws.
  C->Info.Output = Attach != 0 ? Output : nullptr;
  Record(*C, Attach != 0 ? "SetOutput set %llu" : "SetOutput none %llu", Attach);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Nothing(CURSOR_DRAW_PROTOCOL *) { return EFI_SUCCESS; }

// A plain arrow: a right triangle down the left edge, black outline, white inside.
std::vector<uint32_t> Arrow(uint32_t W, uint32_t H) {
  // In a 4 x 4 arrow, row 0 has one black pixel, row 1 two, row 2 black, white, black, and row 3
  // is all black. Pixels right of the diagonal stay 0. The size_t cast keeps the product from
  // wrapping in 32 bits.
  std::vector<uint32_t> Px((size_t)W * H, 0);
  for (uint32_t Y = 0; Y < H; Y++)
    for (uint32_t X = 0; X <= Y && X < W; X++)
      Px[(size_t)Y * W + X] = (X == 0 || X == Y || Y == H - 1) ? 0xFF000000 : 0xFFFFFFFF;
  return Px;
}

}  // namespace

EFI_HANDLE InstallCursorDraw(const CursorDrawConfig &Config) {
  if (Live() != nullptr) return nullptr;
  // Bounding both sides keeps the pixel count at or below 1024 x 1024.
  if (Config.Width > 1024 || Config.Height > 1024) return nullptr;
  size_t Count = (size_t)Config.Width * Config.Height;
  // Empty pixels ask for the arrow and pass with whatever size is allowed.
  if (!Config.Pixels.empty() && Config.Pixels.size() != Count) return nullptr;
  auto C = std::make_unique<CursorState>();
  C->Owner = &Current();
  C->Info.Top = Config.Top;
  C->Info.Left = Config.Left;
  C->Info.Width = Config.Width;
  C->Info.Height = Config.Height;
  C->Pixels = Config.Pixels.empty() ? Arrow(Config.Width, Config.Height) : Config.Pixels;
  CURSOR_DRAW_PROTOCOL &P = C->Protocol;
  P.Start = Start;
  P.Reserved1 = P.Reserved2 = Nothing;
  P.Enable = Enable;
  P.Disable = Disable;
  P.GetPixels = GetPixels;
  P.SetPosition = SetPosition;
  P.SetFocus = SetFocus;
  P.GetSize = GetSize;
  P.Reserved9 = Nothing;
  P.GetPosition = GetPosition;
  P.SetPointer = SetPointer;
  P.Active = FALSE;
  P.Stop = Stop;
  P.SetOutput = SetOutput;
  // Must precede publishing: the database is given the address of the record inside this heap
  // object, and From recognises calls only through gCursor. It also frees a state left by an
  // earlier machine.
  gCursor = std::move(C);

  RegisterGuidName(CURSOR_DRAW_PROTOCOL_GUID, "CursorDraw");
  EFI_GUID Guid = CURSOR_DRAW_PROTOCOL_GUID;
  // The handle starts out null, which asks for a new one and has it stored in the state. On
  // failure the state is dropped, so a later install starts afresh.
  if (EFI_ERROR(Bs().InstallMultipleProtocolInterfaces(&gCursor->Handle, &Guid, &gCursor->Protocol, nullptr))) {
    gCursor.reset();
    return nullptr;
  }
  return gCursor->Handle;
}

CURSOR_DRAW_PROTOCOL *CursorDraw() { return Live() ? &gCursor->Protocol : nullptr; }

// Returns a copy, so a test can keep one and compare it with a later one.
CursorDrawInfo CursorDrawState() { return Live() ? gCursor->Info : CursorDrawInfo{}; }

}  // namespace host

#include "Console.h"

#include "Runtime.h"
#include "engine/core/Print.h"

VOID LoaderWrite(const CHAR8 *Text, UINTN Length) {
  EFI_SYSTEM_TABLE *System = gUefiRuntime.SystemTable;
  if (System == NULL || System->ConOut == NULL || Text == NULL) return;
  CHAR16 Wide[128];
  UINTN Used = 0;
  for (UINTN I = 0; I < Length; I++) {
    if (Used + 3 > ARRAY_SIZE(Wide)) {
      Wide[Used] = 0;
      System->ConOut->OutputString(System->ConOut, Wide);
      Used = 0;
    }
    CHAR8 C = Text[I];
    if (C == '\n') Wide[Used++] = u'\r';
    Wide[Used++] = (CHAR16)(UINT8)C;
  }
  Wide[Used] = 0;
  if (Used != 0) System->ConOut->OutputString(System->ConOut, Wide);
}

VOID LoaderPrint(const CHAR8 *Format, ...) {
  static const CHAR8 kPrefix[] = "x900loader: ";
  CHAR8 Line[512];
  VA_LIST Marker;
  VA_START(Marker, Format);
  UINTN Length = AsciiVPrintToBuffer(Line, sizeof Line, Format, Marker);
  VA_END(Marker);
  LoaderWrite(kPrefix, sizeof kPrefix - 1);
  LoaderWrite(Line, Length);
}

// The software cursor widget: the firmware cursor protocol's window shown
// inside the element tree. Its image host (the content element) shows the
// window's pixels; it sits where the protocol says the window is.
//
// This is the part of the pointer panel that the mouse integration relies
// on; the panel's frame, title strip and dragging come with the widget set.
#pragma once
#include "efi/protocols/CursorDraw.h"
#include "toolkit/widgets/Widget.h"

class CMouseCursor : public CWidget {
 public:
  // A cursor widget under Parent; NULL when its elements cannot be made.
  static CMouseCursor *Create(CElement *Parent);
  // The element that holds the cursor image.
  CElement *GetChildHost() override { return Content; }
  // Places the widget at the protocol's window position and size and, with
  // Pixels, makes them the image (Bytes long, cached under the protocol's
  // GUID). Show makes the widget visible.
  VOID SetCursorImage(BOOLEAN Show, const VOID *Pixels, UINTN Bytes);
  // While set, the pointer filters report no positions.
  BOOLEAN Capture = FALSE;

 protected:
  CMouseCursor() = default;
  ~CMouseCursor() override = default;
  EFI_STATUS Construct(CElement *Parent);
  CElement *Content = NULL;
};

extern const ClassRecord CMouseCursorClass;

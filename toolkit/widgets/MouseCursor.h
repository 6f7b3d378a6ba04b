// The pointer panel: the firmware cursor protocol's window shown inside the
// element tree, in an orange frame with a title strip above the window's
// pixels. A press on the frame drags the panel; at the release the panel is
// kept on the screen and the firmware is told where its window now is.
#pragma once
#include "efi/protocols/CursorDraw.h"
#include "toolkit/widgets/Widget.h"

#define MOUSE_CURSOR_FRAME_COLOUR 0xFFF08040
#define MOUSE_CURSOR_CONTENT_COLOUR 0xFFEFEFEF
#define MOUSE_CURSOR_TITLE_HEIGHT 15

class CMouseCursor : public CWidget {
 public:
  // A panel under Parent; NULL when its elements cannot be made.
  static CMouseCursor *Create(CElement *Parent);

  VOID OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  // The element that shows the window's pixels.
  CElement *GetChildHost() override { return Content; }

  // Places the frame around the protocol's window and shows the pixels:
  // with Fetch the protocol's own, else the Length bytes given.
  VOID Update(BOOLEAN Fetch, const VOID *Pixels, UINTN Length);

  CElement *Content = NULL;
  INT32 TitleHeight = MOUSE_CURSOR_TITLE_HEIGHT;
  BOOLEAN Dragging = FALSE;
  BOOLEAN GrabAllowed = FALSE;
  // While set, the pointer filters report no positions.
  BOOLEAN Capture = FALSE;

 protected:
  CMouseCursor() = default;
  ~CMouseCursor() override = default;
  EFI_STATUS Construct(CElement *Parent);
};

extern const ClassRecord CMouseCursorClass;

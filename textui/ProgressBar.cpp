// The POST progress bar.
#include "textui/ProgressBar.h"

#include "SetupTypes.h"
#include "engine/blob/SetupData.h"
#include "textui/GraphicsScreen.h"

#define PROGRESS_BAR_FRAME 2

VOID EFIAPI AdvanceProgressBar(VOID) {
  PROGRESS_BAR_STATE *Bar = gSetupData.ProgressBar;
  // Comparing Step with the room left avoids an overflowing addition, and the Current test before
  // it keeps the subtraction from wrapping. With Width 100 and Current 95, a Step of 10 exceeds
  // the 5 left.
  if (Bar == NULL || Bar->Step == 0 || Bar->Current > Bar->Width || Bar->Step > Bar->Width - Bar->Current) return;
  Bar->Current += Bar->Step;
  // Current has already moved, so steps taken while hidden show at the first draw.
  if (Bar->Shown == 0 || Bar->Background == NULL || Bar->Fill == NULL || Bar->Frame == NULL) return;
  UINTN X = Bar->X, Y = Bar->Y, W = Bar->Width, H = Bar->Height;
  FillScreenRect(X, Y, W, H, *Bar->Background);
  FillScreenRect(X, Y, Bar->Current, H, *Bar->Fill);
  FillScreenRect(X, Y, W, PROGRESS_BAR_FRAME, *Bar->Frame);
  FillScreenRect(X, Y + H - PROGRESS_BAR_FRAME, W, PROGRESS_BAR_FRAME, *Bar->Frame);
  FillScreenRect(X, Y, PROGRESS_BAR_FRAME, H, *Bar->Frame);
  FillScreenRect(X + W - PROGRESS_BAR_FRAME, Y, PROGRESS_BAR_FRAME, H, *Bar->Frame);
}

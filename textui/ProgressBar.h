// The POST progress bar over the boot logo: the record that the POST
// services set up, advanced and drawn one step at a time.
#pragma once
#include "efi/Efi.h"

// Adds one step to the bar and draws it (background, filled part, then the
// 2-pixel frame over both) once console start-up has shown it. A step that
// would run past the bar's width is not taken and nothing is drawn; a bar of
// no width never moves.
VOID EFIAPI AdvanceProgressBar(VOID);

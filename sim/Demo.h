// x900sim --demo: scenes on the graphical toolkit in place of the boot
// manager, to see what the toolkit does before the real pages exist.
//
// The scenes run in 1024 x 768; PgDn and PgUp go from one page to the next.
// Page 1: a title drawn as text, four tiles with a focus frame that Left and
// Right move, a translucent panel, a bar that Up and Down turn, a clipped
// child, a translucent composite group, a colour strip with its copy through
// a greyscale colour matrix, and a bar that a periodic timer turns.
// Page 2: a button with hover and press states that counts its clicks, a
// strip that the pointer drags and that glides on after the release, and an
// animation that runs a marker along a track by its easing curve.
// Page 3: wrapped, aligned, coloured and shadowed text, and images loaded by
// name (a file on a USB drive), by key (a firmware-volume file) and by id
// (the firmware's image protocol). ESC ends it.
#pragma once
#include <string>

#include "DemoLayout.h"

namespace sim {

// Sets the display to 1024 x 768, starts the toolkit on the current machine,
// builds the scene and runs the toolkit's main loop until ESC. The loop polls
// the keyboard, which moves the virtual clock, so the run's time limit ends it
// too (by the machine's BootEnded, after the toolkit is shut down). False with
// a message when there is no display, no such mode, no keyboard, or the
// toolkit or scene cannot be set up.
bool RunToolkitDemo(std::string *Error);

}  // namespace sim

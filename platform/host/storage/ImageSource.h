// Lets LoadImage read image files from the simulated drives, as a firmware's
// LoadImage does through the Simple File System of the device a path names.
#pragma once

namespace host {

// Adds the file-system image source to the current machine (image sources
// belong to a machine, so each boot adds it again).
void AddFileSystemImageSource();

}  // namespace host

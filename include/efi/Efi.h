// Everything product code needs to talk to the firmware.
#pragma once
#include "Base.h"
#include "DevicePath.h"
#include "SystemTable.h"
#include "FirmwareVolume.h"
#include "Hob.h"
#include "Guids.h"
#include "protocols/LoadedImage.h"
#include "protocols/FirmwareVolume2.h"

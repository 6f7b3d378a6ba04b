// The TrueType font built into the driver, served by the file layer under
// the built-in name "DroidSans.ttf".
#pragma once

extern const unsigned char kBuiltinFontTtf[];
extern const unsigned long kBuiltinFontTtfSize;

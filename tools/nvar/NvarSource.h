// The text description of an NVAR store image, read by x900nvar.
//
//   # StdDefaults of the sample board
//   store free=16                      (optional, before any record: free=N, size=N)
//   define Setup EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9
//   variable Setup guid=Setup checksum=yes
//     hex 00 01 0203
//     u16 0x1234 7
//   update Setup                       (a data-only record: Setup's next version)
//     hex 01 01 02 03
//   variable "Boot Mode" guid=8BE4DF61-93CA-11D2-AA0D-00E098032B8C name=utf16 guid-in-record=yes
//     ascii "text"  utf16 "text"  zeros 4  file data.bin
//   raw                                (bytes as they are, e.g. a corrupt record)
//     hex 4E 56 41 52 FF FF
//
// Record lines: variable NAME guid=GUID|DEFINED-NAME [name=auto|ascii|utf16]
// [guid-in-record=yes] [checksum=yes] [ext-header=yes] [valid=no] [attributes=N];
// update NAME [guid=...] with the same record options; raw. Data lines (hex,
// u8, u16, u32, u64, ascii, utf16, zeros, file) add to the record above them.
// Numbers are decimal or 0x-hex; quoted texts take \" \\ \n \t \xHH \uXXXX.
// Paths are relative to the description's folder. Errors name file and line.
#pragma once
#include <string>
#include <vector>

#include "NvarStore.h"

namespace nvartool {

// Parses description text into a builder. Name is used in messages; file
// paths are taken relative to BaseDir; Inputs, when given, receives every file read.
StoreBuilder ParseStoreSource(const std::string &Text, const std::string &Name, const std::string &BaseDir,
                              std::vector<std::string> *Inputs = nullptr);

// Reads and parses the description at Path.
StoreBuilder LoadStoreSource(const std::string &Path, std::vector<std::string> *Inputs = nullptr);

}  // namespace nvartool

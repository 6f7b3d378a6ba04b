// The NVRAM file: the non-volatile variables of the simulated board as text.
//
// The format (docs/nvram-format.md) is meant to be read, edited by hand and
// diffed. The reader treats the file as untrusted input: every malformed line
// is reported with its line number and the whole file is refused.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "efi/Efi.h"

namespace host {

// One stored variable. Names are UTF-16 code units without the terminator.
struct NvramVariable {
  EFI_GUID Guid{};
  std::u16string Name;
  UINT32 Attributes = 0;
  std::vector<uint8_t> Data;
};

// The attribute bits a stored variable may carry.
constexpr UINT32 kNvramStorableAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Parses the text of an NVRAM file. Returns true and fills Out on success;
// otherwise returns false, leaves Out empty and sets Error to
// "line <n>: <what is wrong>".
bool ParseNvramText(std::string_view Text, std::vector<NvramVariable> *Out, std::string *Error);

// Writes the variables in the file format, in the given order. Parsing the
// result gives back the same variables, byte for byte.
std::string FormatNvramText(const std::vector<NvramVariable> &Variables);

// The name as it appears in the file and in trace lines: printable ASCII as
// is, '\' as "\\", everything else (space, '#', control and non-ASCII code
// units, lone surrogates) as "\uXXXX".
std::string EscapeVariableName(const std::u16string &Name);

enum class NvramReadResult { Loaded, Missing, Invalid };

// Reads and parses a file. A file that does not exist is Missing (Out empty);
// one that cannot be read or does not parse is Invalid with Error set.
NvramReadResult ReadNvramFile(const std::string &Path, std::vector<NvramVariable> *Out, std::string *Error);

// Replaces the file with the given variables without ever leaving it half
// written: the text goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the old file. On failure the old file
// is untouched, the temporary file is removed, and Error says why.
// BeforeRename, when set, is called once the temporary file is complete; a
// false result abandons the write there (used to simulate a failed write).
bool WriteNvramFile(const std::string &Path, const std::vector<NvramVariable> &Variables, std::string *Error,
                    bool (*BeforeRename)(void *Context) = nullptr, void *Context = nullptr);

// The same for text already in the file format (the board's NVRAM as shipped,
// comments and all), so that even the file's first version is never seen
// half written.
bool WriteNvramText(const std::string &Path, const std::string &Text, std::string *Error,
                    bool (*BeforeRename)(void *Context) = nullptr, void *Context = nullptr);

// Removes the temporary files of writes to Path that a killed process left
// behind (".<name>.tmp-XXXXXX" beside it); returns their paths. Call it when
// the store opens, before any write of its own is under way.
std::vector<std::string> RemoveStaleNvramTempFiles(const std::string &Path);

}  // namespace host

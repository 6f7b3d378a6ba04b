// The build tools' outputs: files that appear whole or not at all, and the
// depfiles that tell the build which files an output was made from.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace toolcommon {

// Writes Data beside Path and renames it over Path, so a failed build leaves
// neither a half file nor the temporary. False with *Error saying which step
// failed.
bool WriteFileAtomically(const std::string &Path, const void *Data, size_t Size, std::string *Error);
bool WriteFileAtomically(const std::string &Path, const std::string &Data, std::string *Error);

// A path as a make-style depfile (read by make and ninja alike) must spell
// it: '$' doubled, '#' and a space escaped with a backslash, and the
// backslashes right before a space doubled.
std::string DepfileEscape(const std::string &Path);

// "TARGET: SOURCE" followed by each of Inputs once, in their first order, each
// after Separator (" ", or " \\\n  " for one per line), and a newline.
std::string DepfileRule(const std::string &Target, const std::string &Source, const std::vector<std::string> &Inputs,
                        const char *Separator);

}  // namespace toolcommon

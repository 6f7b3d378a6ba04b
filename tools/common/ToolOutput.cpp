#include "ToolOutput.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace toolcommon {

bool WriteFileAtomically(const std::string &Path, const void *Data, size_t Size, std::string *Error) {
  std::string Temp = Path + ".tmp";
  std::error_code Ec;
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    Out.write((const char *)Data, (std::streamsize)Size);
    Out.close();
    if (!Out) {
      *Error = "cannot write '" + Temp + "'";
      std::filesystem::remove(Temp, Ec);
      return false;
    }
  }
  std::filesystem::rename(Temp, Path, Ec);
  if (Ec) {
    *Error = "cannot rename '" + Temp + "' to '" + Path + "': " + Ec.message();
    std::filesystem::remove(Temp, Ec);
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string &Path, const std::string &Data, std::string *Error) {
  return WriteFileAtomically(Path, Data.data(), Data.size(), Error);
}

std::string DepfileEscape(const std::string &Path) {
  std::string Out;
  size_t Backslashes = 0;  // the run of them just written
  for (char C : Path) {
    if (C == ' ') Out.append(Backslashes + 1, '\\');  // 2N+1 backslashes read back as N and the space
    else if (C == '#') Out += '\\';
    else if (C == '$') Out += '$';
    Backslashes = C == '\\' ? Backslashes + 1 : 0;
    Out += C;
  }
  return Out;
}

std::string DepfileRule(const std::string &Target, const std::string &Source, const std::vector<std::string> &Inputs,
                        const char *Separator) {
  std::string Text = DepfileEscape(Target) + ": " + DepfileEscape(Source);
  std::set<std::string> Seen;
  for (const std::string &In : Inputs)
    if (Seen.insert(In).second) Text += Separator + DepfileEscape(In);
  return Text + "\n";
}

}  // namespace toolcommon

// x900boardforms OUT: writes the sample board's form table, which the loader
// embeds to install the board's setup drivers on real firmware.
#include <cstdio>
#include <exception>
#include <string>

#include "BoardFormTableBuilder.h"
#include "ToolOutput.h"

int main(int Argc, char **Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: x900boardforms OUT\n");
    return 2;
  }
  try {
    boardforms::Bytes Table = boardforms::BuildBoardFormTable(boardforms::BuildTimeFormsets());
    std::string Error;
    if (!toolcommon::WriteFileAtomically(Argv[1], Table.data(), Table.size(), &Error)) {
      std::fprintf(stderr, "x900boardforms: %s\n", Error.c_str());
      return 1;
    }
  } catch (const std::exception &E) {
    std::fprintf(stderr, "x900boardforms: %s\n", E.what());
    return 1;
  }
  return 0;
}

// x900blob: writes a setup-data blob from its text description.
#include <iostream>

#include "BlobBuilder.h"

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return blobtool::RunBlobTool(Args, std::cerr);
}

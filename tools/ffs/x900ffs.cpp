// x900ffs: builds one firmware file of a manifest as a stand-alone FFS file.
#include <iostream>

#include "FfsTool.h"

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return fvtool::RunFfsTool(Args, std::cerr);
}

// x900fv: builds a firmware volume from a manifest, or lists one.
#include <iostream>

#include "FvTool.h"

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return fvtool::RunFvTool(Args, std::cout, std::cerr);
}

// x900nvar: builds an NVAR store image (the defaults stores) from a description.
#include <iostream>

#include "NvarTool.h"

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return nvartool::RunNvarTool(Args, std::cout, std::cerr);
}

// x900strings: compiles a string source file into an HII string package list.
#include <iostream>

#include "StringTool.h"

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return hiitool::RunStringTool(Args, std::cout, std::cerr);
}

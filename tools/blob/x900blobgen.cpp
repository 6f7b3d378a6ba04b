// x900blobgen: writes the board's setup-data blob with its parsed formsets.
#include <iostream>

#include "BlobGenerator.h"

int main(int argc, char **argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return blobtool::RunBlobGenerator(Args, std::cerr);
}

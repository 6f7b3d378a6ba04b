// x900embed INPUT OUTPUT.cpp SYMBOL [NAMESPACE]: writes INPUT's bytes as a C++ array.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int Argc, char **Argv) {
  if (Argc < 4) {
    std::fprintf(stderr, "usage: x900embed INPUT OUTPUT.cpp SYMBOL [NAMESPACE]\n");
    return 2;
  }
  std::ifstream In(Argv[1], std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "x900embed: cannot read %s\n", Argv[1]);
    return 1;
  }
  std::vector<unsigned char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::string Ns = Argc > 4 ? Argv[4] : "";
  std::string Tmp = std::string(Argv[2]) + ".tmp";
  FILE *Out = std::fopen(Tmp.c_str(), "w");
  if (Out == nullptr) {
    std::fprintf(stderr, "x900embed: cannot write %s\n", Argv[2]);
    return 1;
  }
  std::fprintf(Out, "// Generated from %s by x900embed.\n", Argv[1]);
  if (!Ns.empty()) std::fprintf(Out, "namespace %s {\n", Ns.c_str());
  std::fprintf(Out, "extern const unsigned char %s[];\nextern const unsigned long %sSize;\n", Argv[3], Argv[3]);
  std::fprintf(Out, "const unsigned long %sSize = %zu;\nalignas(16) const unsigned char %s[%zu] = {", Argv[3],
               Bytes.size(), Argv[3], Bytes.size() + 1);
  for (size_t I = 0; I < Bytes.size(); I++) std::fprintf(Out, "%s%u,", I % 24 == 0 ? "\n" : "", Bytes[I]);
  std::fprintf(Out, "0};\n");
  if (!Ns.empty()) std::fprintf(Out, "}\n");
  if (std::fclose(Out) != 0 || std::rename(Tmp.c_str(), Argv[2]) != 0) {
    std::fprintf(stderr, "x900embed: cannot write %s\n", Argv[2]);
    return 1;
  }
  return 0;
}

// x900layers: the check that the product's layers only reach downward.
//
//   x900layers check --root DIR [--links FILE] [--library LAYER=LIBRARY]... [--nm NM]
//
// checks the includes of the product's sources under DIR, the link edges of
// FILE ("target dependency" lines) and the symbols each LIBRARY takes from
// the libraries of the layers above it. Every edge that runs upward is
// printed on standard error; the status is 1 when there is one, 2 for a
// usage error.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Layers.h"

namespace {

int Usage(const std::string &Why) {
  std::cerr << "x900layers: " << Why << "\n"
            << "usage: x900layers check --root DIR [--links FILE] [--library LAYER=LIBRARY]... [--nm NM]\n";
  return 2;
}

bool RunNm(const std::string &Nm, const std::string &Options, const std::string &Library, std::string *Out) {
  std::string Command = "'" + Nm + "' " + Options + " '" + Library + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE *)> Pipe(popen(Command.c_str(), "r"), pclose);
  if (!Pipe) return false;
  std::array<char, 4096> Buffer;
  size_t N;
  while ((N = fread(Buffer.data(), 1, Buffer.size(), Pipe.get())) > 0) Out->append(Buffer.data(), N);
  return pclose(Pipe.release()) == 0;
}

}  // namespace

int main(int Argc, char **Argv) {
  std::vector<std::string> Args(Argv + 1, Argv + Argc);
  if (Args.empty() || Args[0] != "check") return Usage("no command");
  std::string Root, LinksFile, Nm = "nm";
  std::vector<std::pair<std::string, std::string>> Libraries;
  for (size_t I = 1; I < Args.size(); I += 2) {
    if (I + 1 >= Args.size()) return Usage(Args[I] + " needs a value");
    const std::string &Option = Args[I], &Value = Args[I + 1];
    if (Option == "--root") {
      Root = Value;
    } else if (Option == "--links") {
      LinksFile = Value;
    } else if (Option == "--nm") {
      Nm = Value;
    } else if (Option == "--library") {
      size_t Eq = Value.find('=');
      if (Eq == std::string::npos) return Usage("--library takes LAYER=LIBRARY");
      Libraries.push_back({Value.substr(0, Eq), Value.substr(Eq + 1)});
    } else {
      return Usage("unknown option " + Option);
    }
  }
  if (Root.empty()) return Usage("--root is missing");

  std::vector<std::string> Edges = layers::CheckIncludes(Root);
  if (!LinksFile.empty()) {
    std::ifstream In(LinksFile);
    if (!In) return Usage("cannot read " + LinksFile);
    std::stringstream S;
    S << In.rdbuf();
    for (const std::string &E : layers::CheckLinks(S.str())) Edges.push_back(E);
  }
  std::map<layers::Layer, layers::Symbols> Symbols;
  for (const auto &[Name, Path] : Libraries) {
    layers::Layer L = layers::LayerOfPath(Name + "/");
    if (!layers::IsProduct(L)) return Usage("no product layer " + Name);
    std::string Defined, Undefined;
    if (!RunNm(Nm, "-C --defined-only", Path, &Defined) || !RunNm(Nm, "-C --undefined-only", Path, &Undefined)) {
      std::cerr << "x900layers: cannot list the symbols of " << Path << "\n";
      return 2;
    }
    layers::Symbols S = layers::ParseNm(Defined);
    S.Undefined = layers::ParseNm(Undefined).Undefined;
    Symbols[L] = S;
  }
  for (const std::string &E : layers::CheckSymbols(Symbols)) Edges.push_back(E);

  for (const std::string &E : Edges) std::cerr << "layering: " << E << "\n";
  if (!Edges.empty()) {
    std::cerr << "x900layers: " << Edges.size() << " edge(s) run upward or out of the product\n";
    return 1;
  }
  return 0;
}

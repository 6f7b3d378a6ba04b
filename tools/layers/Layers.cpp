/*
 * Checks that the project's layers depend on each other only in the permitted directions. Allowed
 * holds the rule, and three checks apply it to different evidence: #include lines in the product
 * folders, pairs of link targets, and symbols one library uses and another defines. They return a
 * readable line for each forbidden edge they find, and an empty result when they find none.
 * ParseNm prepares the sorted lists that CheckSymbols depends on.
 */
#include "Layers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace layers {
namespace {

namespace fs = std::filesystem;

struct Folder {
  const char *Name;
  Layer L;
};
// Maps top-level folders to layers. CheckIncludes walks only the product folders listed here, so a
// new product folder needs an entry to be checked; a folder without one counts as Outside.
const Folder kFolders[] = {
    {"include", Layer::Include}, {"engine", Layer::Engine},      {"textui", Layer::TextUi},
    {"boot", Layer::Boot},       {"toolkit", Layer::Toolkit},    {"frontend", Layer::FrontEnd},
    {"update", Layer::Update},   {"driver", Layer::Driver},      {"platform", Layer::Host},
    {"sim", Layer::Host},        {"tools", Layer::Host},         {"tests", Layer::Host},
    {"uefi", Layer::Host},       {"bench", Layer::Host},
};

std::string ReadFile(const fs::path &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

std::string Relative(const fs::path &Path, const fs::path &Root) {
  return fs::relative(Path, Root).generic_string();
}

// Where an include lands, relative to the root; empty when it lands nowhere.
std::string Resolve(const fs::path &Root, const fs::path &Including, const std::string &Name) {
  // The first hit wins, starting beside the including file, so a local header hides one of the
  // same name in include.
  for (const fs::path &Base : {Including.parent_path(), Root / "include", Root}) {
    std::error_code Ec;
    // Resolves ".." as well: "../engine/A.h" in boot/B.cpp becomes engine/A.h, which LayerOfPath
    // can classify. An error moves on to the next base instead of throwing.
    fs::path Candidate = fs::weakly_canonical(Base / Name, Ec);
    if (!Ec && fs::is_regular_file(Candidate, Ec)) return Relative(Candidate, Root);
  }
  return "";
}

}  // namespace

const char *LayerName(Layer L) {
  switch (L) {
    case Layer::Include: return "include";
    case Layer::Engine: return "engine";
    case Layer::TextUi: return "textui";
    case Layer::Boot: return "boot";
    case Layer::Toolkit: return "toolkit";
    case Layer::FrontEnd: return "frontend";
    case Layer::Update: return "update";
    case Layer::Driver: return "driver";
    case Layer::Host: return "host";
    case Layer::Outside: return "outside";
  }
  return "?";
}

Layer LayerOfPath(const std::string &RelativePath) {
  // "engine/a/b.h" gives "engine". Without a '/' the whole path is compared.
  std::string Top = RelativePath.substr(0, RelativePath.find('/'));
  for (const Folder &F : kFolders)
    if (Top == F.Name) return F.L;
  return Layer::Outside;
}

// The table must come first, since its names share the prefix tested last. x900_boot is found as
// Boot, x900strings falls through to Host, and a name without the prefix is Outside.
Layer LayerOfTarget(const std::string &Target) {
  static const std::map<std::string, Layer> kTargets = {
      {"x900_include", Layer::Include}, {"x900_engine", Layer::Engine},     {"x900_textui", Layer::TextUi},
      {"x900_boot", Layer::Boot},       {"x900_toolkit", Layer::Toolkit},   {"x900_frontend", Layer::FrontEnd},
      {"x900_update", Layer::Update},   {"x900_driver", Layer::Driver},
  };
  auto It = kTargets.find(Target);
  if (It != kTargets.end()) return It->second;
  // The project's other targets are host code: the platform, the simulator,
  // the tools and the tests.
  return Target.rfind("x900", 0) == 0 ? Layer::Host : Layer::Outside;
}

bool IsProduct(Layer L) { return L != Layer::Host && L != Layer::Outside; }

// Direct permissions only, not followed through other layers: a layer that may use TextUi needs
// its own entry for Engine.
bool Allowed(Layer From, Layer To) {
  if (From == To || To == Layer::Include) return true;
  switch (From) {
    case Layer::Include: return false;
    case Layer::Engine: return false;
    case Layer::TextUi: return To == Layer::Engine;
    case Layer::Boot: return To == Layer::Engine || To == Layer::TextUi;
    case Layer::Toolkit: return false;
    case Layer::FrontEnd:
      return To == Layer::Engine || To == Layer::TextUi || To == Layer::Boot || To == Layer::Toolkit;
    // Takes over all that FrontEnd may use, so a layer opened to FrontEnd is opened to Update as
    // well.
    case Layer::Update: return Allowed(Layer::FrontEnd, To) || To == Layer::FrontEnd;
    case Layer::Driver: return IsProduct(To);
    case Layer::Host:
    case Layer::Outside: return true;
  }
  return false;
}

std::vector<std::string> CheckIncludes(const std::string &RootText) {
  const fs::path Root = fs::weakly_canonical(RootText);
  std::vector<std::string> Edges;
  // With multiline, ^ matches at each line start. Only quoted includes match, and since nothing
  // but white space may precede the '#', a line commented out with // is passed over.
  std::regex Include(R"re(^\s*#\s*include\s*"([^"]+)")re", std::regex::multiline);
  std::vector<fs::path> Files;
  for (const Folder &F : kFolders) {
    if (!IsProduct(F.L) || !fs::is_directory(Root / F.Name)) continue;
    for (const auto &E : fs::recursive_directory_iterator(Root / F.Name)) {
      std::string Ext = E.path().extension().string();
      if (E.is_regular_file() && (Ext == ".cpp" || Ext == ".h")) Files.push_back(E.path());
    }
  }
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(Files.begin(), Files.end());
  for (const fs::path &File : Files) {
    std::string From = Relative(File, Root);
    Layer FromLayer = LayerOfPath(From);
    std::string Text = ReadFile(File);
    for (std::sregex_iterator M(Text.begin(), Text.end(), Include), End; M != End; ++M) {
      std::string To = Resolve(Root, File, (*M)[1]);
      // Resolve found no file under any base, so there is no layer to judge.
      if (To.empty()) continue;
      Layer ToLayer = LayerOfPath(To);
      if (!Allowed(FromLayer, ToLayer))
        Edges.push_back(From + " includes " + To + " (" + LayerName(FromLayer) + " -> " + LayerName(ToLayer) + ")");
    }
  }
  return Edges;
}

std::vector<std::string> CheckLinks(const std::string &Links) {
  std::vector<std::string> Edges;
  std::istringstream In(Links);
  std::string From, To;
  // Reads white-space separated pairs, so line breaks carry no meaning and a last word without a
  // partner is dropped.
  while (In >> From >> To) {
    Layer F = LayerOfTarget(From), T = LayerOfTarget(To);
    // Libraries from outside the project (the toolkit's 2D stack) are fine.
    if (IsProduct(F) && T != Layer::Outside && !Allowed(F, T))
      Edges.push_back(From + " links " + To + " (" + LayerName(F) + " -> " + LayerName(T) + ")");
  }
  return Edges;
}

Symbols ParseNm(const std::string &NmOutput) {
  Symbols S;
  std::istringstream In(NmOutput);
  std::string Line;
  // "ADDRESS TYPE NAME" for a definition, "         U NAME" for a use.
  std::regex Entry(R"(^\s*([0-9a-fA-F]*)\s+([A-Za-z])\s+(.+)$)");
  while (std::getline(In, Line)) {
    std::smatch M;
    if (!std::regex_match(Line, M, Entry)) continue;
    // Upper-case T, D, B and R are global definitions. Lower-case types are local to their object
    // and other letters such as W are ignored, so neither can form an edge.
    char Type = M[2].str()[0];
    if (Type == 'U')
      S.Undefined.push_back(M[3]);
    else if (std::string("TDBR").find(Type) != std::string::npos)
      S.Defined.push_back(M[3]);
  }
  // set_intersection needs sorted input, and dropping duplicates gives one report per symbol even
  // when many objects use it.
  for (auto *V : {&S.Defined, &S.Undefined}) {
    std::sort(V->begin(), V->end());
    V->erase(std::unique(V->begin(), V->end()), V->end());
  }
  return S;
}

std::vector<std::string> CheckSymbols(const std::map<Layer, Symbols> &Libraries) {
  std::vector<std::string> Edges;
  for (const auto &[Lower, Uses] : Libraries)
    for (const auto &[Upper, Defines] : Libraries) {
      // Every ordered pair is visited, with Lower as the user and Upper as the definer. A library
      // paired with itself is skipped here, because Allowed accepts equal layers. If Engine uses
      // Foo and Boot defines it, the line reads "engine uses Foo of boot".
      if (Allowed(Lower, Upper)) continue;
      std::vector<std::string> Both;
      std::set_intersection(Uses.Undefined.begin(), Uses.Undefined.end(), Defines.Defined.begin(),
                            Defines.Defined.end(), std::back_inserter(Both));
      for (const std::string &Name : Both)
        Edges.push_back(std::string(LayerName(Lower)) + " uses " + Name + " of " + LayerName(Upper));
    }
  return Edges;
}

}  // namespace layers

// The product's layers and the one-way rule between them: a product folder
// includes and links only the folders below it (engine <- textui <- boot <-
// frontend, update <- driver; the toolkit beside them, under the front end),
// and none of them reaches the host layer, the simulator, the tools or the
// tests. The checks name every edge that runs the other way.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace layers {

enum class Layer { Include, Engine, TextUi, Boot, Toolkit, FrontEnd, Update, Driver, Host, Outside };

const char *LayerName(Layer L);
// The layer of a path relative to the source root ("engine/forms/FormParser.cpp").
Layer LayerOfPath(const std::string &RelativePath);
// The layer of a CMake target of the project ("x900_boot"); Outside for a
// library from outside the project.
Layer LayerOfTarget(const std::string &Target);
bool IsProduct(Layer L);
// Whether From may include or link To.
bool Allowed(Layer From, Layer To);

// Every include of the product's sources under Root that runs upward or
// leaves the product: "engine/x.cpp includes boot/y.h (engine -> boot)".
// Includes resolve against the including file's folder, include/ and the
// root, in that order; one that resolves nowhere (a generated header) is
// not judged.
std::vector<std::string> CheckIncludes(const std::string &Root);

// Every link edge of the product's targets that runs upward or leaves the
// product. Links holds one "target dependency" pair a line.
std::vector<std::string> CheckLinks(const std::string &Links);

// A library's symbols as nm lists them ("nm -C" lines: address, type, name).
struct Symbols {
  std::vector<std::string> Defined;    // strong definitions only
  std::vector<std::string> Undefined;
};
Symbols ParseNm(const std::string &NmOutput);

// Every symbol that a library uses and one of a layer above it defines:
// "engine uses ShowBootLogoAndPrompt() of boot".
std::vector<std::string> CheckSymbols(const std::map<Layer, Symbols> &Libraries);

}  // namespace layers

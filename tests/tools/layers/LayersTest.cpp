#include "Layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../TempDir.h"

namespace {

using layers::Layer;

TEST(LayersTest, EachLayerReachesOnlyTheLayersBelowIt) {
  struct Case {
    Layer From, To;
    bool Allowed;
  } Cases[] = {
      {Layer::TextUi, Layer::Engine, true},     {Layer::Engine, Layer::TextUi, false},
      {Layer::Boot, Layer::TextUi, true},       {Layer::TextUi, Layer::Boot, false},
      {Layer::Engine, Layer::Boot, false},      {Layer::Boot, Layer::Driver, false},
      {Layer::Driver, Layer::Boot, true},       {Layer::Driver, Layer::Toolkit, true},
      {Layer::Toolkit, Layer::Engine, false},   {Layer::FrontEnd, Layer::Toolkit, true},
      {Layer::FrontEnd, Layer::Update, false},  {Layer::Update, Layer::FrontEnd, true},
      {Layer::Boot, Layer::FrontEnd, false},    {Layer::Engine, Layer::Include, true},
      {Layer::Include, Layer::Engine, false},   {Layer::Engine, Layer::Host, false},
      {Layer::Driver, Layer::Host, false},      {Layer::Host, Layer::Driver, true},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(layers::Allowed(C.From, C.To), C.Allowed)
        << layers::LayerName(C.From) << " -> " << layers::LayerName(C.To);
  EXPECT_EQ(layers::LayerOfPath("engine/forms/FormParser.cpp"), Layer::Engine);
  EXPECT_EQ(layers::LayerOfPath("platform/host/core/Pool.h"), Layer::Host);
  EXPECT_EQ(layers::LayerOfTarget("x900_driver"), Layer::Driver);
  EXPECT_EQ(layers::LayerOfTarget("x900host_core"), Layer::Host);
  EXPECT_EQ(layers::LayerOfTarget("PkgConfig::CAIRO"), Layer::Outside);
}

void Write(const std::filesystem::path &Path, const std::string &Text) {
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream(Path) << Text;
}

// A small tree: each include resolves as the compiler would (the including
// folder, include/, the root), and each upward one is named.
TEST(LayersTest, UpwardIncludesAreNamedWithTheirLayers) {
  TempDir Dir;
  const std::filesystem::path R = Dir.Path();
  Write(R / "include/efi/Efi.h", "");
  Write(R / "engine/core/Support.h", "#include \"efi/Efi.h\"\n");
  Write(R / "engine/store/Store.cpp", "#include \"engine/core/Support.h\"\n#include \"textui/Screen.h\"\n");
  Write(R / "textui/Screen.h", "#include \"engine/core/Support.h\"\n");
  Write(R / "textui/Screen.cpp", "#include \"Screen.h\"\n#include  \"boot/Post.h\"\n#include \"Generated.h\"\n");
  Write(R / "boot/Post.h", "# include \"textui/Screen.h\"\n#include \"platform/host/core/Pool.h\"\n");
  Write(R / "platform/host/core/Pool.h", "#include \"boot/Post.h\"\n");
  Write(R / "driver/Root.cpp", "#include \"boot/Post.h\"\n#include \"engine/core/Support.h\"\n");
  std::vector<std::string> Expected = {
      "boot/Post.h includes platform/host/core/Pool.h (boot -> host)",
      "engine/store/Store.cpp includes textui/Screen.h (engine -> textui)",
      "textui/Screen.cpp includes boot/Post.h (textui -> boot)",
  };
  EXPECT_EQ(layers::CheckIncludes(R.string()), Expected);
}

TEST(LayersTest, UpwardLinksAreNamedAndOutsideLibrariesPass) {
  std::string Links =
      "x900_boot x900_textui\nx900_boot x900_engine\nx900_engine x900_boot\nx900_textui x900_include\n"
      "x900_toolkit PkgConfig::CAIRO\nx900_driver x900_boot\nx900_boot x900host_core\nx900sim_lib x900_driver\n";
  std::vector<std::string> Expected = {
      "x900_engine links x900_boot (engine -> boot)",
      "x900_boot links x900host_core (boot -> host)",
  };
  EXPECT_EQ(layers::CheckLinks(Links), Expected);
}

// Symbols: a lower library that calls what only an upper one defines. Weak
// definitions (inline functions, templates) are in many libraries and do not
// count; a symbol the lower library defines itself is not taken from above.
TEST(LayersTest, SymbolsTakenFromAboveAreNamed) {
  layers::Symbols Engine = layers::ParseNm(
      "\nHooks.cpp.o:\n0000000000000000 T InvokeHook(unsigned int, void (*)())\n"
      "0000000000000010 W PoolPtr<void>::~PoolPtr()\n0000000000000000 B gHooks\n");
  Engine.Undefined = layers::ParseNm(
                         "Hooks.cpp.o:\n                 U ShowBootLogoAndPrompt()\n                 U memcpy\n"
                         "                 U PoolPtr<void>::~PoolPtr()\n")
                         .Undefined;
  layers::Symbols Boot = layers::ParseNm(
      "0000000000000040 T ShowBootLogoAndPrompt()\n0000000000000080 W PoolPtr<void>::~PoolPtr()\n");
  Boot.Undefined = layers::ParseNm("                 U InvokeHook(unsigned int, void (*)())\n").Undefined;
  EXPECT_EQ(Engine.Defined, (std::vector<std::string>{"InvokeHook(unsigned int, void (*)())", "gHooks"}));
  std::vector<std::string> Expected = {"engine uses ShowBootLogoAndPrompt() of boot"};
  EXPECT_EQ(layers::CheckSymbols({{Layer::Engine, Engine}, {Layer::Boot, Boot}}), Expected);
}

}  // namespace

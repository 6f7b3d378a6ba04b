/*
 * Checks the helpers for command lines and output files. Parse runs ParseBuildCommand with a small
 * set of options and gathers everything it produces in a Parsed, so the argument tests can compare
 * plain values. The output tests compare dependency rules with exact text, then write real files
 * in a TempDir to see both what is left after success and what is left after failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../TempDir.h"
#include "ToolArgs.h"
#include "ToolOutput.h"

namespace toolcommon {
namespace {

// A tool with a plain, a repeatable and a checked option.
struct Parsed {
  bool Ok;
  std::string Input, Output, Message;
  std::vector<std::string> Tags;
  int Level = 0;
};

Parsed Parse(const std::vector<std::string> &Args) {
  Parsed P{};
  // The handler captures P by reference, so it may only run while P is alive; ParseBuildCommand is
  // called and finished before P is returned. A handler refuses a value by filling Why and
  // returning false, and that text becomes the message.
  ValuedOption Level{"--level", [&P](const std::string &V, std::string *Why) {
                       if (V != "1" && V != "2") {
                         *Why = "--level takes 1 or 2";
                         return false;
                       }
                       P.Level = V[0] - '0';
                       return true;
                     }};
  P.Ok = ParseBuildCommand(Args, {StoreIn("-o", &P.Output), AppendTo("--tag", &P.Tags), Level}, &P.Input,
                           "more than one input", &P.Message);
  return P;
}

TEST(ToolArgs, OptionsAndTheInputInAnyOrder) {
  Parsed P = Parse({"build", "--tag", "a", "-o", "first", "in.txt", "--level", "2", "--tag", "b", "-o", "out"});
  ASSERT_TRUE(P.Ok) << P.Message;
  EXPECT_EQ(P.Input, "in.txt");
  EXPECT_EQ(P.Output, "out") << "the last -o wins";
  EXPECT_EQ(P.Tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(P.Level, 2);
  // A value that looks like an option is still the value.
  P = Parse({"build", "-o", "--tag", "in"});
  ASSERT_TRUE(P.Ok) << P.Message;
  EXPECT_EQ(P.Output, "--tag");
  // The word --tag was used up as the value of -o, so it must not also act as an option.
  EXPECT_TRUE(P.Tags.empty());
}

TEST(ToolArgs, TheFirstUsageErrorIsTheOneReported) {
  struct Case {
    std::vector<std::string> Args;
    const char *Message;
  } Cases[] = {
      {{}, "no command given"},
      {{"list", "x"}, "unknown command 'list'"},
      {{"build", "x", "-o"}, "-o needs a value"},
      {{"build", "x", "--level", "3", "--bogus"}, "--level takes 1 or 2"},
      {{"build", "x", "--bogus", "--level", "3"}, "unknown option --bogus"},
      {{"build", "x", "y", "--bogus"}, "more than one input"},
      {{"build", "-", "x"}, "unknown option -"},
  };
  for (const Case &C : Cases) {
    Parsed P = Parse(C.Args);
    EXPECT_FALSE(P.Ok) << C.Message;
    EXPECT_EQ(P.Message, C.Message);
  }
  // What must be given is the tool's to check: an empty command line parses.
  EXPECT_TRUE(Parse({"build"}).Ok);
}

TEST(ToolOutput, DepfilePathsReadBackAsThemselves) {
  struct Case {
    const char *Path, *Escaped;
  } Cases[] = {
      {"/plain/path.txt", "/plain/path.txt"},
      {"/a dir/x y", "/a\\ dir/x\\ y"},
      {"/a\\ b", "/a\\\\\\ b"},  // the backslash before a space doubled, then the space escaped
      {"/a\\\\ b", "/a\\\\\\\\\\ b"},
      {"/a\\b", "/a\\b"},  // elsewhere a backslash is literal
      {"/n#1", "/n\\#1"},
      {"/$HOME/$$", "/$$HOME/$$$$"},
  };
  // Backslashes matter only in front of a space, where n of them become 2n + 1: one gives three,
  // two give five. A dollar sign is doubled and a hash gets one backslash.
  for (const Case &C : Cases) EXPECT_EQ(DepfileEscape(C.Path), C.Escaped) << C.Path;
}

TEST(ToolOutput, DepfileRuleNamesEachInputOnce) {
  EXPECT_EQ(DepfileRule("out.bin", "in.txt", {}, " "), "out.bin: in.txt\n");
  // Repeats are dropped and first appearances keep their order, so b, a, b, "c d", a becomes b, a,
  // "c d". The separator goes before each input after the source.
  EXPECT_EQ(DepfileRule("o b", "s", {"b", "a", "b", "c d", "a"}, " "), "o\\ b: s b a c\\ d\n");
  EXPECT_EQ(DepfileRule("o", "s", {"x", "y", "x"}, " \\\n  "), "o: s \\\n  x \\\n  y\n");
}

std::string Read(const std::filesystem::path &P) {
  std::ifstream In(P, std::ios::binary);
  std::ostringstream S;
  // A file that cannot be opened reads as an empty string.
  S << In.rdbuf();
  return S.str();
}

TEST(ToolOutput, WritesWholeFilesOrNothing) {
  TempDir Dir;
  std::string Path = (Dir.Path() / "out.bin").string();
  std::string Error;
  // The explicit length keeps the zero byte and what follows it; a bare literal would end at "a".
  ASSERT_TRUE(WriteFileAtomically(Path, std::string("a\0b", 3), &Error)) << Error;
  EXPECT_EQ(Read(Path), std::string("a\0b", 3));
  ASSERT_TRUE(WriteFileAtomically(Path, "new", &Error)) << Error;
  EXPECT_EQ(Read(Path), "new");
  EXPECT_FALSE(std::filesystem::exists(Path + ".tmp"));

  // Nowhere to write the temporary.
  std::string Missing = (Dir.Path() / "no" / "out.bin").string();
  EXPECT_FALSE(WriteFileAtomically(Missing, "x", &Error));
  EXPECT_EQ(Error, "cannot write '" + Missing + ".tmp'");

  // The temporary is written but cannot replace a folder: it goes again.
  std::filesystem::create_directory(Dir.Path() / "taken");
  std::string Taken = (Dir.Path() / "taken").string();
  EXPECT_FALSE(WriteFileAtomically(Taken, "x", &Error));
  // Only the start is compared, because the reason after the colon comes from the system and can
  // vary.
  EXPECT_EQ(Error.rfind("cannot rename '" + Taken + ".tmp' to '" + Taken + "': ", 0), 0u) << Error;
  EXPECT_FALSE(std::filesystem::exists(Taken + ".tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(Taken));
}

}  // namespace
}  // namespace toolcommon

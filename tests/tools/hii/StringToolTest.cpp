/*
 * Runs the string tool in-process through its argument list and checks the exit code, the messages
 * and the files it writes. Sources and results live in a temporary directory, and the compiled
 * package list is loaded into the simulated HII database to see what a caller of the string
 * services would get. The exit codes checked are 0 for success, 1 for a source that cannot be read
 * or is refused, and 2 for a wrong command line.
 */
#include "StringTool.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "../TempDir.h"
#include "HiiFixture.h"
#include "core/Strings.h"

namespace hiitool {
namespace {

// Written in capitals, since the last test compares it with the text form of the GUID read back
// from the output.
const char *kGuid = "3C9E5A71-0B2D-4F68-9E1A-7D4C2B8F6A05";

// The nine languages of the setup utility, each with its own name at id 1.
const char *kNineLanguages =
    "#language en-US \"English\"\n"
    "#language fr-FR \"Fran\xC3\xA7" "ais\"\n"
    "#language zh-cht \"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87\"\n"
    "#language chs \"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87\"\n"
    "#language ja-JP \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\"\n"
    "#language de-DE \"Deutsch\"\n"
    "#language es-ES \"Espa\xC3\xB1ol\"\n"
    "#language ru-RU \"\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9\"\n"
    "#language ko-KR \"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\"\n"
    "#string STR_TITLE 3\n"
    "en-US \"KVT UEFI BIOS Utility\"\n"
    "fr-FR \"Utilitaire du BIOS UEFI KVT\"\n"
    "#string STR_ONLY_ENGLISH 10\n"
    "en-US \"\\e[1;37;40mSave\\e[0m\"\n";

// Adds files and captured output to the HII fixture. Each test gets a fresh object, and with it
// its own Dir, Out and Err, so files of one test cannot satisfy a check in another.
class StringToolTest : public HiiFixture {
 protected:
  std::string Write(const std::string &Name, const std::string &Text) {
    std::string P = (Dir.Path() / Name).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool runs. Binary mode keeps the line ends and UTF-8 bytes as given.
    std::ofstream(P, std::ios::binary) << Text;
    return P;
  }
  std::string ReadFile(const std::string &Name) {
    // A file that does not exist reads as an empty string; use Exists to tell the two apart.
    std::ifstream In(Dir.Path() / Name, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  bool Exists(const std::string &Name) { return std::filesystem::exists(Dir.Path() / Name); }
  int Run(std::vector<std::string> Args) {
    // Both streams are emptied first, so checks after a run see only that run's messages.
    Out.str("");
    Err.str("");
    return RunStringTool(Args, Out, Err);
  }

  TempDir Dir;
  std::ostringstream Out, Err;
};

TEST_F(StringToolTest, CompiledPackagesReadBackThroughTheHiiServices) {
  std::string Src = Write("strings.txt", kNineLanguages);
  std::string Hpk = (Dir.Path() / "strings.hpk").string();
  std::string Hdr = (Dir.Path() / "StringIds.h").string();
  ASSERT_EQ(Run({"build", Src, "-o", Hpk, "--guid", kGuid, "--header", Hdr, "--namespace", "setup"}), 0) << Err.str();
  std::string Bin = ReadFile("strings.hpk");
  EFI_HII_HANDLE H = Add(Bytes(Bin.begin(), Bin.end()));
  ASSERT_NE(H, nullptr);
  // The languages are reported in the order of the #language lines.
  EXPECT_EQ(Languages(H), "en-US;fr-FR;zh-cht;chs;ja-JP;de-DE;es-ES;ru-RU;ko-KR");

  std::u16string T;
  const std::pair<const char *, std::u16string> Names[] = {
      {"en-US", u"English"}, {"fr-FR", u"Fran\u00E7ais"}, {"zh-cht", u"\u7E41\u9AD4\u4E2D\u6587"},
      {"chs", u"\u7B80\u4F53\u4E2D\u6587"}, {"ja-JP", u"\u65E5\u672C\u8A9E"}, {"de-DE", u"Deutsch"},
      {"es-ES", u"Espa\u00F1ol"}, {"ru-RU", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
      {"ko-KR", u"\uD55C\uAD6D\uC5B4"}};
  // Each name is fetched at id 1 from its own language, which shows that the UTF-8 source became
  // the right UCS-2 text in every package.
  for (const auto &[Code, Name] : Names) {
    ASSERT_EQ(Get(H, Code, 1, &T), EFI_SUCCESS) << Code;
    EXPECT_EQ(T, Name) << Code;
  }
  ASSERT_EQ(Get(H, "fr-FR", 3, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"Utilitaire du BIOS UEFI KVT");
  // A text missing in a language is missing from its package: the language
  // answers "not found" (not "invalid language"), and the caller falls back.
  EXPECT_EQ(Get(H, "de-DE", 3, &T), EFI_NOT_FOUND);
  EXPECT_EQ(Get(H, "ja-JP", 10, &T), EFI_NOT_FOUND);
  ASSERT_EQ(Get(H, "en-US", 10, &T), EFI_SUCCESS);
  EXPECT_EQ(T, u"\x1B[1;37;40mSave\x1B[0m");
  // Ids 4 to 9 were never defined; they are skipped in the package and so are not found, even in a
  // language that has texts on both sides.
  EXPECT_EQ(Get(H, "en-US", 5, &T), EFI_NOT_FOUND);  // the gap between 3 and 10

  std::string Header = ReadFile("StringIds.h");
  EXPECT_NE(Header.find("namespace setup {"), std::string::npos);
  EXPECT_NE(Header.find("constexpr EFI_STRING_ID STR_ONLY_ENGLISH = 10;"), std::string::npos);
}

TEST_F(StringToolTest, UsageErrorsExitWithTwo) {
  std::string Src = Write("s.txt", "#language en-US\n#string A\nen-US \"a\"\n");
  // In order: no arguments, an unknown command, no --guid, no -o, a malformed GUID, an unknown
  // option, two sources, and -o without its value.
  const std::vector<std::string> Bad[] = {
      {},
      {"compile", Src},
      {"build", Src, "-o", "x.hpk"},
      {"build", Src, "--guid", kGuid},
      {"build", Src, "-o", "x.hpk", "--guid", "not-a-guid"},
      {"build", Src, "-o", "x.hpk", "--guid", kGuid, "--frobnicate"},
      {"build", Src, Src, "-o", "x.hpk", "--guid", kGuid},
      {"build", Src, "-o"},
  };
  for (const auto &Args : Bad) {
    // back() may not be called on an empty vector, so the case without arguments gets a label of
    // its own.
    EXPECT_EQ(Run(Args), 2) << (Args.empty() ? "(none)" : Args.back());
    EXPECT_NE(Err.str().find("usage: x900strings build"), std::string::npos);
  }
}

TEST_F(StringToolTest, SourceErrorsNameTheLineAndWriteNothing) {
  std::string Src = Write("bad.txt", "#language en-US\n#string A\nen-US \"a\"\n#string B 1\nen-US \"b\"\n");
  std::string Hpk = (Dir.Path() / "bad.hpk").string();
  EXPECT_EQ(Run({"build", Src, "-o", Hpk, "--guid", kGuid}), 1);
  EXPECT_NE(Err.str().find(Src + ":4: string id 1 of B is already taken on line 2"), std::string::npos) << Err.str();
  EXPECT_FALSE(Exists("bad.hpk"));

  // An unreadable source counts as a failed build, not as a usage error, so the code is 1 here
  // too.
  EXPECT_EQ(Run({"build", (Dir.Path() / "missing.txt").string(), "-o", Hpk, "--guid", kGuid}), 1);
  EXPECT_NE(Err.str().find("cannot read"), std::string::npos);
}

TEST_F(StringToolTest, RequireRefusesStringsWithoutTheLanguage) {
  std::string Src = Write("s.txt", kNineLanguages);
  std::string Hpk = (Dir.Path() / "s.hpk").string();
  EXPECT_EQ(Run({"build", Src, "-o", Hpk, "--guid", kGuid, "--require", "en-US"}), 0) << Err.str();
  // The first run already wrote s.hpk, so this one gets another name; otherwise the check that
  // nothing was written would find the old file.
  EXPECT_EQ(Run({"build", Src, "-o", Hpk + "2", "--guid", kGuid, "--require", "fr-FR"}), 1);
  EXPECT_NE(Err.str().find(Src + ":13: STR_ONLY_ENGLISH has no fr-FR text"), std::string::npos) << Err.str();
  EXPECT_FALSE(Exists("s.hpk2"));
}

TEST_F(StringToolTest, PackageListCarriesTheGivenGuid) {
  std::string Src = Write("s.txt", "#language en-US\n#string A\nen-US \"a\"\n");
  std::string Hpk = (Dir.Path() / "s.hpk").string();
  ASSERT_EQ(Run({"build", Src, "-o", Hpk, "--guid", kGuid}), 0);
  std::string Bin = ReadFile("s.hpk");
  // Stops the test before the copy below could read past the end of a short file.
  ASSERT_GE(Bin.size(), 16u);
  EFI_GUID G;
  // The list starts with its GUID. It is copied out because the string's bytes need not be aligned
  // for an EFI_GUID.
  std::memcpy(&G, Bin.data(), sizeof G);
  EXPECT_EQ(host::GuidToText(G), kGuid);
}

}  // namespace
}  // namespace hiitool

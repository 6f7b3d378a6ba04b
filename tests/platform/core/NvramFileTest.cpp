/*
 * Checks the text form of stored firmware variables and the handling of the file that holds it.
 * The first group of tests works on strings: variables are formatted, parsed back and compared,
 * and malformed text must give an error that names its line. The second group gets a new temporary
 * folder for each test and covers reading, replacement by rename, abandoned writes and the removal
 * of stale temporary files. Where a file test needs valid contents it often makes them with
 * FormatNvramText, so it leans on the round trip checked in the first group.
 */
#include "core/NvramFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
// In text this is 12345678-9ABC-DEF0-0123-456789ABCDEF, the spelling the parser tests use: the
// first two bytes of the array form the fourth group, the other six the last.
constexpr EFI_GUID kVendor = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Attributes take part, so a variable that comes back with only those changed counts as different.
// Callers wrap the comparison in EXPECT_TRUE because argument-dependent lookup from gtest's
// templates does not reach an operator in an unnamed namespace.
bool operator==(const NvramVariable &A, const NvramVariable &B) {
  return A.Guid == B.Guid && A.Name == B.Name && A.Attributes == B.Attributes && A.Data == B.Data;
}

// Each byte is Seed + I * 37 cut to eight bits: Pattern(3, 1) is 01 26 4B. As 37 is odd, no value
// repeats within 256 bytes, so a lost or swapped byte there shows up.
std::vector<uint8_t> Pattern(size_t Size, uint8_t Seed) {
  std::vector<uint8_t> Out(Size);
  for (size_t I = 0; I < Size; I++) Out[I] = (uint8_t)(Seed + I * 37);
  return Out;
}

std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

void WriteText(const std::string &Path, const std::string &Text) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends and a
  // read that follows sees the whole text.
  std::ofstream(Path, std::ios::binary) << Text;
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/nvram-file-test-XXXXXX";
    // mkdtemp replaces the X's in place, which is why the template is a writable array and is
    // copied to Dir only after the call.
    ASSERT_NE(::mkdtemp(Template), nullptr);
    Dir = Template;
    // Only the name is set here; no file exists at Path until a test writes one.
    Path = Dir + "/nvram.txt";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // The order is whatever the directory yields, so a test that expects several names must sort
  // them. Dot files are listed too, which is how a leftover temporary file gets noticed.
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> Out;
    for (const auto &E : std::filesystem::directory_iterator(Dir)) Out.push_back(E.path().filename().string());
    return Out;
  }
  std::string Dir;
  std::string Path;
};

TEST(NvramText, RoundTripsOddNamesAndDataSizes) {
  // Names are sequences of UTF-16 units and need not be valid text: a lone 0xD800 must come back
  // as that same unit, and a surrogate pair as the same two.
  std::vector<NvramVariable> Vars = {
      {kGlobal, u"BootOrder", 0x7, {0x01, 0x00, 0x00, 0x00}},
      {kVendor, u"Space in name", 0x3, Pattern(32, 1)},  // exactly one full line inline
      {kVendor, u"#hash", 0x3, Pattern(33, 2)},          // one byte past: data lines
      {kVendor, u"back\\slash\\u0041", 0x7, Pattern(1000, 3)},
      {kVendor, u"\u00E9t\u00E9 \u6F22\u5B57", 0x3, {0xFF}},
      {kVendor, std::u16string{u'A', (char16_t)0xD800, u'B'}, 0x3, {0}},                   // lone surrogate
      {kVendor, std::u16string{(char16_t)0xD83D, (char16_t)0xDE00}, 0x3, {1, 2}},         // a pair
      {kVendor, std::u16string{(char16_t)1, (char16_t)0x7F, u'\t', u'\r', u'\n'}, 0x3, {3}},  // controls
      {kVendor, u"x900-nvram", 0x3, {4}},
      {kGlobal, u"BootOrder\u0020", 0x7, {5}},  // differs from BootOrder only by a trailing space
  };
  std::string Text = FormatNvramText(Vars);
  std::vector<NvramVariable> Back;
  std::string Error;
  ASSERT_TRUE(ParseNvramText(Text, &Back, &Error)) << Error << "\n" << Text;
  ASSERT_EQ(Back.size(), Vars.size());
  for (size_t I = 0; I < Vars.size(); I++) EXPECT_TRUE(Back[I] == Vars[I]) << "variable " << I;
  // Formatting the parsed copy must give the same bytes, so loading and saving unchanged variables
  // causes no difference in the file.
  EXPECT_EQ(FormatNvramText(Back), Text);
  // The file stays plain ASCII so it diffs and mails cleanly.
  for (char C : Text) EXPECT_TRUE(C == '\n' || (C >= 0x20 && C < 0x7F)) << (int)C;
}

TEST(NvramText, EscapesWhatWouldBeAmbiguous) {
  EXPECT_EQ(EscapeVariableName(u"Boot0001"), "Boot0001");
  EXPECT_EQ(EscapeVariableName(u"a b"), "a\\u0020b");
  EXPECT_EQ(EscapeVariableName(u"#x"), "\\u0023x");
  EXPECT_EQ(EscapeVariableName(u"a\\b"), "a\\\\b");
  EXPECT_EQ(EscapeVariableName(u"\u00E9"), "\\u00E9");
}

TEST(NvramText, AcceptsHandEditedFiles) {
  // Data may start on the variable's own line or on indented lines below it, with or without
  // blanks between bytes: 0102, 03 and 0a0B join into the five bytes 01 02 03 0A 0B, across the
  // comment in between.
  std::string Text =
      "# edited by hand\r\n"
      "\n"
      "   x900-nvram   1   # header with spaces\r\n"
      "{8be4df61-93ca-11d2-aa0d-00e098032b8c} Timeout 0x7 05 00   # five seconds\n"
      "12345678-9ABC-DEF0-0123-456789ABCDEF Setup 0X3\n"
      "  0102 03\n"
      "# a comment between data lines\n"
      "\t0a0B\n";
  std::vector<NvramVariable> Vars;
  std::string Error;
  ASSERT_TRUE(ParseNvramText(Text, &Vars, &Error)) << Error;
  ASSERT_EQ(Vars.size(), 2u);
  EXPECT_TRUE(Vars[0] == (NvramVariable{kGlobal, u"Timeout", 0x7, {5, 0}}));
  EXPECT_TRUE(Vars[1] == (NvramVariable{kVendor, u"Setup", 0x3, {1, 2, 3, 0x0A, 0x0B}}));
}

TEST(NvramText, ReportsMalformedInputWithItsLine) {
  const std::string G = "12345678-9ABC-DEF0-0123-456789ABCDEF";
  const std::string H = "x900-nvram 1\n";
  struct Case {
    std::string Text;
    int Line;
    const char *Says;
  };
  const Case Cases[] = {
      {"", 1, "header"},
      {"# only a comment\n\n", 2, "header"},
      {"x900-nvram 2\n", 1, "version"},
      {G + " A 0x7 00\n", 1, "header"},
      {H + "not-a-guid A 0x7 00\n", 2, "GUID"},
      {H + G + " A\n", 2, "needs"},
      {H + G + " A 7 00\n", 2, "attributes"},
      {H + G + " A 0x123456789 00\n", 2, "attributes"},
      {H + G + " A 0x000000007 00\n", 2, "bad attributes"},  // nine digits, whatever their value
      {H + G + " A 0xF 00\n", 2, "bits other than"},
      {H + G + " A 0x47 00\n", 2, "bits other than"},
      {H + G + " A 0x6 00\n", 2, "lack NV"},
      {H + G + " A 0x5 00\n", 2, "lack NV"},
      {H + G + " A 0x7 012\n", 2, "odd number"},
      {H + G + " A 0x7 zz\n", 2, "bad hex"},
      {H + G + " A 0x7\n", 2, "no data"},
      {H + G + " A 0x7\n" + G + " B 0x7 00\n", 2, "no data"},
      {H + "# c\n" + G + " A 0x7 00\n  00\n  0\n", 5, "odd number"},
      {H + "  0011\n", 2, "no variable before"},
      {H + G + " A 0x7 00\n" + G + " A 0x3 01\n", 3, "already defined on line 2"},
      {H + G + " A\\q 0x7 00\n", 2, "bad escape"},
      {H + G + " A\\u12 0x7 00\n", 2, "bad escape"},
      {H + G + " A\\uZZZZ 0x7 00\n", 2, "bad \\u escape"},
      {H + G + " A\\u0000 0x7 00\n", 2, "\\u0000"},
      {H + G + " \\ 0x7 00\n", 2, "bad escape"},
      {H + G + " \xC3\xA9 0x7 00\n", 2, "unexpected byte 0xC3"},
      {H + G + " A 0x7 00\x01\n", 2, "unexpected byte 0x01"},
      {H + G + std::string(" A\0B 0x7 00\n", 12), 2, "unexpected byte 0x00"},
      {H + G + " A 0x7 00\rxx\n", 2, "unexpected byte 0x0D"},
  };
  for (const Case &C : Cases) {
    // Starts with an entry, so a parser that fails without clearing its output is caught.
    std::vector<NvramVariable> Vars = {{kGlobal, u"Stale", 0x7, {1}}};
    std::string Error;
    EXPECT_FALSE(ParseNvramText(C.Text, &Vars, &Error)) << C.Text;
    EXPECT_TRUE(Vars.empty()) << C.Text;
    std::string Prefix = "line " + std::to_string(C.Line) + ": ";
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(Error.rfind(Prefix, 0), 0u) << "error '" << Error << "' for:\n" << C.Text;
    EXPECT_NE(Error.find(C.Says), std::string::npos) << "error '" << Error << "' for:\n" << C.Text;
  }
}

TEST(NvramText, QuotesLongBadTokensBriefly) {
  std::string Text = "x900-nvram 1\n" + std::string(5000, 'g') + " A 0x7 00\n";
  std::vector<NvramVariable> Vars;
  std::string Error;
  ASSERT_FALSE(ParseNvramText(Text, &Vars, &Error));
  // The bad token alone has 5000 characters, so the message can stay this short only by cutting
  // the quote.
  EXPECT_LT(Error.size(), 120u) << Error;
}

TEST_F(TempDir, ReadReportsMissingLoadedAndInvalidFiles) {
  std::vector<NvramVariable> Vars;
  std::string Error;
  EXPECT_EQ(ReadNvramFile(Path, &Vars, &Error), NvramReadResult::Missing);

  std::vector<NvramVariable> Want = {{kVendor, u"One", 0x3, {1}}};
  WriteText(Path, FormatNvramText(Want));
  ASSERT_EQ(ReadNvramFile(Path, &Vars, &Error), NvramReadResult::Loaded) << Error;
  ASSERT_EQ(Vars.size(), 1u);
  EXPECT_TRUE(Vars[0] == Want[0]);

  WriteText(Path, "x900-nvram 1\n\nbroken\n");
  EXPECT_EQ(ReadNvramFile(Path, &Vars, &Error), NvramReadResult::Invalid);
  EXPECT_TRUE(Vars.empty());
  EXPECT_NE(Error.find(Path + ": line 3: "), std::string::npos) << Error;

  EXPECT_EQ(ReadNvramFile(Dir, &Vars, &Error), NvramReadResult::Invalid);  // a folder is no file
}

TEST_F(TempDir, WriteReplacesTheFileByRename) {
  std::vector<NvramVariable> First = {{kVendor, u"A", 0x3, {1}}};
  std::vector<NvramVariable> Second = {{kVendor, u"A", 0x3, Pattern(500, 9)}};
  std::string Error;
  ASSERT_TRUE(WriteNvramFile(Path, First, &Error)) << Error;
  ::chmod(Path.c_str(), 0600);
  struct stat Before;
  ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
  // The open stream also keeps the old inode number in use, so the new file cannot receive the
  // same number and spoil the comparison below.
  std::ifstream Old(Path, std::ios::binary);  // keeps the old file alive

  ASSERT_TRUE(WriteNvramFile(Path, Second, &Error)) << Error;
  struct stat After;
  ASSERT_EQ(::stat(Path.c_str(), &After), 0);
  EXPECT_NE(Before.st_ino, After.st_ino);
  // The rename brings in a new file, so the mode survives only if the writer carries it over from
  // the old one.
  EXPECT_EQ(After.st_mode & 0777, 0600u);
  std::stringstream OldText;
  OldText << Old.rdbuf();
  EXPECT_EQ(OldText.str(), FormatNvramText(First));  // never truncated or rewritten in place
  EXPECT_EQ(ReadFile(Path), FormatNvramText(Second));
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"nvram.txt"});
}

TEST_F(TempDir, AbandonedOrImpossibleWritesLeaveTheOldFile) {
  std::vector<NvramVariable> First = {{kVendor, u"A", 0x3, {1}}};
  std::string Error;
  ASSERT_TRUE(WriteNvramFile(Path, First, &Error));
  std::string Before = ReadFile(Path);

  int Calls = 0;
  // The lambda captures nothing; its counter reaches it through the context pointer. Returning
  // false abandons the write.
  auto Refuse = [](void *Context) {
    ++*static_cast<int *>(Context);
    return false;
  };
  EXPECT_FALSE(WriteNvramFile(Path, {{kVendor, u"B", 0x3, {2}}}, &Error, Refuse, &Calls));
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(Error.empty());
  EXPECT_EQ(ReadFile(Path), Before);
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"nvram.txt"});  // no temporary file left behind

  // Emptied first, so the message of the refused write cannot satisfy the next check.
  Error.clear();
  EXPECT_FALSE(WriteNvramFile(Dir + "/no/such/dir/nvram.txt", First, &Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(WriteNvramFile(Dir + "/", First, &Error));
}

TEST_F(TempDir, TextIsWrittenAsIsThroughATemporaryFile) {
  std::string Text = "# the board's own comments stay\nx900-nvram 1\n";
  std::string Error;
  int Calls = 0;
  auto Count = [](void *Context) {
    ++*static_cast<int *>(Context);
    return true;
  };
  ASSERT_TRUE(WriteNvramText(Path, Text, &Error, Count, &Calls)) << Error;
  EXPECT_EQ(Calls, 1) << "the text reached the file by a rename";
  EXPECT_EQ(ReadFile(Path), Text);
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"nvram.txt"});
}

TEST_F(TempDir, StaleTemporaryFilesAreRemovedAndNothingElse) {
  // A stale name is a dot, the file's own name, .tmp- and exactly six characters. The others each
  // miss by one detail, such as five or seven characters, no leading dot or another base name.
  for (const char *Name : {".nvram.txt.tmp-Ab3xYz", ".nvram.txt.tmp-000000", ".nvram.txt.tmp-Ab3xY",
                           ".nvram.txt.tmp-Ab3xYz1", "nvram.txt.tmp-Ab3xYz", ".nvram.tmp-Ab3xYz", ".nvram.txt.bak-Ab3xYz",
                           "nvram.txt"})
    WriteText(Dir + "/" + Name, "x");
  // "Folder" has six letters, so the name fits the pattern and only being a directory spares it.
  std::filesystem::create_directory(Dir + "/.nvram.txt.tmp-Folder");
  std::vector<std::string> Removed = RemoveStaleNvramTempFiles(Path);
  std::sort(Removed.begin(), Removed.end());
  EXPECT_EQ(Removed, (std::vector<std::string>{Dir + "/.nvram.txt.tmp-000000", Dir + "/.nvram.txt.tmp-Ab3xYz"}));
  std::vector<std::string> Left = DirEntries();
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{".nvram.tmp-Ab3xYz", ".nvram.txt.bak-Ab3xYz", ".nvram.txt.tmp-Ab3xY", ".nvram.txt.tmp-Ab3xYz1",
                                           ".nvram.txt.tmp-Folder", "nvram.txt", "nvram.txt.tmp-Ab3xYz"}));
  // A folder that does not exist gives an empty list, not a failure.
  EXPECT_TRUE(RemoveStaleNvramTempFiles(Dir + "/no/such/nvram.txt").empty());
}

}  // namespace
}  // namespace host

// Whole boots of x900sim on an NVRAM of their own: the board's variables with
// a few changed or added, and a script of keys when the scenario needs one.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SimRun.h"
#include "board/BootDevices.h"
#include "board/SampleBoard.h"

namespace scenario {

using simtest::ReadFile;
using simtest::RunSim;
using simtest::TempFolder;

// Bytes as upper-case hex, the NVRAM file's form of a value.
inline std::string Hex(const std::vector<uint8_t> &Bytes) {
  static const char *Digits = "0123456789ABCDEF";
  std::string H;
  for (uint8_t B : Bytes) {
    H += Digits[B >> 4];
    H += Digits[B & 15];
  }
  return H;
}

// Appends V little-endian in Bytes bytes (zero past the eighth).
inline void Put(std::vector<uint8_t> &B, uint64_t V, int Bytes) {
  for (int I = 0; I < Bytes; I++) B.push_back(I < 8 ? (uint8_t)(V >> (8 * I)) : 0);
}

// An active load option of Description and Path, as hex.
inline std::string LoadOption(const std::string &Description, const std::vector<uint8_t> &Path) {
  std::vector<uint8_t> B;
  Put(B, 1, 4);  // active
  Put(B, Path.size(), 2);
  for (char C : Description) Put(B, (uint8_t)C, 2);
  Put(B, 0, 2);
  B.insert(B.end(), Path.begin(), Path.end());
  return Hex(B);
}



inline const char *const kGlobal = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

// The hex data of variable Name in an NVRAM text, continuation lines
// included; "" when there is none.
inline std::string VariableHex(const std::string &Nvram, const std::string &Name) {
  std::istringstream In(Nvram);
  std::string Line, Hex;
  bool InVariable = false;
  while (std::getline(In, Line)) {
    std::string Code = Line.substr(0, Line.find('#'));
    std::istringstream W(Code);
    if (!Code.empty() && !std::isspace((unsigned char)Code[0])) {
      std::string Guid, N, Attr;
      W >> Guid >> N >> Attr;
      InVariable = N == Name;
      if (!InVariable) continue;
    } else if (!InVariable) {
      continue;
    }
    std::string Word;
    while (W >> Word) Hex += Word;
  }
  return Hex;
}

// The hex data of one of the board's variables.
inline std::string BoardVariableHex(const std::string &Name) { return VariableHex(sim::BoardNvramText(), Name); }

inline std::string Utf16Hex(const std::string &Ascii) {
  static const char *Digits = "0123456789ABCDEF";
  std::string Hex;
  for (char C : Ascii) {
    Hex += Digits[(unsigned char)C >> 4];
    Hex += Digits[C & 15];
    Hex += "00";
  }
  return Hex;
}

// Boot0000 with its attributes and file name replaced; the file name must be
// as long as the board's so that no length in the option changes.
inline std::string OptionLike0000(const std::string &AttributesHex, const std::string &File) {
  std::string Hex = BoardVariableHex("Boot0000");
  std::string Old = Utf16Hex("\\EFI\\BOOT\\BOOTX64.EFI");
  EXPECT_EQ(File.size(), 21u);
  size_t At = Hex.find(Old);
  EXPECT_NE(At, std::string::npos) << Hex;
  if (At == std::string::npos || File.size() != 21) return Hex;
  Hex.replace(At, Old.size(), Utf16Hex(File));
  Hex.replace(0, 8, AttributesHex);
  return Hex;
}

inline std::string Variable(const std::string &Name, const std::string &Hex) {
  return std::string(kGlobal) + " " + Name + " 0x7 " + Hex + "\n";
}

// The board's NVRAM text with its BootOrder replaced (unless empty), the
// variable named Drop left out, and the extra lines added.
inline std::string NvramWith(const std::string &BootOrderHex, const std::string &Extra, const std::string &Drop = "") {
  std::istringstream In(sim::BoardNvramText());
  std::string Line, Out;
  bool Dropping = false;
  while (std::getline(In, Line)) {
    bool Continues = !Line.empty() && (Line[0] == ' ' || Line[0] == '\t');
    if (!Continues && !Line.empty() && Line[0] != '#')
      Dropping = !Drop.empty() && Line.find(" " + Drop + " ") != std::string::npos;
    if (Dropping) continue;
    if (Line.find(" BootOrder ") != std::string::npos && !BootOrderHex.empty())
      Line = std::string(kGlobal) + " BootOrder 0x7 " + BootOrderHex;
    Out += Line + "\n";
  }
  return Out + Extra;
}

struct Scenario {
  simtest::SimRunResult Run;
  std::vector<std::string> Trace;
  std::string NvramAfter;  // the NVRAM file as the run left it
};

// Script, when not empty, is the text of the run's --script file; Extra are
// more options.
inline Scenario RunWithNvram(const std::string &Name, const std::string &Nvram, const std::string &Script = "",
                             const std::vector<std::string> &Extra = {}) {
  auto Dir = TempFolder("handshake-" + Name);
  auto NvramPath = Dir / "nvram.txt";
  std::ofstream(NvramPath) << Nvram;
  auto TracePath = (Dir / "trace.txt").string();
  std::vector<std::string> Args = {"--headless", "--nvram", NvramPath.string(), "--trace", TracePath};
  if (!Script.empty()) {
    auto ScriptPath = Dir / "script.txt";
    std::ofstream(ScriptPath) << Script;
    Args.push_back("--script");
    Args.push_back(ScriptPath.string());
  }
  Args.insert(Args.end(), Extra.begin(), Extra.end());
  Scenario S;
  S.Run = RunSim(Args);
  std::istringstream In(ReadFile(TracePath));
  std::string Line;
  while (std::getline(In, Line)) S.Trace.push_back(Line);
  S.NvramAfter = ReadFile(NvramPath);
  std::filesystem::remove_all(Dir);
  return S;
}

// The index of the first trace line at or after From holding Text; -1 if none.
inline int Find(const Scenario &S, const std::string &Text, int From = 0) {
  for (size_t I = (size_t)(From < 0 ? 0 : From); I < S.Trace.size(); I++)
    if (S.Trace[I].find(Text) != std::string::npos) return (int)I;
  return -1;
}

inline int Count(const Scenario &S, const std::string &Text) {
  int N = 0;
  for (const std::string &L : S.Trace) N += L.find(Text) != std::string::npos;
  return N;
}

inline std::string Joined(const Scenario &S) {
  std::string T;
  for (const std::string &L : S.Trace) T += L + "\n";
  return T + S.Run.Stderr;
}

// The virtual time in seconds at the start of trace line I; -1 when none.
inline double TraceTime(const Scenario &S, int I) {
  if (I < 0 || (size_t)I >= S.Trace.size()) return -1;
  return std::stod(S.Trace[I]);
}

// HD(1,MBR,signature,0x800,0x800000): the stick's one partition.
inline std::vector<uint8_t> StickPartitionNode() {
  std::vector<uint8_t> N = {4, 1, 42, 0};
  Put(N, 1, 4);
  Put(N, 0x800, 8);
  Put(N, 0x800000, 8);
  Put(N, sim::kBoardUsbStickSignature, 4);
  Put(N, 0, 12);
  N.push_back(1);  // MBR partition format
  N.push_back(1);  // 32-bit MBR signature
  return N;
}

// PciRoot(0x0)/Pci(0x14,0x0)/USB(0x8,0x0)/HD(...), then the end node.
inline std::vector<uint8_t> StickFullPath() {
  std::vector<uint8_t> P = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};  // PciRoot(0x0)
  P.insert(P.end(), {1, 1, 6, 0, 0, 0x14});                                    // Pci(0x14,0x0)
  P.insert(P.end(), {3, 5, 6, 0, (uint8_t)sim::kBoardUsbStickPort, 0});        // USB(0x8,0x0)
  std::vector<uint8_t> Hd = StickPartitionNode();
  P.insert(P.end(), Hd.begin(), Hd.end());
  P.insert(P.end(), {0x7F, 0xFF, 4, 0});
  return P;
}

inline const std::string kStickBooted =
    "booted PciRoot(0x0)/Pci(0x14,0x0)/USB(0x8,0x0)/HD(1,MBR,0x5842900A,0x800,0x800000)/\\EFI\\BOOT\\BOOTX64.EFI";

inline const std::string kLoaderLoad = "image.load PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0)/";
inline const std::string kBootLoaded =
    "HD(1,GPT,3C1D3F4E-8A36-4B1F-9C2E-6E7A8B9C0D1E,0x800,0x8000000)/\\EFI\\BOOT\\BOOTX64.EFI status=0x0 ";
inline const std::string kMissingFile = "\\EFI\\BOOT\\MISSING.EFI";
inline const std::string kActive = "01000000";
inline const std::string kInactive = "00000000";

}  // namespace scenario

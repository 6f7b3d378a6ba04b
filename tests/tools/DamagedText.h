// Damaged copies of a good text for the tests of the description formats'
// parsers, and what their errors must look like.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>

namespace toolstest {

// Each text is Good with one to four bytes changed, deleted (up to six at a
// time) or inserted, the new bytes drawn from Alphabet: the ones that matter
// to the format. The same seed gives the same texts.
class DamagedText {
 public:
  DamagedText(std::string Good, std::string Alphabet, uint32_t Seed)
      : Good_(std::move(Good)), Alphabet_(std::move(Alphabet)), Rng_(Seed) {}

  std::string Next() {
    std::string S = Good_;
    int Edits = 1 + (int)(Rng_() % 4);
    for (int E = 0; E < Edits; E++) {
      size_t At = Rng_() % S.size();
      switch (Rng_() % 3) {
        case 0: S[At] = Alphabet_[Rng_() % Alphabet_.size()]; break;
        case 1: S.erase(At, 1 + Rng_() % 6); break;
        default: S.insert(At, 1, Alphabet_[Rng_() % Alphabet_.size()]); break;
      }
      if (S.empty()) S = "x";
    }
    return S;
  }

 private:
  std::string Good_, Alphabet_;
  std::mt19937 Rng_;
};

// An error of a parser names the file and a line of the text, then says what
// is wrong.
inline void ExpectNamesALineOf(const std::string &Message, const std::string &File, const std::string &Text) {
  size_t Lines = (size_t)std::count(Text.begin(), Text.end(), '\n') + 1;
  std::smatch M;
  ASSERT_TRUE(std::regex_match(Message, M, std::regex(std::regex_replace(File, std::regex("\\."), "\\.") +
                                                      ":([0-9]+): .+")))
      << Message;
  size_t Line = std::stoul(M[1]);
  EXPECT_GE(Line, 1u) << Message;
  EXPECT_LE(Line, Lines) << Message;
}

}  // namespace toolstest

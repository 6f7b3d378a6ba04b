// Whole boots through the end-of-POST handshake, each on an NVRAM of its own:
// the board's variables with a few changed or added.
#include "HandshakeScenario.h"

namespace {

using namespace scenario;

TEST(HandshakeScenario, ABootNextThatDoesNotLoadIsDeletedAndTheWalkBootsBootOrder) {
  Scenario S = RunWithNvram("bootnext", NvramWith("", Variable("Boot0001", OptionLike0000(kActive, kMissingFile)) +
                                                          Variable("BootNext", "0100")));
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  EXPECT_EQ(S.Run.ExitStatus, 0);
  int Delete = Find(S, "variable.delete BootNext");
  ASSERT_GE(Delete, 0) << Joined(S);
  // BootNext goes before its option is tried, and the missing file does not load.
  int Missing = Find(S, "MISSING.EFI", Delete);
  ASSERT_GT(Missing, Delete) << Joined(S);
  EXPECT_EQ(S.Trace[Missing].find("status=0x0 "), std::string::npos) << S.Trace[Missing];
  EXPECT_GT(Find(S, kLoaderLoad + kBootLoaded, Missing), Missing) << Joined(S);
}

TEST(HandshakeScenario, AnInactiveOptionFirstInBootOrderIsSkipped) {
  Scenario S = RunWithNvram("inactive", NvramWith("01000000", Variable("Boot0001", OptionLike0000(kInactive, kMissingFile))));
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  EXPECT_EQ(S.Run.ExitStatus, 0);
  EXPECT_EQ(Count(S, "MISSING.EFI"), 0) << Joined(S);
  EXPECT_GE(Find(S, kLoaderLoad + kBootLoaded), 0) << Joined(S);
  // The enumeration moves the inactive option behind the active one.
  EXPECT_NE(S.NvramAfter.find(" BootOrder 0x7 00000100"), std::string::npos) << S.NvramAfter;
}

TEST(HandshakeScenario, WithNoBootableOptionTheHandshakeReturnsAndTheRunHalts) {
  // Boot0000 itself now names a file the disk does not have.
  Scenario S = RunWithNvram("nothing",
                            NvramWith("0000", Variable("Boot0000", OptionLike0000(kActive, kMissingFile)), "Boot0000"),
                            "", {"--no-pointer"});
  EXPECT_EQ(S.Run.EndLine, "halted") << Joined(S);
  EXPECT_EQ(S.Run.ExitStatus, 3);
  EXPECT_EQ(Count(S, "BOOTX64.EFI"), 0) << Joined(S);
  // The walk tries the option, setup is asked for and cannot start (the
  // machine has no pointer), the walk tries it once more, and then the
  // handshake gives up.
  EXPECT_EQ(Count(S, "MISSING.EFI status=0x800000000000000E"), 2) << Joined(S);
  int Missing = Find(S, "MISSING.EFI");
  ASSERT_GE(Missing, 0) << Joined(S);
  // Nothing booted and setup cannot start: the handshake says EFI_NOT_FOUND.
  EXPECT_GT(Find(S, "the handshake returned 0x800000000000000E; nothing booted", Missing), Missing) << Joined(S);
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "Options.h"
#include "board/BootDevices.h"

namespace {

bool Parse(std::vector<const char *> Args, sim::Options *O, std::string *Error) {
  Args.insert(Args.begin(), "x900sim");
  return sim::ParseOptions((int)Args.size(), Args.data(), O, Error);
}

TEST(SimOptions, ParsesEveryOption) {
  sim::Options O;
  std::string Error;
  ASSERT_TRUE(Parse({"--nvram", "n.txt", "--trace", "t.txt", "--headless", "--reboots", "3", "--max-ms", "2500",
                     "--script", "s.txt", "--screenshot", "a.png", "--shot-at", "100=b.png", "--shot-at", "200=c.png",
                     "--text-dump", "d.txt", "--usb", "u1", "--usb", "u2", "--hpk", "p.hpk", "--resolution",
                     "1920x1080", "--no-keycode-protocol", "--no-pointer", "--demo", "--disk-lock", "USER1:MASTER:2"},
                    &O, &Error))
      << Error;
  EXPECT_EQ(O.NvramPath, "n.txt");
  EXPECT_EQ(O.TracePath, "t.txt");
  EXPECT_TRUE(O.Headless);
  EXPECT_EQ(O.Reboots, 3u);
  EXPECT_EQ(O.MaxMs, 2500u);
  EXPECT_EQ(O.ScriptPath, "s.txt");
  EXPECT_EQ(O.ScreenshotPath, "a.png");
  ASSERT_EQ(O.ShotsAt.size(), 2u);
  EXPECT_EQ(O.ShotsAt[1].first, 200u);
  EXPECT_EQ(O.ShotsAt[1].second, "c.png");
  EXPECT_EQ(O.TextDumpPath, "d.txt");
  EXPECT_EQ(O.UsbFolders, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(O.HpkFiles, (std::vector<std::string>{"p.hpk"}));
  EXPECT_EQ(O.Width, 1920u);
  EXPECT_EQ(O.Height, 1080u);
  EXPECT_FALSE(O.KeyCodeProtocol);
  EXPECT_FALSE(O.Pointer);
  EXPECT_TRUE(O.Demo);
  EXPECT_EQ(O.DiskUserPassword, "USER1");
  EXPECT_EQ(O.DiskMasterPassword, "MASTER:2");
  // Without the switch the boot manager runs, not the demo.
  sim::Options Plain;
  ASSERT_TRUE(Parse({"--headless"}, &Plain, &Error)) << Error;
  EXPECT_FALSE(Plain.Demo);
}

TEST(SimOptions, RefusesMalformedArguments) {
  struct Case {
    std::vector<const char *> Args;
    const char *ErrorPart;
  } Cases[] = {
      {{"--bogus"}, "unknown option"},
      {{"--nvram"}, "needs a value"},
      {{"--reboots", "-1"}, "whole number"},
      {{"--reboots", "5000"}, "at most"},
      {{"--max-ms", "12ms"}, "whole number"},
      {{"--shot-at", "100"}, "MS=FILE"},
      {{"--shot-at", "=a.png"}, "MS=FILE"},
      {{"--shot-at", "100="}, "MS=FILE"},
      {{"--resolution", "1024"}, "WxH"},
      {{"--resolution", "0x768"}, "WxH"},
      {{"--resolution", "1024x99999"}, "at most 8192x8192"},
      {{"--resolution", "8193x600"}, "at most 8192x8192"},
      {{"--resolution", "800x8193"}, "at most 8192x8192"},
      {{"--script", "."}, "--script takes a file, not the folder '.'"},
      {{"--disk-lock", ""}, "USER or USER:MASTER"},
      {{"--disk-lock", "USER:"}, "USER or USER:MASTER"},
      {{"--disk-lock", ":MASTER"}, "USER or USER:MASTER"},
      {{"--disk-lock", "TWO WORDS"}, "USER or USER:MASTER"},
      {{"--disk-lock", "123456789012345678901234567890123"}, "USER or USER:MASTER"},
      {{"--disk-lock", "USER:123456789012345678901234567890123"}, "USER or USER:MASTER"},
  };
  for (const Case &C : Cases) {
    sim::Options O;
    std::string Error;
    EXPECT_FALSE(Parse(C.Args, &O, &Error)) << C.Args[0];
    EXPECT_NE(Error.find(C.ErrorPart), std::string::npos) << Error;
  }
}

TEST(SimOptions, LimitsAreInclusive) {
  sim::Options O;
  std::string Error;
  EXPECT_TRUE(Parse({"--resolution", "8192x8192"}, &O, &Error)) << Error;
  EXPECT_TRUE(Parse({"--disk-lock", "12345678901234567890123456789012:!"}, &O, &Error)) << Error;
  EXPECT_EQ(O.DiskUserPassword.size(), 32u);
  std::vector<const char *> Usb;
  for (size_t I = 0; I < sim::kMaxUsbDrives; I++) {
    Usb.push_back("--usb");
    Usb.push_back("u");
  }
  EXPECT_TRUE(Parse(Usb, &O, &Error)) << Error;
  EXPECT_EQ(O.UsbFolders.size(), 254u);
  Usb.push_back("--usb");
  Usb.push_back("u");
  EXPECT_FALSE(Parse(Usb, &O, &Error));
  EXPECT_NE(Error.find("--usb can be given at most 254 times"), std::string::npos) << Error;
}

TEST(SimOptions, HelpDocumentsEveryExitStatus) {
  std::string Help = sim::UsageText();
  for (const char *Word : {"booted", "halted", "reset", "time limit", "error", "exit status 5", "signal <name>",
                           "(0: no limit)", "--demo"})
    EXPECT_NE(Help.find(Word), std::string::npos) << Word;
}

}  // namespace

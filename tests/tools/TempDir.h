// A fresh folder for one test, removed with its contents afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir() {
    const auto *Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string("x900-tools-") + std::to_string(getpid()) + "-" +
                       (Info ? std::string(Info->test_suite_name()) + "." + Info->name() : "test");
    Path_ = std::filesystem::temp_directory_path() / Name;
    // Process ids come round again, so a run that died before its destructor may have left this
    // same folder. Clearing it first means the test starts empty.
    std::filesystem::remove_all(Path_);
    std::filesystem::create_directories(Path_);
  }
  ~TempDir() {
    // The error_code overload reports a failed removal here instead of throwing, and an exception
    // leaving a destructor would end the test program.
    std::error_code Ec;
    std::filesystem::remove_all(Path_, Ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &Path() const { return Path_; }

 private:
  std::filesystem::path Path_;
};

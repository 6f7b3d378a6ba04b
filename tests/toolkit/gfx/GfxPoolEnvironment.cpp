// The drawing layer allocates from the firmware's pool: the tests of this
// program run on one simulated machine, whose boot services it is given as
// the toolkit's start would give them.
#include <gtest/gtest.h>

#include <memory>

#include "core/Machine.h"
#include "toolkit/gfx/Gfx.h"

namespace {

class GfxPoolEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Machine_ = std::make_unique<host::Machine>(host::MachineConfig{});
    GfxSetBootServices(Machine_->BootServices());
  }
  void TearDown() override {
    CGfxTypeface::ResetDefault();
    GfxSetBootServices(nullptr);
    Machine_.reset();
  }

 private:
  std::unique_ptr<host::Machine> Machine_;
};

[[maybe_unused]] ::testing::Environment *const kPool = ::testing::AddGlobalTestEnvironment(new GfxPoolEnvironment);

}  // namespace

/*
 * Builds a default machine and checks its boot services pointer.
 */
#include <gtest/gtest.h>
#include "core/Machine.h"
TEST(Machine, Builds) {
  host::Machine M(host::MachineConfig{});
  EXPECT_EQ(M.SystemTable()->BootServices, M.BootServices());
}

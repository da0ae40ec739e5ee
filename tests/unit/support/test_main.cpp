// Test entry: every test runs on the headless backend.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  PcUseHeadless();
  return RUN_ALL_TESTS();
}

#include "driver/run_order.h"

#include <gtest/gtest.h>

namespace vnt {
namespace {

TEST(PipeIndent, PipeMinusOneBlanksAtMostOneHundred) {
  const std::pair<int16_t, size_t> cases[] = {
      {32, 31}, {1, 0}, {2, 1}, {100, 99}, {101, 100}, {32767, 100},
      {0, 100},  // pipe - 1 is 65535 as an unsigned 16-bit count
      {-5, 100},
  };
  for (const auto& [pipe, blanks] : cases) {
    EXPECT_EQ(PipeIndent(pipe), std::string(blanks, ' ')) << "pipe " << pipe;
  }
}

}  // namespace
}  // namespace vnt

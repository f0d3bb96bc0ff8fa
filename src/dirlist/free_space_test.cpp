/*
 * Checks LowerAge against one fixed set of files, changing only the bytes needed and the floor
 * from case to case.
 */
#include "dirlist/free_space.h"

#include <gtest/gtest.h>

#include <vector>

namespace vnt {
namespace {

TEST(LowerAge, TheLargestAgeThatFreesEnoughOldestFirst) {
  // In no order: 300 KiB at 900 days, 100 at 600, twice 50 at 500, 200 at 200, 400 at 40.
  const std::vector<AgedFile> files = {
      {500, 50}, {900, 300}, {200, 200}, {600, 100}, {40, 400}, {500, 50}};
  // An age reaches only files older than itself, so taking the 500-day pair gives 499. With a
  // floor of 200, only 300 + 100 + 50 + 50 = 500 can be freed, and 701 stays 201 short.
  const struct {
    const char* what;
    int64_t need;
    int16_t minDays;
    int16_t days;
    int64_t shortBytes;
  } cases[] = {
      {"nothing needed", 0, 30, -1, 0},
      {"the oldest file is enough", 300, 30, 899, 0},
      {"one byte more takes the next age", 301, 30, 599, 0},
      {"files of one age go together", 401, 30, 499, 0},
      {"all above MINDAYS", 700, 100, 199, 0},
      {"a file of MINDAYS' own age is not reached", 701, 200, 200, 201},
      {"everything, and still short", 1200, 30, 30, 100},
  };
  for (const auto& c : cases) {
    const Lowering got = LowerAge(files, c.need, c.minDays);
    EXPECT_EQ(got.days, c.days) << c.what;
    EXPECT_EQ(got.shortBytes, c.shortBytes) << c.what;
  }
}

}  // namespace
}  // namespace vnt

#include "run/area_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vnt {
namespace {

// Areas enough to fill several blocks, an empty one and one longer than a block: each
// reads back as it was given, after the blocks that followed it were filled.
TEST(AreaList, KeepsEveryAreaAsGivenAcrossBlocks) {
  std::vector<Area> given;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i + 1);
    given.push_back({"C:\\PCB\\DIR" + n, "C:\\FILES\\A" + n + "\\", "Area " + n + std::string(30, ' ')});
  }
  given.insert(given.begin() + 1000, Area{});
  given.insert(given.begin() + 1500, Area{"C:\\PCB\\BLANK", " ", std::string(35, ' ')});
  given.insert(given.begin() + 2000, Area{"C:\\LONG", std::string(70000, 'x'), "long"});

  AreaList list;
  for (const Area& area : given) list.push_back(area);
  ASSERT_EQ(list.size(), given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.DirFile(i), given[i].dirFile);
    EXPECT_EQ(list.Description(i), given[i].description);
    if (i != 2000) {
      EXPECT_EQ(list.DownloadPath(i), given[i].downloadPath);
    }
  }
  // A field is kept to the 65,535 bytes its length holds.
  EXPECT_EQ(list.DownloadPath(2000), std::string(65535, 'x'));
  EXPECT_EQ(list[2001].dirFile, given[2001].dirFile);

  list.clear();
  EXPECT_TRUE(list.empty());
  list = {Area{"A", "B", "C"}};
  EXPECT_EQ(list.front().downloadPath, "B");
}

}  // namespace
}  // namespace vnt

#include "actions/test_run_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_file_system.h"

namespace vnt::test {
namespace {

// A copy made in a test run reads back as its source does, as a real copy would: a
// later move of another file of that name compares against these bytes.
TEST(TestRunEffects, CopyOfADiskFileReadsAsItsSource) {
  FakeFileSystem disk;
  disk.AddFile("C:\\DL1\\GAME.ZIP", "the bytes of the game");
  disk.AddDirectory("C:\\OFFLINE");
  TestRunFileSystem fs(disk);
  TestRunEffects effects(fs);

  FileIdentity read;
  ASSERT_EQ(effects.Copy("C:\\DL1\\GAME.ZIP", "C:\\OFFLINE\\GAME.ZIP", read), CopyOutcome::kNamed);
  EXPECT_EQ(read.size, 21);
  EXPECT_EQ(effects.Copy("C:\\DL1\\GAME.ZIP", "C:\\OFFLINE\\GAME.ZIP", read), CopyOutcome::kTaken);

  DosHandle copy = kNoHandle;
  ASSERT_EQ(fs.Open("C:\\OFFLINE\\GAME.ZIP", 0 | kOpenNoLink, copy), 0);
  std::string bytes(64, '\0');
  size_t got = 0;
  ASSERT_EQ(fs.Read(copy, bytes.data(), bytes.size(), got), 0);
  EXPECT_EQ(bytes.substr(0, got), "the bytes of the game");
  EXPECT_EQ(fs.Close(copy), 0);
  EXPECT_FALSE(disk.Exists("C:\\OFFLINE\\GAME.ZIP"));
  EXPECT_EQ(disk.OpenHandles(), 0);
}

}  // namespace
}  // namespace vnt::test

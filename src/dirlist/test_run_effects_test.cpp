#include "dirlist/test_run_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace vnt::test {
namespace {

std::string ReadAll(FileSystem& fs, const std::string& name) {
  DosHandle handle = kNoHandle;
  if (fs.Open(name, 0 | kOpenNoLink, handle) != 0) return "(none)";
  std::string bytes(256, '\0');
  size_t got = 0;
  fs.Read(handle, bytes.data(), bytes.size(), got);
  fs.Close(handle);
  return bytes.substr(0, got);
}

struct Board {
  Board() : view(disk), effects(view) {
    disk.AddFile("C:\\DL1\\GAME.ZIP", "the bytes of the game");
    disk.AddFile("C:\\PCB\\DIR1", "old text\r\n");
    disk.AddDirectory("C:\\OFFLINE");
  }
  FakeFileSystem disk;
  TestRunView view;
  TestRunEffects effects;
};

// A copy made in a test run reads back as its source does, as a real copy would: a
// later move of another file of that name compares against these bytes.
TEST(TestRunEffects, CopyOfADiskFileReadsAsItsSource) {
  Board b;
  FileIdentity read;
  ASSERT_EQ(b.effects.Copy("C:\\DL1\\GAME.ZIP", "C:\\OFFLINE\\GAME.ZIP", read),
            CopyOutcome::kNamed);
  EXPECT_EQ(read.size, 21);
  EXPECT_EQ(b.effects.Copy("C:\\DL1\\GAME.ZIP", "C:\\OFFLINE\\GAME.ZIP", read),
            CopyOutcome::kTaken);
  EXPECT_EQ(ReadAll(b.view, "C:\\OFFLINE\\GAME.ZIP"), "the bytes of the game");
  EXPECT_FALSE(b.disk.Exists("C:\\OFFLINE\\GAME.ZIP"));
  EXPECT_EQ(b.disk.OpenHandles(), 0);
}

// Each deed is seen by the looks that follow it, and none reaches the disk.
TEST(TestRunEffects, DeedsAreSeenByLaterLooksAndLeaveTheDisk) {
  Board b;
  // A listing's new text, written as a real run writes it, takes the listing's name; the
  // old text stays readable under the backup's.
  DosHandle out = kNoHandle;
  ASSERT_EQ(b.view.CreateNew("C:\\PCB\\DIR1.$$$", out), 0);
  size_t written = 0;
  ASSERT_EQ(b.view.Write(out, "new text\r\n", 10, written), 0);
  ASSERT_EQ(b.view.Close(out), 0);
  ASSERT_EQ(b.effects.ReplaceListing("C:\\PCB\\DIR1.$$$", "C:\\PCB\\DIR1", true), 0);
  EXPECT_EQ(ReadAll(b.view, "C:\\PCB\\DIR1"), "new text\r\n");
  EXPECT_EQ(ReadAll(b.view, "C:\\PCB\\DIR1.BAK"), "old text\r\n");
  EXPECT_EQ(ReadAll(b.view, "C:\\PCB\\DIR1.$$$"), "(none)");
  std::vector<std::string> names;
  ASSERT_EQ(b.view.Find("C:\\PCB\\*.*", 63, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"DIR1", "DIR1.BAK"}));

  // A file cut through the handle its look opened reads empty; a removed one is gone.
  DosHandle cut = kNoHandle;
  ASSERT_EQ(b.view.Open("C:\\DL1\\GAME.ZIP", 2 | kOpenNoLink, cut), 0);
  ASSERT_EQ(b.effects.Truncate(cut), 0);
  ASSERT_EQ(b.view.Close(cut), 0);
  FileIdentity identity;
  ASSERT_EQ(b.view.Identify("C:\\DL1\\GAME.ZIP", identity), 0);
  EXPECT_EQ(identity.size, 0);
  EXPECT_EQ(b.effects.Remove("C:\\DL1\\GAME.ZIP"), 0);
  EXPECT_EQ(b.view.Identify("C:\\DL1\\GAME.ZIP", identity), kFileNotFound);
  EXPECT_EQ(b.effects.Remove("C:\\DL1\\GAME.ZIP"), kFileNotFound);

  EXPECT_EQ(b.disk.FileNames(), (std::vector<std::string>{"C:\\DL1\\GAME.ZIP", "C:\\PCB\\DIR1"}));
  EXPECT_EQ(b.disk.Contents("C:\\DL1\\GAME.ZIP"), "the bytes of the game");
  EXPECT_EQ(b.disk.Contents("C:\\PCB\\DIR1"), "old text\r\n");
  EXPECT_EQ(b.disk.OpenHandles(), 0);
}

// A change that no deed asks for is refused, so that it shows in the run: it can never
// reach the disk. Only the names allowed to change (the report) are changed.
TEST(TestRunView, ChangesNoDeedAskedForAreRefused) {
  Board b;
  b.view.AllowChanges([](const std::string& name) { return name.rfind("C:\\VNT.RPT", 0) == 0; });
  DosHandle file = kNoHandle;
  ASSERT_EQ(b.view.Open("C:\\DL1\\GAME.ZIP", 2 | kOpenNoLink, file), 0);
  EXPECT_EQ(b.view.SetFileTime(file, DosFileTime{1, 1, -1}), kAccessDenied);
  EXPECT_EQ(b.view.SetMode(file, 0600), kAccessDenied);
  EXPECT_EQ(b.view.SetLengthHere(file), kAccessDenied);
  size_t written = 0;
  EXPECT_EQ(b.view.Write(file, "xx", 2, written), 0);  // answered as written
  EXPECT_EQ(b.view.Close(file), 0);
  EXPECT_EQ(b.view.Delete("C:\\DL1\\GAME.ZIP"), kAccessDenied);
  EXPECT_EQ(b.view.Rename("C:\\DL1\\GAME.ZIP", "C:\\OFFLINE\\GAME.ZIP"), kAccessDenied);
  EXPECT_EQ(b.view.Link("C:\\PCB\\DIR1", "C:\\PCB\\DIR1.BAK"), kAccessDenied);
  EXPECT_EQ(b.disk.Contents("C:\\DL1\\GAME.ZIP"), "the bytes of the game");

  ASSERT_EQ(b.view.CreateNew("C:\\VNT.RPT.$$$", file), 0);
  ASSERT_EQ(b.view.Close(file), 0);
  ASSERT_EQ(b.view.Replace("C:\\VNT.RPT.$$$", "C:\\VNT.RPT"), 0);
  EXPECT_TRUE(b.disk.Exists("C:\\VNT.RPT"));
}

}  // namespace
}  // namespace vnt::test

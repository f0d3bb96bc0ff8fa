#include "dirlist/backup.h"

#include <gtest/gtest.h>

#include "fileio/run_error.h"
#include "support/fake_file_system.h"

namespace vnt {
namespace {

TEST(MakeBackup, ReplacesTheOlderBackup) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with links" : "without links");
    test::FakeFileSystem fs;
    fs.linksSupported = links;
    fs.AddFile("C:\\PCB\\DIR1.TXT", "first\r\n");
    MakeBackup(fs, "C:\\PCB\\DIR1.TXT");
    // With links the file keeps its own name until its replacement takes it.
    EXPECT_EQ(fs.Exists("C:\\PCB\\DIR1.TXT"), links);
    EXPECT_EQ(fs.Contents("C:\\PCB\\DIR1.BAK"), "first\r\n");

    // The second backup in one run deletes the first.
    fs.AddFile("C:\\PCB\\DIR1.TXT", "second\r\n");
    fs.log.clear();
    MakeBackup(fs, "C:\\PCB\\DIR1.TXT");
    EXPECT_EQ(fs.log.front(), "delete C:\\PCB\\DIR1.BAK");
    EXPECT_EQ(fs.Contents("C:\\PCB\\DIR1.BAK"), "second\r\n");
  }
}

TEST(MakeBackup, EndsTheRunWhenTheBackupNameCannotBeGiven) {
  for (const test::FsOp op : {test::FsOp::kLink, test::FsOp::kRename}) {
    test::FakeFileSystem fs;
    fs.linksSupported = op == test::FsOp::kLink;
    fs.AddFile("C:\\PCB\\DIR1", "listing\r\n");
    fs.FailNth(test::FsOp::kDelete, 1, 5);  // a failed delete of the old backup is ignored
    fs.FailNth(op, 1, 5);
    try {
      MakeBackup(fs, "C:\\PCB\\DIR1");
      FAIL() << "no run-time error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, 5);
    }
    EXPECT_EQ(fs.Contents("C:\\PCB\\DIR1"), "listing\r\n");
  }
}

}  // namespace
}  // namespace vnt

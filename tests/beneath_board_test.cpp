// Whole runs of vnt on boards whose directories lead elsewhere: links out of the board
// and back into it, names that two files answer to, directories that cannot be read.
// Nothing outside the board's directories is touched, and no entry whose file could
// not be told is dropped.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board_run.h"
#include "support/fault_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* kListing = "C:\\PCB\\DIR1";
const char* kFiles = "C:\\FILES\\UTILS\\";

// One area with an expired entry and a kept one, and a directory beside the board.
struct LinkedArea : BoardRun {
  LinkedArea() {
    Area& area = board.AddMainArea(kListing, kFiles, "Utilities");
    area.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800, .description = "Old one"});
    area.Add({.name = "NEW.ZIP", .size = 10, .daysOld = 3, .description = "New one"});
    board.config.offlineDir = "C:\\OFFLINE\\";
  }
  // Puts the download directory elsewhere and a link to it in its place.
  void LinkDownloadDirectoryTo(const fs::path& target, const fs::path& linkText) {
    fs::create_directories(target);
    for (const char* name : {"OLD.ZIP", "NEW.ZIP"}) {
      fs::rename(board.HostPath(std::string(kFiles) + name), target / name);
    }
    fs::remove(board.HostPath(kFiles));
    fs::create_directory_symlink(linkText, board.HostPath(kFiles));
  }
};

// A board owner who links an area's directory to any directory of the host gets nothing
// there deleted, moved or cut by a root run: the listed names are "path not found" and
// their entries stay as they are.
TEST(BeneathTheBoard, ADownloadDirectoryLinkedOutOfTheBoardIsNotFollowed) {
  for (const char* action : {"/REMOVE", "/MOVE", "/TRUNC"}) {
    SCOPED_TRACE(action);
    LinkedArea b;
    b.board.Write();
    TempDir outside;
    b.LinkDownloadDirectoryTo(outside / "victim", outside / "victim");
    const std::string before = b.Text(kListing);

    const ProgramResult r = b.Run({action});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r, " DOS error [DIR NOT FOUND] on file [C:\\FILES\\UTILS\\OLD.ZIP] during [OPEN]"))
        << r.out;
    EXPECT_TRUE(HasLine(r, "Existence test failed, kept : OLD.ZIP")) << r.out;
    EXPECT_EQ(b.Text(kListing), before);
    EXPECT_EQ(ReadFile(outside / "victim/OLD.ZIP").size(), 10u);
    EXPECT_FALSE(fs::exists(b.board.HostPath("C:\\OFFLINE\\OLD.ZIP")));
  }
}

// A link that stays beneath the drive's directory, relative or absolute, is followed as
// a directory of the board.
TEST(BeneathTheBoard, ALinkInsideTheBoardIsFollowed) {
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute link" : "relative link");
    LinkedArea b;
    b.board.Write();
    const fs::path real = b.board.HostPath("C:\\FILES\\REAL");
    b.LinkDownloadDirectoryTo(real, absolute ? real : fs::path("REAL"));

    const ProgramResult r = b.Run({"/REMOVE"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(real / "OLD.ZIP")) << r.out;
    EXPECT_TRUE(fs::exists(real / "NEW.ZIP"));
    EXPECT_EQ(b.Text(kListing).find("OLD.ZIP"), std::string::npos);
  }
}

// /MOVE through an off-line directory that is a link out of the board carries nothing
// out: the directory is not found beneath the board, so the run stops before its first
// change, and the file stays where it is.
TEST(BeneathTheBoard, AnOfflineDirectoryLinkedOutOfTheBoardGetsNothing) {
  LinkedArea b;
  b.board.Write();
  TempDir outside;
  fs::create_directories(outside / "drop");
  fs::remove_all(b.board.HostPath("C:\\OFFLINE"));
  fs::create_directory_symlink(outside / "drop", b.board.HostPath("C:\\OFFLINE"));
  const std::string before = b.Text(kListing);

  const ProgramResult r = b.Run({"/MOVE"});
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("creating a file in the off-line directory (path not found) C:\\OFFLINE"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(b.Text(kListing), before);
  EXPECT_TRUE(fs::is_empty(outside / "drop"));
  EXPECT_EQ(b.Text(std::string(kFiles) + "OLD.ZIP").size(), 10u);
}

// Two files whose names differ only in letter case both answer to the entry: neither is
// acted on, and the entry stays.
TEST(BeneathTheBoard, ANameThatTwoFilesAnswerToIsKept) {
  for (const char* action : {"/REMOVE", "/MOVE", "/TRUNC"}) {
    SCOPED_TRACE(action);
    LinkedArea b;
    b.board.Write();
    const fs::path other = b.board.HostPath(kFiles) / "old.zip";
    WriteFile(other, "another file");
    const std::string before = b.Text(kListing);

    const ProgramResult r = b.Run({action});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r, "Several files of that name, kept : OLD.ZIP")) << r.out;
    EXPECT_EQ(b.Text(kListing), before);
    EXPECT_EQ(ReadFile(other), "another file");
    EXPECT_EQ(ReadFile(b.board.HostPath(kFiles) / "OLD.ZIP").size(), 10u);
  }
}

}  // namespace
}  // namespace vnt::test
